// Windows host: the console window that shows the text screen. The model's cells are written with
// WriteConsoleOutputW (code-page glyphs as Unicode, the attribute byte as it is), only where they differ from
// what the console shows; the cursor is placed, shown and shaped with the console's cursor calls. The model sits
// at the top-left of the console window as found at the take-over; only the part that fits is drawn.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "console/keys.h"
#include "console/text_screen.h"

namespace chill::windows {

class ConsoleDisplay {
public:
    // output: a console output handle, or nullptr when no console shows the screen.
    ConsoleDisplay(HANDLE output, TextScreen& screen) : output_(output), screen_(screen) {}

    bool exists() const { return output_ != nullptr; }

    // Records the cursor as found and the window's place and size, hides the cursor and starts the screen at the
    // console's cursor. Nothing of the console's contents is assumed known afterwards.
    void TakeOver();
    // The one inverse of TakeOver, idempotent: the console shows the screen's last state, with the cursor at the
    // screen's cursor in the shape and visibility found at the take-over.
    void GiveBack();

    // Brings the console up to date with the cursor shown in the shape (or hidden).
    void Present(CursorShape shape);

private:
    static int Index(int row, int column) { return (row - 1) * TextScreen::width + (column - 1); }
    void DrawDifferences();
    void DrawRun(int row, int first, int last);
    void PlaceCursor(int row, int column);
    void ShowCursor(std::optional<CursorShape> shape);

    HANDLE output_;
    TextScreen& screen_;
    bool takenOver_ = false;
    std::optional<CONSOLE_CURSOR_INFO> cursorFound_;
    COORD origin_{0, 0};             // the console cell of row 1, column 1
    int rows_ = TextScreen::height;  // how much of the model the console shows
    int columns_ = TextScreen::width;
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shown_{};
    std::optional<COORD> cursorAt_;
    std::optional<CONSOLE_CURSOR_INFO> cursorSent_;
};

}  // namespace chill::windows
