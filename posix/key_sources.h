// POSIX host: where keys come from. TerminalKeys reads the keyboard terminal through the key decoder;
// RedirectedInput reads a redirected standard input for the shared redirected key source. Both bring the display
// and standard output up to date before they block, and block in poll() only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/keys.h"
#include "host/stream_keys.h"
#include "posix/output_channel.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "terminal/key_decoder.h"

namespace chill::posix {

// How the keyboard terminal's bytes are decoded: the keys its description gives, and how long the rest of an
// escape sequence may take to arrive (ESCDELAY).
struct TerminalKeyOptions {
    std::vector<terminal::Capabilities::DescribedKey> keys;
    std::chrono::milliseconds escapeTimeout = terminal::kEscapeTimeout;
};

class TerminalKeys : public KeySource {
public:
    TerminalKeys(int fd, Terminal& terminal, OutputChannel& standardOutput, TerminalKeyOptions options = {});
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
    std::chrono::milliseconds escapeTimeout_;
    RetryLimit readRetries_;
};

// Redirected standard input as a byte input for the shared redirected key source (host/stream_keys.h).
class RedirectedInput : public ByteInput {
public:
    RedirectedInput(int fd, Terminal& terminal, OutputChannel& standardOutput);
    bool Ready() override;
    Result Read(std::span<std::uint8_t> into) override;
    void ActOnEvents() override;
    void BeforeWait(CursorShape shape) override;
    bool Wait() override;

private:
    int fd_;
    Terminal& terminal_;
    OutputChannel& standardOutput_;
    RetryLimit retries_;
};

}  // namespace chill::posix
