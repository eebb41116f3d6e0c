// Tests of the presenter on a fake cell sink: a window of any size that keeps the cells written to it, so that
// what it shows is compared with the screen through the view, and what each update wrote, rang and left.
#include "host/presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chill {
namespace {

// What a window shows where nothing was drawn yet: a glyph and colours that no screen cell has here.
constexpr Cell kNotDrawn{'?', 0xFF};
constexpr std::uint8_t kWindowColours = 0x70;  // the window's own, for what lies outside the screen

class FakeWindow : public CellSink {
public:
    FakeWindow(int rows, int columns, bool canClear = true)
        : rows_(rows > 0 ? rows : TextScreen::height),
          columns_(columns > 0 ? columns : TextScreen::width),
          canClear_(canClear),
          cells_(static_cast<std::size_t>(rows_ * columns_), kNotDrawn) {}

    void StartUpdate(const WindowCells&, bool) override { ++updates; }
    void WriteCells(int row, int column, std::span<const Cell> cells) override {
        for (const Cell& cell : cells) At(row, column++) = cell;
        cellsWritten += static_cast<int>(cells.size());
    }
    bool Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) override {
        if (attribute && !canClear_) return false;
        for (int row = area.firstRow; row <= area.lastRow; ++row) {
            for (int column = area.firstColumn; column <= area.lastColumn; ++column) {
                At(row, column) = Cell{' ', attribute ? *attribute : kWindowColours};
            }
        }
        return true;
    }
    void PlaceCursor(int row, int column, CursorShape shape, std::uint8_t) override {
        cursorRow = row;
        cursorColumn = column;
        cursorShape = shape;
    }
    void Ring() override { ++rings; }
    void GiveBack(const EndSpot& spot) override { end = spot; }

