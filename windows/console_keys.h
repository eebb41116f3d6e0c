// Windows host: where keys come from. ConsoleKeys reads the console's input buffer (key events, with Ctrl-C
// and Ctrl-Break as keys); RedirectedInput reads a redirected standard input for the shared redirected key
// source. Both bring standard output and the display up to date before they wait, and
// end the program when the console is closed meanwhile.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "host/stream_keys.h"
#include "windows/console_display.h"
#include "windows/handle_output.h"
#include "windows/key_events.h"

namespace chill::windows {

// Raises the program end of a closed console, or of a Ctrl-C while keys come from redirected input, when one was
// requested.
void HandleControlEnd();

class ConsoleKeys : public KeySource {
public:
    ConsoleKeys(HANDLE input, ConsoleDisplay& display, HandleOutput& standardOutput);

    // Keys without line editing, echo or Ctrl-C processing, and with the window's size changes; GiveBack gives
    // back the mode found. GiveBack is idempotent.
    void TakeOver();
    void GiveBack();

    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override;

private:
    // Reads the events that have arrived without waiting; false when none had.
    bool ReadAvailable();

    HANDLE input_;
    ConsoleDisplay& display_;
    HandleOutput& standardOutput_;
    std::optional<DWORD> modeFound_;
    ConsoleKeyMapping mapping_;
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
};

// Redirected standard input as a byte input for the shared redirected key source (host/stream_keys.h).
class RedirectedInput : public ByteInput {
public:
    RedirectedInput(HANDLE input, ConsoleDisplay& display, HandleOutput& standardOutput);
    bool Ready() override;
    Result Read(std::span<std::uint8_t> into) override;
    void ActOnEvents() override;
    void BeforeWait(CursorShape shape) override;
    bool Wait() override;

private:
    HANDLE input_;
    bool pipe_;
    ConsoleDisplay& display_;
    HandleOutput& standardOutput_;
};

}  // namespace chill::windows
