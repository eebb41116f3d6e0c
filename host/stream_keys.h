// Keys from a redirected standard input, for every host: the input is read in large blocks and each byte is a key
// with the byte rules of redirected input (console/keys.h). Before it waits, the source lets the host act on its
// events, write standard output out and bring the display up to date. Only the end of the input is the end of
// the keys (error 62 at the next entry); an input that fails to read ends the program as a host failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/keys.h"

namespace chill {

// A redirected standard input as the host reads it.
class ByteInput {
public:
    struct Result {
        enum class Kind : unsigned char {
            Bytes,   // `count` bytes were read
            NotYet,  // nothing this time (interrupted, would block, a writer's empty write): not the end
            End,     // the end of the input (end of file, a closed pipe)
            Failed,  // the input cannot be read (`error` says why)
        };
        Kind kind;
        std::size_t count = 0;
        std::string error = {};
    };

    virtual ~ByteInput() = default;
    // Whether a read would return at once.
    virtual bool Ready() = 0;
    // Reads what the input holds, up to into.size() bytes.
    virtual Result Read(std::span<std::uint8_t> into) = 0;
    // Acts on the events that arrived (a termination ends the program); before every key and after NotYet.
    virtual void ActOnEvents() = 0;
    // Before a wait: acts on events, writes standard output out and shows the display with the cursor in `shape`.
    virtual void BeforeWait(CursorShape shape) = 0;
    // Waits until the input is ready or an event arrives; whether a read may follow (false: look again).
    virtual bool Wait() = 0;
};

class StreamKeys : public KeySource {
public:
    explicit StreamKeys(ByteInput& input) : input_(input) {}
    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override {}

private:
    // Refills the buffer; with `wait`, blocks (showing the display with the cursor in `shape`) until bytes or the
    // end arrive.
    bool Fill(bool wait, CursorShape shape = CursorShape::Hidden);

    ByteInput& input_;
    std::array<std::uint8_t, std::size_t{64} * 1024> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

}  // namespace chill
