// Windows host: where keys come from. ConsoleKeys reads the console's input buffer (key events, with Ctrl-C
// and Ctrl-Break as keys); StreamKeys reads a redirected standard input a byte at a time (buffered), with the
// byte rules of redirected input. Both bring standard output and the display up to date before they wait, and
// end the program when the console is closed meanwhile.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "windows/console_display.h"
#include "windows/handle_output.h"

namespace chill::windows {

// Raises the program end of a closed console when one was requested.
void HandleControlEnd();

class ConsoleKeys : public KeySource {
public:
    ConsoleKeys(HANDLE input, ConsoleDisplay& display, HandleOutput& standardOutput);

    // Keys without line editing, echo or Ctrl-C processing, and the control handler; PutBack gives back the
    // mode found. PutBack is idempotent.
    void TakeOver();
    void PutBack();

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
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
};

class StreamKeys : public KeySource {
public:
    StreamKeys(HANDLE input, ConsoleDisplay& display, HandleOutput& standardOutput);
    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override {}

private:
    // Refills the buffer; with `wait`, blocks (showing the display with the cursor in `shape`) until bytes or the
    // end arrive.
    bool Fill(bool wait, CursorShape shape = CursorShape::Hidden);
    bool ReadWouldReturn() const;

    HANDLE input_;
    bool pipe_;
    ConsoleDisplay& display_;
    HandleOutput& standardOutput_;
    std::array<std::uint8_t, std::size_t{64} * 1024> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

}  // namespace chill::windows
