// The presenter: the shadow of what a window shows, the diff, the view, the bells and the end spot.
#include "host/presenter.h"

#include <algorithm>

namespace chill {

void Presenter::SetWindow(WindowSize window) {
    if (!window.known()) window = WindowSize{};
    if (window == window_) return;
    window_ = window;
    Forget();
}

void Presenter::Forget() {
    shadow_.fill(std::nullopt);
    outsideCleared_ = false;
}

void Presenter::Present(TextScreen& screen, CursorShape shape) {
    const ScreenChanges changes = screen.TakeChanges();
    const WindowCells cells(screen, view_);  // through the view as Draw moves it
    Draw(screen, cells, changes, shape != CursorShape::Hidden);
    // The pending-wrap column shows on the last column; the view holds the cursor.
    const int row = std::clamp(screen.cursorRow(), view_.top, view_.bottom());
    const int column = std::clamp(std::min(screen.cursorColumn(), TextScreen::width), view_.left, view_.right());
    sink_.PlaceCursor(view_.WindowRow(row), view_.WindowColumn(column), shape, screen.cell(row, column).attribute);
    sink_.Flush();
}

void Presenter::GiveBack(TextScreen& screen, int row, int column, EndPlace place) {
    const ScreenChanges changes = screen.TakeChanges();
    const WindowCells cells(screen, view_);
    Draw(screen, cells, changes, true);
    sink_.GiveBack(EndSpotOf(screen, row, column, view_, window_, place));
    sink_.Flush();
}

EndSpot Presenter::SpotOf(const TextScreen& screen, EndPlace place) const {
    return EndSpotOf(screen, screen.cursorRow(), screen.cursorColumn(), view_, window_, place);
}

void Presenter::Draw(const TextScreen& screen, const WindowCells& cells, const ScreenChanges& changes,
                     bool cursorShownAtEnd) {
    FollowCursor(screen);
    sink_.StartUpdate(cells, cursorShownAtEnd);
    if (LargerThanScreen(window_) && !outsideCleared_) {
        sink_.Clear(WindowArea{1, 1, window_.rows, window_.columns}, std::nullopt);
        shadow_.fill(std::nullopt);
        outsideCleared_ = true;
    }
    if (changes.cleared) ClearScreen(changes.clearAttribute);
    for (ScreenChanges::Scroll scroll : changes.scrolls) {
        const Scrolled scrolled = sink_.Scroll(scroll);
        if (!scrolled.done) break;
        ShiftUp(scroll == ScreenChanges::Scroll::Window ? TextScreen::windowBottom : TextScreen::height,
                scrolled.newRow);
    }
    DrawDifferences(screen);
    for (int bell = 0; bell < std::min(changes.bells, kMostBellsPerUpdate); ++bell) sink_.Ring();
}

// What the window showed no longer matches its cells when the view moved.
void Presenter::FollowCursor(const TextScreen& screen) {
    const ScreenView view = ViewOf(window_, screen.cursorRow(), screen.cursorColumn(), view_, screen.keyLabelsOn());
    if (view == view_) return;
    view_ = view;
    shadow_.fill(std::nullopt);
}

// A clear of the screen: on a window no larger than it, the whole window; on a larger one, the screen's rows one
// by one, so that the rest keeps the window's own colours.
void Presenter::ClearScreen(std::uint8_t attribute) {
    bool blank = true;
    if (!LargerThanScreen(window_)) {
        blank = sink_.Clear(WindowArea{1, 1, view_.rows, view_.columns}, attribute);
    } else {
        for (int row = 1; row <= TextScreen::height && blank; ++row) {
            blank = sink_.Clear(WindowArea{row, 1, row, TextScreen::width}, attribute);
        }
    }
    if (blank) {
        shadow_.fill(Cell{' ', attribute});
    } else {
        shadow_.fill(std::nullopt);
    }
}

// The window's own scroll, which only a window that shows the whole screen does: rows 2 to `bottom` move up.
void Presenter::ShiftUp(int bottom, const std::optional<Cell>& newRow) {
    const auto first = shadow_.begin() + static_cast<std::ptrdiff_t>(Index(TextScreen::windowTop + 1, 1));
    const auto end = shadow_.begin() + static_cast<std::ptrdiff_t>(Index(bottom + 1, 1));
    std::copy(first, end, shadow_.begin() + static_cast<std::ptrdiff_t>(Index(TextScreen::windowTop, 1)));
    std::fill_n(shadow_.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1)), TextScreen::width, newRow);
}

bool Presenter::Differs(const TextScreen& screen, int row, int column) const {
    const std::optional<Cell>& shown = shadow_[Index(row, column)];
    return !shown || !sink_.ShowsSame(*shown, screen.cell(row, column));
}

// Row by row, left to right: each run of changed cells (with the short gaps the sink joins) in one write.
void Presenter::DrawDifferences(const TextScreen& screen) {
    const int gap = sink_.GapToJoin();
    for (int row = view_.top; row <= view_.bottom(); ++row) {
        int column = view_.left;
        while (column <= view_.right()) {
            if (!Differs(screen, row, column)) {
                ++column;
                continue;
            }
            const int first = column;
            int last = column;
            for (int next = column + 1; next <= view_.right(); ++next) {
                if (Differs(screen, row, next)) {
                    last = next;
                } else if (next - last > gap) {
                    break;
                }
            }
            const std::span<const Cell> run(&screen.cell(row, first), static_cast<std::size_t>(last - first + 1));
            sink_.WriteCells(view_.WindowRow(row), view_.WindowColumn(first), run);
            for (int at = first; at <= last; ++at) shadow_[Index(row, at)] = screen.cell(row, at);
            column = last + 1;
        }
    }
}

}  // namespace chill
