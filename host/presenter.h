// The presenter: how every host brings a window to the text screen. It keeps what the window shows (the shadow),
// follows the cursor with the view (host/screen_view.h, the key labels included), draws only what differs, sounds
// at most kMostBellsPerUpdate bells per update, places the cursor and leaves it at the end spot. It draws through a
// cell sink, which a host implements with its own calls (terminal bytes, the console API, the page's rows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/screen_view.h"
#include "runtime/host.h"

namespace chill {

// The most bells one update sounds, however many the screen rang; a host that sounds a tone starts none while one
// is still sounding.
inline constexpr int kMostBellsPerUpdate = 3;

// What the window is to show at the end of an update: the screen's cells through the view, by window cell
// (1-based).
class WindowCells {
public:
    WindowCells(const TextScreen& screen, const ScreenView& view) : screen_(screen), view_(view) {}
    int rows() const { return view_.rows; }
    int columns() const { return view_.columns; }
    const Cell& at(int row, int column) const { return screen_.cell(row + view_.top - 1, column + view_.left - 1); }

private:
    const TextScreen& screen_;
    const ScreenView& view_;
};

// What a sink's own scroll did: nothing (the rows are drawn instead), or the rows moved up with the new bottom row
// showing a known cell in every column, or cells not known.
struct Scrolled {
    bool done = false;
    std::optional<Cell> newRow;
};

// The drawing calls of one host, all in window cells (1-based). An update is StartUpdate, then clears, scrolls,
// cell runs, bells and the cursor (or, at the end, GiveBack), then Flush.
class CellSink {
public:
    virtual ~CellSink() = default;

    // An update begins: `cells` (valid until Flush) is what the window shows at its end; the cursor is shown at the
    // end of it or not.
    virtual void StartUpdate(const WindowCells& cells, bool cursorShownAtEnd) = 0;
    // Whether a shown cell looks as a wanted one does (a sink that shows a blank by its background alone says so).
    virtual bool ShowsSame(const Cell& shown, const Cell& wanted) const { return shown == wanted; }
    // The most unchanged cells between two changed ones that are written with them in one run.
    virtual int GapToJoin() const { return 0; }

    // Writes a run of cells on a row from a column on.
    virtual void WriteCells(int row, int column, std::span<const Cell> cells) = 0;
    // Blanks an area in the background of `attribute`, or without one in the window's own colours. Returns whether
    // the area now shows blanks in that background (false: what it shows is not known).
    virtual bool Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) = 0;
    // Moves the screen's window (rows 1 to 24) or the whole screen up a row with the window's own scroll, where it
    // can.
    virtual Scrolled Scroll(ScreenChanges::Scroll) { return {}; }
    // Shows the cursor on a cell in the shape, or hides it (CursorShape::Hidden); `attribute` is the cell's.
    virtual void PlaceCursor(int row, int column, CursorShape shape, std::uint8_t attribute) = 0;
    virtual void Ring() = 0;
    // The end: the cursor left at the spot, and whatever the sink changed for the program given back.
    virtual void GiveBack(const EndSpot& spot) = 0;
    // The update is complete.
    virtual void Flush() {}
};

class Presenter {
public:
    explicit Presenter(CellSink& sink) : sink_(sink) {}
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The window's size (unknown: taken as the screen's). A change forgets what the window shows.
    void SetWindow(WindowSize window);
    // What the window shows is unknown: the next update draws all of it.
    void Forget();

    // Brings the window to the screen (its clear, scrolls and bells taken) with the cursor in the shape.
    void Present(TextScreen& screen, CursorShape shape);
    // The last update, then the cursor left at the end spot of the screen's cell (row, column) and the sink's
    // changes given back.
    void GiveBack(TextScreen& screen, int row, int column, EndPlace place);
    void GiveBack(TextScreen& screen, EndPlace place) {
        GiveBack(screen, screen.cursorRow(), screen.cursorColumn(), place);
    }

    // Where an end would leave the cursor now (for a crash handler to record in advance).
    EndSpot SpotOf(const TextScreen& screen, EndPlace place) const;

    const ScreenView& view() const { return view_; }
    WindowSize window() const { return window_; }

private:
    static std::size_t Index(int row, int column) {
        return static_cast<std::size_t>(row - 1) * TextScreen::width + static_cast<std::size_t>(column - 1);
    }
    void Draw(const TextScreen& screen, const WindowCells& cells, const ScreenChanges& changes, bool cursorShownAtEnd);
    void FollowCursor(const TextScreen& screen);
    void ClearScreen(std::uint8_t attribute);
    void ShiftUp(int bottom, const std::optional<Cell>& newRow);
    void DrawDifferences(const TextScreen& screen);
    bool Differs(const TextScreen& screen, int row, int column) const;

    CellSink& sink_;
    WindowSize window_;
    ScreenView view_;
    bool outsideCleared_ = false;  // on a window larger than the screen: everything outside it is blank
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shadow_{};
};

}  // namespace chill
