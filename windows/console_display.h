// Windows host: the console window that shows the text screen, drawn by the presenter (host/presenter.h) through
// the console's calls: cells written with WriteConsoleOutputW (code-page glyphs as Unicode, the attribute byte as
// it is), blanks with the console's fill calls, the cursor placed, shown and shaped with its cursor calls. The
// screen is shown on the console's visible window (not its whole buffer), as the presenter shows it on any window.
#pragma once

#include <windows.h>

#include <optional>
#include <span>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/presenter.h"
#include "runtime/host.h"

namespace chill::windows {

class ConsoleDisplay : private CellSink {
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

    // Brings the console up to date with the cursor shown in the shape (or hidden), and records where a crash
    // leaves the cursor.
    void Present(CursorShape shape);

    // The console's window may have changed its size (a buffer-size event): the next Present repaints all on the
    // window as it is now, when it changed.
    void WindowChanged();

private:
    // Reads the window's place and size; false when the console cannot say.
    bool ReadWindow(COORD& origin, WindowSize& window, COORD* cursor) const;

    // The cell sink.
    void StartUpdate(const WindowCells&, bool) override {}
    int GapToJoin() const override;
    void WriteCells(int row, int column, std::span<const Cell> cells) override;
    bool Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) override;
    void PlaceCursor(int row, int column, CursorShape shape, std::uint8_t attribute) override;
    void Ring() override;
    void GiveBack(const EndSpot& spot) override;

    COORD ConsoleCell(int row, int column) const;
    void MoveCursorTo(int row, int column);
    void ShowCursor(std::optional<CursorShape> shape);

    HANDLE output_;
    TextScreen& screen_;
    Presenter presenter_{*this};
    bool takenOver_ = false;
    std::optional<CONSOLE_CURSOR_INFO> cursorFound_;
    WORD coloursFound_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // the console's own, for what is cleared
    COORD origin_{0, 0};  // the console cell of the window's row 1, column 1
    std::optional<COORD> cursorAt_;
    std::optional<CONSOLE_CURSOR_INFO> cursorSent_;
};

}  // namespace chill::windows
