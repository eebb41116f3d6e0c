// Windows host: the console window that shows the text screen. The model's cells are written with
// WriteConsoleOutputW (code-page glyphs as Unicode, the attribute byte as it is), only where they differ from
// what the console shows; the cursor is placed, shown and shaped with the console's cursor calls. The screen is
// shown on the console's visible window (not its whole buffer) as every host shows it on a window of any size
// (host/screen_view.h): a larger window shows it at its top-left with everything else cleared in the console's
// own colours; a smaller one shows the part that holds the cursor. A change of the window's size repaints.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/screen_view.h"
#include "runtime/host.h"

namespace chill::windows {

class ConsoleDisplay {
public:
    // output: a console output handle, or nullptr when no console shows the screen.
    ConsoleDisplay(HANDLE output, TextScreen& screen) : output_(output), screen_(screen) {}

    bool exists() const { return output_ != nullptr; }

    // Records the cursor and the colours as found and the window's place and size, hides the cursor and starts
    // the screen at the console's cursor. Nothing of the console's contents is assumed known afterwards.
    void TakeOver();
    // The one inverse of TakeOver, idempotent: the console shows the screen's last state, with the cursor at
    // `place` in the shape and visibility found at the take-over, and what follows it on the window blank in
    // the console's own colours when the screen has nothing more there.
    void GiveBack(EndPlace place);

    // Brings the console up to date with the cursor shown in the shape (or hidden).
    void Present(CursorShape shape);

    // The console's window may have changed its size (a buffer-size event): the next Present repaints all on the
    // window as it is now, when it changed.
    void WindowChanged();

private:
    static int Index(int row, int column) { return (row - 1) * TextScreen::width + (column - 1); }
    // Reads the window's place and size; false when the console cannot say.
    bool ReadWindow(COORD& origin, WindowSize& window, COORD* cursor) const;
    void Forget();
    void FollowCursor();
    void ClearOutside();
    void Blank(int windowRow, int firstColumn, int lastColumn);
    void DrawDifferences();
    void DrawRun(int row, int first, int last);
    COORD ConsoleCell(int row, int column) const;
    void PlaceCursor(int row, int column);
    void ShowCursor(std::optional<CursorShape> shape);

    HANDLE output_;
    TextScreen& screen_;
    bool takenOver_ = false;
    std::optional<CONSOLE_CURSOR_INFO> cursorFound_;
    WORD coloursFound_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // the console's own, for what is cleared
    COORD origin_{0, 0};  // the console cell of the window's row 1, column 1
    WindowSize window_;   // the window's size; unknown when the console cannot say (taken as the screen's)
    ScreenView view_;     // the part of the screen that the window shows
    bool outsideCleared_ = false;
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shown_{};
    std::optional<COORD> cursorAt_;
    std::optional<CONSOLE_CURSOR_INFO> cursorSent_;
};

}  // namespace chill::windows
