// Keys from a redirected standard input, for every host: the input is read in large blocks and each byte is a key
// with the byte rules of redirected input (console/keys.h). What a read brings is kept apart: bytes, nothing yet
// (not the end: the reader waits again, never spins), the end of the input (the end of the keys: error 62 at the
// next entry) and a failure (the program ends as a host failure).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/keys.h"
#include "host/key_pump.h"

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
    // Reads what the input holds, up to into.size() bytes; after a Wait that said so, it may block.
    virtual Result Read(std::span<std::uint8_t> into) = 0;
    // Waits until the input is ready or an event arrives; whether the read that follows is to be made even if the
    // input does not say it is ready (a read that blocks until bytes, the end or an event arrive).
    virtual bool Wait() = 0;
};

class StreamKeys final : public KeyInput {
public:
    explicit StreamKeys(ByteInput& input) : input_(input) {}
    void Drain(std::vector<KeyCode>& keys) override;
    bool Ended() const override { return ended_; }
    Woken Wait(std::optional<std::chrono::milliseconds> most) override;
    void Discard() override {}

private:
    ByteInput& input_;
    std::array<std::uint8_t, std::size_t{64} * 1024> buffer_{};
    bool ended_ = false;
    bool readNext_ = false;  // the wait asked for a read
};

}  // namespace chill