    Cell& At(int row, int column) {
        EXPECT_TRUE(row >= 1 && row <= rows_ && column >= 1 && column <= columns_) << row << "," << column;
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    int updates = 0;
    int cellsWritten = 0;
    int rings = 0;
    int cursorRow = 0;
    int cursorColumn = 0;
    CursorShape cursorShape = CursorShape::Hidden;
    std::optional<EndSpot> end;

private:
    int rows_;
    int columns_;
    bool canClear_;
    std::vector<Cell> cells_;
};

// Whether the window shows the screen's cells with the view's top-left at its row 1, column 1, and only the
// window's own blanks beyond the screen.
::testing::AssertionResult ShowsScreen(FakeWindow& window, const TextScreen& screen, int top, int left) {
    for (int row = 1; row <= window.rows(); ++row) {
        for (int column = 1; column <= window.columns(); ++column) {
            const int screenRow = row + top - 1;
            const int screenColumn = column + left - 1;
            const bool onScreen = screenRow <= TextScreen::height && screenColumn <= TextScreen::width;
            const Cell wanted = onScreen ? screen.cell(screenRow, screenColumn) : Cell{' ', kWindowColours};
            if (!(window.At(row, column) == wanted)) {
                return ::testing::AssertionFailure()
                       << "window cell " << row << "," << column << " shows '" << window.At(row, column).glyph << "' 0x"
                       << std::hex << int{window.At(row, column).attribute} << ", not '" << wanted.glyph << "' 0x"
                       << int{wanted.attribute};
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A pass's screen: the banner, the velocity prompt with the cursor after it, and the key labels when on.
void PromptScreen(TextScreen& screen, bool labelsOn) {
    screen.SetColour(14);
    screen.MoveCursor(3, 25);
    screen.WriteText("Frostline Weather Instruments Co");
    screen.SetColour(15);
    screen.MoveCursor(10, 7);
    screen.WriteText("Please enter the present wind velocity? ");
    screen.SetKeyLabels(labelsOn);
}

// Views of windows of many sizes, with the key labels on and off: the window shows the part of the screen that
// holds the cursor (and the labels, where the cursor's row lets it), the cursor on its cell, and nothing else. A
// second update with one more character writes only that cell, or the whole window where the view moved with it;
// a sink that cannot clear gets the blanks as cells.
TEST(Presenter, ShowsTheViewOnWindowsOfEverySize) {
    struct Case {
        const char* name;
        int rows, columns;
        bool labelsOn;
        int top, left;  // the view's top-left on the screen
        int leftAfter;  // after one more character: the view moves along with the cursor, or not
        bool canClear = true;
    };
    const Case cases[] = {
        {"80x25", 25, 80, false, 1, 1, 1},
        {"80x25, labels on", 25, 80, true, 1, 1, 1},
        {"an unknown size", 0, 0, true, 1, 1, 1},
        {"80x24", 24, 80, false, 1, 1, 1},
        {"80x24, labels on: rows 2 to 25", 24, 80, true, 2, 1, 1},
        {"60x20: the prompt's end", 20, 60, false, 1, 1, 1},
        {"60x20, labels on", 20, 60, true, 6, 1, 1},
        {"40x10: the cursor's columns, moved along", 10, 40, false, 1, 8, 9},
        {"40x10, labels on: the cursor's row is too far up for them", 10, 40, true, 1, 8, 9},
        {"120x30: the screen at the top-left, the rest in the window's colours", 30, 120, true, 1, 1, 1},
        {"100x25", 25, 100, false, 1, 1, 1},
        {"80x25 on a sink that cannot clear", 25, 80, true, 1, 1, 1, false},
        {"120x30 on a sink that cannot clear", 30, 120, false, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window(c.rows, c.columns, c.canClear);
        Presenter presenter(window);
        presenter.SetWindow(WindowSize{c.rows, c.columns});
        TextScreen screen;
        screen.SetColour(7, 1);
        screen.ClearScreen();
        PromptScreen(screen, c.labelsOn);
        presenter.Present(screen, CursorShape::Underline);
        EXPECT_EQ(presenter.view().top, c.top);
        EXPECT_EQ(presenter.view().left, c.left);
        EXPECT_TRUE(ShowsScreen(window, screen, c.top, c.left));
        EXPECT_EQ(window.cursorRow, 10 - c.top + 1);
        EXPECT_EQ(window.cursorColumn, 47 - c.left + 1);
        EXPECT_EQ(window.cursorShape, CursorShape::Underline);

        window.cellsWritten = 0;
        screen.WriteText("1");
        presenter.Present(screen, CursorShape::HalfBlock);
        EXPECT_EQ(presenter.view().left, c.leftAfter);
        EXPECT_EQ(window.cellsWritten, c.leftAfter == c.left ? 1 : window.rows() * window.columns());
        EXPECT_TRUE(ShowsScreen(window, screen, c.top, c.leftAfter));
        EXPECT_EQ(window.cursorColumn, 48 - c.leftAfter + 1);
        EXPECT_EQ(window.cursorShape, CursorShape::HalfBlock);
    }
}

// The view moves with the cursor, the labels come and go, and the window changes its size: each time the window
// shows the screen again, and an update with nothing changed writes nothing.
TEST(Presenter, RedrawsWhatAMoveOrAResizeMadeUnknown) {
    FakeWindow small(24, 80);
    Presenter presenter(small);
    presenter.SetWindow(WindowSize{24, 80});
    TextScreen screen;
    screen.ClearScreen();
    PromptScreen(screen, false);
    presenter.Present(screen, CursorShape::Underline);
    screen.SetKeyLabels(true);
    presenter.Present(screen, CursorShape::Underline);
    EXPECT_EQ(presenter.view().top, 2);
    EXPECT_TRUE(ShowsScreen(small, screen, 2, 1));
    small.cellsWritten = 0;
    presenter.Present(screen, CursorShape::Underline);
    EXPECT_EQ(small.cellsWritten, 0);
    screen.SetKeyLabels(false);
    presenter.Present(screen, CursorShape::Underline);
    EXPECT_EQ(presenter.view().top, 2) << "the view stays while it holds the cursor";
    EXPECT_TRUE(ShowsScreen(small, screen, 2, 1));

    // A window that grows, as after a resize: all of it drawn again, the screen at its top-left.
    FakeWindow large(30, 100);
    Presenter again(large);
    again.SetWindow(WindowSize{24, 80});
    again.Present(screen, CursorShape::Underline);
    again.SetWindow(WindowSize{30, 100});
    again.Present(screen, CursorShape::Underline);
    EXPECT_TRUE(ShowsScreen(large, screen, 1, 1));
}

// At most three bells an update, on every host: the rest of a burst is not sounded, and the next update may sound
// three again. The end's last update too.
TEST(Presenter, SoundsAtMostThreeBellsAnUpdate) {
    struct Case {
        int rung;
        int sounded;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{4, 3}, Case{4081, 3}}) {
        SCOPED_TRACE(c.rung);
        FakeWindow window(25, 80);
        Presenter presenter(window);
        TextScreen screen;
        for (int update = 1; update <= 2; ++update) {
            for (int bell = 0; bell < c.rung; ++bell) screen.WriteChar(7);
            presenter.Present(screen, CursorShape::Underline);
            EXPECT_EQ(window.rings, update * c.sounded);
        }
        for (int bell = 0; bell < c.rung; ++bell) screen.WriteChar(7);
        presenter.GiveBack(screen, EndPlace::AtCursor);
        EXPECT_EQ(window.rings, 3 * c.sounded);
    }
}

// Where the end leaves the cursor, in window cells: at the screen's cursor or at the start of the line below it,
// through the view; below the window's last row the line end scrolls the window.
TEST(Presenter, EndSpotsInWindowCells) {
    struct Case {
        const char* name;
        int rows, columns;
        bool prompt;  // the velocity prompt on row 10, or a blank screen
        int cursorRow, cursorColumn;
        EndPlace place;
        EndSpot spot;
    };
    const Case cases[] = {
        {"a normal end in an entry", 25, 80, true, 10, 48, EndPlace::AtCursor, {10, 48, false, true}},
        {"a normal end with text after the cursor", 25, 80, true, 10, 20, EndPlace::AtCursor, {10, 20, false, false}},
        {"a break's fresh line", 25, 80, true, 10, 20, EndPlace::FreshLine, {11, 1, false, true}},
        {"a fresh line from row 25 scrolls", 25, 80, false, 25, 30, EndPlace::FreshLine, {25, 1, true, false}},
        {"at the start of an empty line already", 25, 80, false, 24, 1, EndPlace::FreshLine, {24, 1, false, true}},
        {"the pending-wrap column shows on the last", 25, 80, false, 12, 81, EndPlace::AtCursor, {12, 80, false, true}},
        {"a larger window: no scroll below row 25", 30, 120, false, 25, 30, EndPlace::FreshLine, {26, 1, false, true}},
        {"60x20: the view's cell", 20, 60, false, 24, 51, EndPlace::AtCursor, {20, 51, false, true}},
        {"60x20: a fresh line on its last row scrolls",
         20,
         60,
         false,
         24,
         51,
         EndPlace::FreshLine,
         {20, 1, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window(c.rows, c.columns);
        Presenter presenter(window);
        presenter.SetWindow(WindowSize{c.rows, c.columns});
        TextScreen screen;
        screen.ClearScreen();
        if (c.prompt) PromptScreen(screen, false);
        screen.PlaceCursor(c.cursorRow, c.cursorColumn);
        presenter.Present(screen, CursorShape::Underline);
        EXPECT_EQ(presenter.SpotOf(screen, c.place).row, c.spot.row);
        presenter.GiveBack(screen, c.place);
        ASSERT_TRUE(window.end);
        EXPECT_EQ(window.end->row, c.spot.row);
        EXPECT_EQ(window.end->column, c.spot.column);
        EXPECT_EQ(window.end->scrolls, c.spot.scrolls);
        EXPECT_EQ(window.end->blankAfter, c.spot.blankAfter);
    }
}

}  // namespace
}  // namespace chill
