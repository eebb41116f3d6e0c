// POSIX host: where keys come from, for the shared key pump (host/key_pump.h). TerminalKeys reads the keyboard
// terminal through the key decoder; RedirectedInput reads a redirected standard input for the shared redirected
// keys. Both wait in poll() only, for their descriptor or a signal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "host/key_pump.h"
#include "host/stream_keys.h"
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

class TerminalKeys final : public KeyInput {
public:
    TerminalKeys(int fd, Terminal& terminal, TerminalKeyOptions options = {});
    void Drain(std::vector<KeyCode>& keys) override;
    std::optional<Pending> PendingFor() const override;
    void Expire(std::vector<KeyCode>& keys) override { decoder_.Expire(keys); }
    Woken Wait(std::optional<std::chrono::milliseconds> most) override;
    void Discard() override;

private:
    int fd_;
    terminal::KeyDecoder decoder_;
    std::chrono::milliseconds escapeTimeout_;
    RetryLimit readRetries_;
};

// Redirected standard input as a byte input for the shared redirected keys (host/stream_keys.h).
class RedirectedInput final : public ByteInput {
public:
    explicit RedirectedInput(int fd) : fd_(fd) {}
    bool Ready() override;
    Result Read(std::span<std::uint8_t> into) override;
    bool Wait() override;

private:
    int fd_;
    RetryLimit retries_;
};

}  // namespace chill::posix
