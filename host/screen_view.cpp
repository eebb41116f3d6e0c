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

}  // namespace chill
