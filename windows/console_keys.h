// Windows host: where keys come from, for the shared key pump (host/key_pump.h). ConsoleKeys reads the console's
// input buffer (key events, with Ctrl-C and Ctrl-Break as keys); RedirectedInput reads a redirected standard input
// for the shared redirected keys. Both wait for their input or a control event.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "host/key_pump.h"
#include "host/stream_keys.h"
#include "windows/console_display.h"
#include "windows/handle_output.h"
#include "windows/key_events.h"

namespace chill::windows {

// Raises the program end of a closed console, or of a Ctrl-C while keys come from redirected input, when one was
// requested.
void HandleControlEnd();

// The console's input buffer as the key pump's input (host/key_pump.h).
class ConsoleKeys final : public KeyInput {
public:
    ConsoleKeys(HANDLE input, ConsoleDisplay& display);

    // Keys without line editing, echo or Ctrl-C processing, and with the window's size changes; GiveBack gives
    // back the mode found. GiveBack is idempotent.
    void TakeOver();
    void GiveBack();

    // The keys of the events that have arrived, then a break from the control handler, which comes after the keys
    // typed before it.
    void Drain(std::vector<KeyCode>& keys) override;
    Woken Wait(std::optional<std::chrono::milliseconds> most) override;
    void Discard() override;

private:
    HANDLE input_;
    ConsoleDisplay& display_;
    std::optional<DWORD> modeFound_;
    ConsoleKeyMapping mapping_;
};

// Redirected standard input as a byte input for the shared redirected keys (host/stream_keys.h).
class RedirectedInput final : public ByteInput {
public:
    explicit RedirectedInput(HANDLE input);
    bool Ready() override;
    Result Read(std::span<std::uint8_t> into) override;
    bool Wait() override { return true; }  // the read blocks, until bytes, the end, a close or a Ctrl-C

private:
    // Whether the pipe can be asked what it holds (false: it cannot, or it has been closed).
    bool CanPeek();

    HANDLE input_;
    bool pipe_;
};

}  // namespace chill::windows
