// Windows host: the text screen drawn on a console window with the console's cell and cursor calls.
#include "windows/console_display.h"

#include <algorithm>

#include "console/cp437.h"
#include "windows/crash_handler.h"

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
    window_ = WindowSize{};
    origin_ = COORD{0, 0};
    if (ReadWindow(origin_, window_, &at)) {
        startRow = std::clamp(at.Y - origin_.Y + 1, 1, static_cast<int>(TextScreen::height));
        startColumn = std::clamp(at.X - origin_.X + 1, 1, static_cast<int>(TextScreen::width));
    }
    view_ = ViewOf(window_, startRow, startColumn, ScreenView{});
    Forget();
    cursorSent_.reset();
    ShowCursor(std::nullopt);
    screen_.StartScreen(startRow, startColumn);
}

void ConsoleDisplay::WindowChanged() {
    if (!takenOver_) return;
    COORD origin{0, 0};
    WindowSize window;
    if (!ReadWindow(origin, window, nullptr)) return;
    if (window == window_ && origin.X == origin_.X && origin.Y == origin_.Y) return;
    origin_ = origin;
    window_ = window;
    Forget();
}

// Nothing that the window shows is known any more: all of it is drawn at the next Present.
void ConsoleDisplay::Forget() {
    shown_.fill(std::nullopt);
    outsideCleared_ = false;
    cursorAt_.reset();
}

// The view follows the cursor (host/screen_view.h); what the window showed no longer matches when it moved.
void ConsoleDisplay::FollowCursor() {
    const ScreenView view = ViewOf(window_, screen_.cursorRow(), screen_.cursorColumn(), view_);
    if (view == view_) return;
    view_ = view;
    shown_.fill(std::nullopt);
    cursorAt_.reset();
}

void ConsoleDisplay::GiveBack(EndPlace place) {
    if (!takenOver_) return;
    DrawDifferences();
    takenOver_ = false;
    const EndSpot spot = EndSpotOf(screen_, screen_.cursorRow(), screen_.cursorColumn(), view_, window_, place);
    if (spot.scrolls) {
        PlaceCursor(spot.row, spot.column);
        DWORD written = 0;
        WriteConsoleW(output_, L"\n", 1, &written, nullptr);  // the console scrolls, in its own colours
    } else {
        if (spot.blankAfter) {
            // What the shell writes next comes in the console's own colours, not in the screen's blanks.
            const int windowRows = window_.known() ? window_.rows : view_.rows;
            const int windowColumns = window_.known() ? window_.columns : view_.columns;
            for (int r = spot.row; r <= windowRows; ++r) Blank(r, r == spot.row ? spot.column : 1, windowColumns);
        }
        PlaceCursor(spot.row, spot.column);
    }
    cursorAt_.reset();
    if (cursorFound_) SetConsoleCursorInfo(output_, &*cursorFound_);
    ForgetCursorFound();
    cursorSent_.reset();
}

void ConsoleDisplay::Present(CursorShape shape) {
    if (output_ == nullptr || !takenOver_) return;
    DrawDifferences();
    if (shape == CursorShape::Hidden) {
        ShowCursor(std::nullopt);
        return;
    }
    // The pending-wrap column shows on the last column; the view holds the cursor.
    const int row = std::clamp(screen_.cursorRow(), view_.top, view_.bottom());
    const int column =
        std::clamp(std::min(screen_.cursorColumn(), static_cast<int>(TextScreen::width)), view_.left, view_.right());
    PlaceCursor(view_.WindowRow(row), view_.WindowColumn(column));
    ShowCursor(shape);
}

// On a window larger than the screen, everything outside it, in the console's own colours.
void ConsoleDisplay::ClearOutside() {
    outsideCleared_ = true;
    for (const WindowArea& area : OutsideOf(window_)) {
        if (area.empty()) continue;
        for (int row = area.firstRow; row <= area.lastRow; ++row) Blank(row, area.firstColumn, area.lastColumn);
    }
}

// Blanks the window's row from one column to another, in the console's own colours.
void ConsoleDisplay::Blank(int windowRow, int firstColumn, int lastColumn) {
    if (lastColumn < firstColumn) return;
    ShowCursor(std::nullopt);
    const DWORD length = static_cast<DWORD>(lastColumn - firstColumn + 1);
    const COORD from = ConsoleCell(windowRow, firstColumn);
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', length, from, &done);
    FillConsoleOutputAttribute(output_, coloursFound_, length, from, &done);
}

void ConsoleDisplay::DrawDifferences() {
    const ScreenChanges changes = screen_.TakeChanges();
    for (int bell = 0; bell < changes.bells; ++bell) {
        DWORD written = 0;
        WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    }
    FollowCursor();
    if (!outsideCleared_) ClearOutside();
    for (int row = view_.top; row <= view_.bottom(); ++row) {
        int column = view_.left;
        while (column <= view_.right()) {
            if (shown_[Index(row, column)] == screen_.cell(row, column)) {
                ++column;
                continue;
            }
            const int first = column;
            int last = column;
            for (int next = column + 1; next <= view_.right() && next - last <= kLargestGapToJoin; ++next) {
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
    const COORD from = ConsoleCell(view_.WindowRow(row), view_.WindowColumn(first));
    SMALL_RECT region{from.X, from.Y, static_cast<SHORT>(from.X + count - 1), from.Y};
    WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region);
}

// The console's cell of a window cell (1-based).
COORD ConsoleDisplay::ConsoleCell(int row, int column) const {
    return COORD{static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
}

// Places the cursor on a window cell (1-based).
void ConsoleDisplay::PlaceCursor(int row, int column) {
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
