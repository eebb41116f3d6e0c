// Windows host: the text screen drawn on a console window with the console's cell and cursor calls.
#include "windows/console_display.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "windows/crash_handler.h"

namespace chill::windows {
namespace {

// The cursor's height in percent of the cell: the thin underline of overwrite, the lower half of insert mode.
constexpr DWORD kUnderlinePercent = 15;
constexpr DWORD kHalfBlockPercent = 50;

// Cells that already match but lie between two changed runs are rewritten when there are this few: one call
// instead of two.
constexpr int kLargestGapToJoin = 3;

bool SameCursor(const CONSOLE_CURSOR_INFO& a, const CONSOLE_CURSOR_INFO& b) {
    return a.bVisible == b.bVisible && (a.bVisible == 0 || a.dwSize == b.dwSize);
}

}  // namespace

bool ConsoleDisplay::ReadWindow(COORD& origin, WindowSize& window, COORD* cursor) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) == 0) return false;
    origin = COORD{info.srWindow.Left, info.srWindow.Top};
    window = WindowSize{info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
    if (cursor != nullptr) *cursor = info.dwCursorPosition;
    return true;
}

void ConsoleDisplay::TakeOver() {
    if (output_ == nullptr || takenOver_) return;
    takenOver_ = true;
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output_, &cursor) != 0) {
        cursorFound_ = cursor;
        RecordCursorFound(output_, cursor);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) != 0) coloursFound_ = info.wAttributes;
    int startRow = 1;
    int startColumn = 1;
    COORD at{0, 0};
    WindowSize window;
    origin_ = COORD{0, 0};
    if (ReadWindow(origin_, window, &at)) {
        startRow = std::clamp(at.Y - origin_.Y + 1, 1, static_cast<int>(TextScreen::height));
        startColumn = std::clamp(at.X - origin_.X + 1, 1, static_cast<int>(TextScreen::width));
    }
    presenter_.SetWindow(window);
    presenter_.Forget();
    cursorAt_.reset();
    cursorSent_.reset();
    ShowCursor(std::nullopt);
    screen_.StartScreen(startRow, startColumn);
}

void ConsoleDisplay::WindowChanged() {
    if (!takenOver_) return;
    COORD origin{0, 0};
    WindowSize window;
    if (!ReadWindow(origin, window, nullptr)) return;
    if (origin.X != origin_.X || origin.Y != origin_.Y) {
        origin_ = origin;
        presenter_.Forget();
        cursorAt_.reset();
    }
    presenter_.SetWindow(window);
}

void ConsoleDisplay::GiveBack(EndPlace place) {
    if (!takenOver_) return;
    presenter_.GiveBack(screen_, place);
    takenOver_ = false;
}

void ConsoleDisplay::Present(CursorShape shape) {
    if (output_ == nullptr || !takenOver_) return;
    presenter_.Present(screen_, shape);
    const EndSpot spot = presenter_.SpotOf(screen_, EndPlace::FreshLine);
    RecordCrashSpot(output_, ConsoleCell(spot.row, spot.column), spot.scrolls);
}

// --- The cell sink ----------------------------------------------------------------------------------------------

int ConsoleDisplay::GapToJoin() const { return kLargestGapToJoin; }

void ConsoleDisplay::WriteCells(int row, int column, std::span<const Cell> cells) {
    ShowCursor(std::nullopt);  // hidden before a cell changes, so that none is seen changing under it
    std::array<CHAR_INFO, TextScreen::width> infos{};
    const std::size_t count = std::min(cells.size(), infos.size());
    for (std::size_t i = 0; i < count; ++i) {
        infos[i].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cells[i].glyph));
        infos[i].Attributes = cells[i].attribute;
    }
    const COORD from = ConsoleCell(row, column);
    SMALL_RECT region{from.X, from.Y, static_cast<SHORT>(from.X + count - 1), from.Y};
    WriteConsoleOutputW(output_, infos.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region);
}

// Blanks in the attribute's colours, or in the console's own.
bool ConsoleDisplay::Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) {
    if (area.empty()) return true;
    ShowCursor(std::nullopt);
    const DWORD length = static_cast<DWORD>(area.lastColumn - area.firstColumn + 1);
    const WORD colours = attribute ? WORD{*attribute} : coloursFound_;
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        const COORD from = ConsoleCell(row, area.firstColumn);
        DWORD done = 0;
        FillConsoleOutputCharacterW(output_, L' ', length, from, &done);
        FillConsoleOutputAttribute(output_, colours, length, from, &done);
    }
    return true;
}

void ConsoleDisplay::PlaceCursor(int row, int column, CursorShape shape, std::uint8_t) {
    if (shape == CursorShape::Hidden) {
        ShowCursor(std::nullopt);
        return;
    }
    MoveCursorTo(row, column);
    ShowCursor(shape);
}

void ConsoleDisplay::Ring() {
    DWORD written = 0;
    WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

void ConsoleDisplay::GiveBack(const EndSpot& spot) {
    if (spot.scrolls) {
        MoveCursorTo(spot.row, spot.column);
        DWORD written = 0;
        WriteConsoleW(output_, L"\n", 1, &written, nullptr);  // the console scrolls, in its own colours
    } else {
        if (spot.blankAfter) {
            // What the shell writes next comes in the console's own colours, not in the screen's blanks.
            const WindowSize window = presenter_.window();
            const int rows = window.known() ? window.rows : presenter_.view().rows;
            const int columns = window.known() ? window.columns : presenter_.view().columns;
            Clear(WindowArea{spot.row, spot.column, spot.row, columns}, std::nullopt);
            Clear(WindowArea{spot.row + 1, 1, rows, columns}, std::nullopt);
        }
        MoveCursorTo(spot.row, spot.column);
    }
    cursorAt_.reset();
    if (cursorFound_) SetConsoleCursorInfo(output_, &*cursorFound_);
    ForgetCursorFound();
    ForgetCrashSpot();
    cursorSent_.reset();
}

// The console's cell of a window cell (1-based).
COORD ConsoleDisplay::ConsoleCell(int row, int column) const {
    return COORD{static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
}

// Places the cursor on a window cell (1-based).
void ConsoleDisplay::MoveCursorTo(int row, int column) {
    const COORD place = ConsoleCell(row, column);
    if (cursorAt_ && cursorAt_->X == place.X && cursorAt_->Y == place.Y) return;
    SetConsoleCursorPosition(output_, place);
    cursorAt_ = place;
}

// Shows the cursor in the shape, or hides it.
void ConsoleDisplay::ShowCursor(std::optional<CursorShape> shape) {
    const bool visible = shape && *shape != CursorShape::Hidden;
    CONSOLE_CURSOR_INFO wanted{visible && *shape == CursorShape::HalfBlock ? kHalfBlockPercent : kUnderlinePercent,
                               visible ? TRUE : FALSE};
    if (!visible && cursorFound_) wanted.dwSize = cursorFound_->dwSize;
    if (cursorSent_ && SameCursor(*cursorSent_, wanted)) return;
    SetConsoleCursorInfo(output_, &wanted);
    cursorSent_ = wanted;
}

}  // namespace chill::windows
