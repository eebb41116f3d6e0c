// POSIX host: where keys come from. TerminalKeys reads the keyboard terminal through the key decoder;
// StreamKeys reads a redirected standard input a byte at a time (buffered), with the byte rules of redirected
// input. Both bring the display and standard output up to date before they block, and block in poll() only.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "console/keys.h"
#include "posix/output_channel.h"
#include "posix/terminal.h"
#include "terminal/key_decoder.h"

namespace chill::posix {

class TerminalKeys : public KeySource {
public:
    TerminalKeys(int fd, Terminal& terminal, OutputChannel& standardOutput);
    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override;

private:
    // Reads what has arrived without waiting; false when nothing had.
    bool ReadAvailable();
    // Waits until the keyboard has bytes, a signal arrives, or the timeout (milliseconds, -1 for none) passes.
    bool WaitForInput(int timeoutMs);

    int fd_;
    Terminal& terminal_;
    OutputChannel& standardOutput_;
    terminal::KeyDecoder decoder_;
    std::vector<KeyCode> decoded_;
    std::size_t next_ = 0;
};

class StreamKeys : public KeySource {
public:
    StreamKeys(int fd, Terminal& terminal, OutputChannel& standardOutput);
    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override {}

    // The key a byte of redirected input stands for.
    static KeyCode KeyOfByte(std::uint8_t byte);

private:
    // Refills the buffer; with `wait`, blocks (showing the display with the cursor in `shape`) until bytes or
    // the end arrive.
    bool Fill(bool wait, CursorShape shape = CursorShape::Hidden);

    int fd_;
    Terminal& terminal_;
    OutputChannel& standardOutput_;
    std::array<std::uint8_t, std::size_t{64} * 1024> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

}  // namespace chill::posix
