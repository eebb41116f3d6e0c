// How the screen is shown on a window of any size.
#include "host/screen_view.h"

#include <algorithm>

namespace chill {
namespace {

// The first screen line (row or column) of a view of `shown` lines that holds `at`, starting from `start`.
int Follow(int at, int start, int shown, int size) {
    if (at < start) start = at;
    if (at > start + shown - 1) start = at - shown + 1;
    return std::clamp(start, 1, size - shown + 1);
}

// Whether the screen has only blanks from (row, column) to the end of what the view shows of it.
bool BlankFrom(const TextScreen& screen, const ScreenView& view, int row, int column) {
    for (int r = row; r <= view.bottom(); ++r) {
        for (int c = r == row ? column : view.left; c <= view.right(); ++c) {
            if (!ShowsBlank(screen.cell(r, c).glyph)) return false;
        }
    }
    return true;
}

}  // namespace

ScreenView ViewOf(WindowSize window, int cursorRow, int cursorColumn, const ScreenView& previous, bool keyLabelsOn) {
    ScreenView view;
    view.rows = window.known() ? std::min(TextScreen::height, window.rows) : TextScreen::height;
    view.columns = window.known() ? std::min(TextScreen::width, window.columns) : TextScreen::width;
    view.top = Follow(cursorRow, previous.top, view.rows, TextScreen::height);
    const int labelsTop = TextScreen::height - view.rows + 1;  // the view whose last row is the labels' row
    if (keyLabelsOn && cursorRow >= labelsTop) view.top = labelsTop;
    view.left = Follow(std::min(cursorColumn, TextScreen::width), previous.left, view.columns, TextScreen::width);
    return view;
}

std::array<WindowArea, 2> OutsideOf(WindowSize window) {
    if (!window.known()) return {WindowArea{1, 1, 0, 0}, WindowArea{1, 1, 0, 0}};
    const int screenRows = std::min(TextScreen::height, window.rows);
    return {WindowArea{1, TextScreen::width + 1, screenRows, window.columns},
            WindowArea{TextScreen::height + 1, 1, window.rows, window.columns}};
}

EndSpot EndSpotOf(const TextScreen& screen, int row, int column, const ScreenView& view, WindowSize window,
                  EndPlace place) {
    row = std::clamp(row, view.top, view.bottom());
    column = std::clamp(std::min(column, TextScreen::width), view.left, view.right());
    EndSpot spot{view.WindowRow(row), view.WindowColumn(column), false, BlankFrom(screen, view, row, column)};
    if (place == EndPlace::FreshLine && !(column == view.left && spot.blankAfter)) {
        spot.column = 1;
        const int windowRows = window.known() ? window.rows : view.rows;
        if (spot.row < windowRows) {
            ++spot.row;
            spot.blankAfter = row == view.bottom() || BlankFrom(screen, view, row + 1, view.left);
        } else {
            spot.scrolls = true;  // the line end brings a blank line in the window's own colours
            spot.blankAfter = false;
        }
    }
    return spot;
}

}  // namespace chill
