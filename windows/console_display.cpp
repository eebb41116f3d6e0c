// Windows host: the text screen drawn on a console window with the console's cell and cursor calls.
#include "windows/console_display.h"

#include <algorithm>

#include "console/cp437.h"

namespace chill::windows {
namespace {

// The cursor's height in percent of the cell: the thin underline of overwrite, the lower half of insert mode.
constexpr DWORD kUnderlinePercent = 15;
constexpr DWORD kHalfBlockPercent = 50;

// Cells that already match but lie between two changed runs are rewritten when the gap is this short: one call
// instead of two.
constexpr int kLargestGapToJoin = 4;

bool SameCursor(const CONSOLE_CURSOR_INFO& a, const CONSOLE_CURSOR_INFO& b) {
    return a.bVisible == b.bVisible && (a.bVisible == 0 || a.dwSize == b.dwSize);
}

}  // namespace

void ConsoleDisplay::TakeOver() {
    if (output_ == nullptr || takenOver_) return;
    takenOver_ = true;
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output_, &cursor) != 0) cursorFound_ = cursor;
    int startRow = 1;
    int startColumn = 1;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) != 0) {
        origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
        rows_ = std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 0, static_cast<int>(TextScreen::height));
        columns_ = std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 0, static_cast<int>(TextScreen::width));
        startRow = std::clamp(info.dwCursorPosition.Y - origin_.Y + 1, 1, static_cast<int>(TextScreen::height));
        startColumn = std::clamp(info.dwCursorPosition.X - origin_.X + 1, 1, static_cast<int>(TextScreen::width));
    }
    shown_.fill(std::nullopt);
    cursorAt_.reset();
    cursorSent_.reset();
    ShowCursor(std::nullopt);
    screen_.StartScreen(startRow, startColumn);
}

void ConsoleDisplay::GiveBack() {
    if (!takenOver_) return;
    takenOver_ = false;
    DrawDifferences();
    PlaceCursor(screen_.cursorRow(), std::min(screen_.cursorColumn(), static_cast<int>(TextScreen::width)));
    if (cursorFound_) SetConsoleCursorInfo(output_, &*cursorFound_);
}

void ConsoleDisplay::Present(CursorShape shape) {
    if (output_ == nullptr || !takenOver_) return;
    DrawDifferences();
    if (shape == CursorShape::Hidden) {
        ShowCursor(std::nullopt);
        return;
    }
    // The pending-wrap column shows on the last column; a cursor outside what the window shows stays hidden.
    const int row = screen_.cursorRow();
    const int column = std::min(screen_.cursorColumn(), static_cast<int>(TextScreen::width));
    if (row > rows_ || column > columns_) return;
    PlaceCursor(row, column);
    ShowCursor(shape);
}

void ConsoleDisplay::DrawDifferences() {
    const ScreenChanges changes = screen_.TakeChanges();
    for (int bell = 0; bell < changes.bells; ++bell) {
        DWORD written = 0;
        WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    }
    for (int row = 1; row <= rows_; ++row) {
        int column = 1;
        while (column <= columns_) {
            if (shown_[Index(row, column)] == screen_.cell(row, column)) {
                ++column;
                continue;
            }
            const int first = column;
            int last = column;
            for (int next = column + 1; next <= columns_ && next - last <= kLargestGapToJoin; ++next) {
                if (shown_[Index(row, next)] != screen_.cell(row, next)) last = next;
            }
            DrawRun(row, first, last);
            column = last + 1;
        }
    }
}

void ConsoleDisplay::DrawRun(int row, int first, int last) {
    ShowCursor(std::nullopt);  // hidden before a cell changes, so that none is seen changing under it
    std::array<CHAR_INFO, TextScreen::width> cells{};
    const int count = last - first + 1;
    for (int i = 0; i < count; ++i) {
        const Cell& cell = screen_.cell(row, first + i);
        cells[i].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.glyph));
        cells[i].Attributes = cell.attribute;
        shown_[Index(row, first + i)] = cell;
    }
    const SHORT top = static_cast<SHORT>(origin_.Y + row - 1);
    SMALL_RECT region{static_cast<SHORT>(origin_.X + first - 1), top, static_cast<SHORT>(origin_.X + last - 1), top};
    WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region);
}

void ConsoleDisplay::PlaceCursor(int row, int column) {
    const COORD place{static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
    if (row > rows_ || column > columns_) return;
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
