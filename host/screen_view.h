// How the 80 by 25 screen is shown on a window of any size, for every host that draws it on a window it does not
// size itself (a terminal, a console window). The view is a pure function of the window's size, the screen's cursor
// and the view before:
//   - a window at least as large as the screen shows the whole screen at its top-left; everything outside the
//     screen is cleared (in the window's own colours) at the take-over and on every full repaint;
//   - a smaller window shows the part that holds the cursor (the pending-wrap column counting as the last column),
//     moved only when the cursor would leave it, and then only as far as it must;
//   - while the key labels are on, a window too short for the screen shows them as well (rows up to 25, at its
//     bottom) wherever the cursor's row lets it: at 80 by 24, rows 2 to 25 unless the cursor is on row 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/text_screen.h"
#include "runtime/host.h"

namespace chill {

// A window's size in cells; zero or less where it is not known, which is taken as the screen's own size.
struct WindowSize {
    int rows = 0;
    int columns = 0;
    bool known() const { return rows > 0 && columns > 0; }
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The part of the screen that a window shows: the screen's cell at the window's row 1, column 1, and how many of
// the screen's rows and columns the window holds.
struct ScreenView {
    int top = 1;
    int left = 1;
    int rows = TextScreen::height;
    int columns = TextScreen::width;

    int bottom() const { return top + rows - 1; }
    int right() const { return left + columns - 1; }
    bool Shows(int row, int column) const {
        return row >= top && row <= bottom() && column >= left && column <= right();
    }
    // The window's cell (1-based) of a screen cell that the view shows.
    int WindowRow(int row) const { return row - top + 1; }
    int WindowColumn(int column) const { return column - left + 1; }
    friend bool operator==(const ScreenView&, const ScreenView&) = default;
};

// The view after the cursor moved to (cursorRow, cursorColumn) (column 81 is the pending-wrap state), with the key
// labels on row 25 shown or not.
ScreenView ViewOf(WindowSize window, int cursorRow, int cursorColumn, const ScreenView& previous,
                  bool keyLabelsOn = false);

// A rectangle of window cells (1-based, inclusive); empty when last < first in either direction.
struct WindowArea {
    int firstRow;
    int firstColumn;
    int lastRow;
    int lastColumn;
    bool empty() const { return lastRow < firstRow || lastColumn < firstColumn; }
};

// What of a window lies outside the screen and is cleared: the columns right of it beside its rows, then the rows
// below it (both empty on a window no larger than the screen).
std::array<WindowArea, 2> OutsideOf(WindowSize window);

// The glyphs that show as an empty cell: only their background is visible.
constexpr bool ShowsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 255; }

// Where the cursor is left on the window when the console is given back, and what the host does there.
struct EndSpot {
    int row;  // the window's cell (1-based)
    int column;
    bool scrolls;     // a fresh line was asked for below the window's last row: a line end there scrolls
    bool blankAfter;  // the screen shows only blanks from the spot on: the rest of the window is cleared in its
                      // own colours, so that what the shell writes next has them
};

// The spot for the screen's cursor at (row, column) (column 81 showing on column 80, inside the view): there, or
// with EndPlace::FreshLine at the start of the line below it, unless it is already at the start of an empty line.
EndSpot EndSpotOf(const TextScreen& screen, int row, int column, const ScreenView& view, WindowSize window,
                  EndPlace place);

// Whether a window shows more than the screen.
inline bool LargerThanScreen(WindowSize window) {
    return window.known() && (window.rows > TextScreen::height || window.columns > TextScreen::width);
}

}  // namespace chill
