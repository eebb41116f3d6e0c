// Tests of the console layer's text screen model: glyphs and the pending-wrap state, the control bytes, new lines
// and scrolling, clearing and the key-label row, argument checks, redirected output, and the take-over and end of
// the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen_output.h"
#include "console/text_screen.h"
#include "errors/errors.h"
#include "tests/test_support.h"

namespace chill {
namespace {

using namespace std::string_literals;
using chill::testing::StringSink;
using chill::testing::Trimmed;

// Column 81, one past the right edge: where the cursor stands after a glyph fills column 80. The
// new line is deferred until the next glyph or tab, so a row can be filled without moving down.
// MoveCursor refuses 81, which is why PreparePattern has to write its way there.
constexpr int kPending = TextScreen::pendingWrapColumn;
// The two attributes must differ. A cell that an operation rewrites with the very glyph it already
// held, such as 'E' on row 5, still shows up as 0x0E where the pattern had 0x02. The low four bits
// are the foreground, the bits above them the background.
constexpr std::uint8_t kPatternAttribute = 0x02;  // green on black: the cells present before an operation
constexpr std::uint8_t kCurrentAttribute = 0x0E;  // yellow on black: the colour in force during the operation

// Everything an operation may change, for before-and-after comparisons.
struct ScreenState {
    // Row by row from (1, 1), 80 cells to a row and 2000 in all. StateOf fills it in this order,
    // and both CellOf and the cell numbers printed by Difference depend on it.
    std::vector<Cell> cells;
    int row = 0;
    int column = 0;
    int foreground = 0;
    int background = 0;
    int border = 0;
    // Kept beside the two colours because it is not a plain copy of them: background 9 is still
    // reported as 9 while the attribute shows 1, and a foreground of 16 or more turns into the
    // blink bit.
    int attribute = 0;
    bool keyLabelsOn = false;
    bool cursorVisible = false;
    int firstLine = 0;
    int lastLine = 0;
    // A running total that includes any scrolls made during setup, so an expected value is reached
    // by adding to a snapshot, not by setting a number.
    std::uint64_t scrolls = 0;
};

// Reads through the const accessors and leaves TakeChanges alone, so a snapshot does not consume
// the recorded bells, clears and scrolls. Those are not part of the state, and the tests that care
// about them ask TakeChanges separately.
ScreenState StateOf(const TextScreen& screen) {
    ScreenState state;
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) state.cells.push_back(screen.cell(row, column));
    }
    state.row = screen.cursorRow();
    state.column = screen.cursorColumn();
    state.foreground = screen.foreground();
    state.background = screen.background();
    state.border = screen.border();
    state.attribute = screen.attribute();
    state.keyLabelsOn = screen.keyLabelsOn();
    state.cursorVisible = screen.cursorVisible();
    state.firstLine = screen.cursorFirstLine();
    state.lastLine = screen.cursorLastLine();
    state.scrolls = screen.scrollCount();
    return state;
}

// Turns 1-based screen coordinates into the vector's index: (1, 1) is 0 and (25, 80) is 24 * 80 +
// 79 = 1999. It returns a reference so that a test can edit its expected state in place. The
// column must be at most 80: column 81 would land on column 1 of the row below.
Cell& CellOf(ScreenState& state, int row, int column) {
    return state.cells[static_cast<std::size_t>((row - 1) * TextScreen::width + (column - 1))];
}

// The first difference between two states, or "" when they are equal.
std::string Difference(const ScreenState& expected, const ScreenState& actual) {
    // The stream doubles as the "already found" flag. While nothing has been written tellp() is 0;
    // after the first mismatch it is not, so later fields and the cell loop add nothing, and the
    // returned text describes one difference.
    std::ostringstream out;
    auto field = [&out](const char* name, long long want, long long got) {
        if (want != got && out.tellp() == 0) out << name << ": expected " << want << ", got " << got;
    };
    // The order decides what gets reported. When an operation goes wrong in several ways, the
    // cursor and the settings are named before any cell, and a wrong scroll count before the many
    // cells that a scroll displaces.
    field("cursor row", expected.row, actual.row);
    field("cursor column", expected.column, actual.column);
    field("foreground", expected.foreground, actual.foreground);
    field("background", expected.background, actual.background);
    field("border", expected.border, actual.border);
    field("attribute", expected.attribute, actual.attribute);
    field("key labels on", expected.keyLabelsOn, actual.keyLabelsOn);
    field("cursor visible", expected.cursorVisible, actual.cursorVisible);
    field("first scan line", expected.firstLine, actual.firstLine);
    field("last scan line", expected.lastLine, actual.lastLine);
    field("scroll count", static_cast<long long>(expected.scrolls), static_cast<long long>(actual.scrolls));
    // The index is turned back into coordinates for the message: cell 805 is row 805 / 80 + 1 =
    // 11, column 805 % 80 + 1 = 6. The loop is bounded by the expected cells and indexes the
    // actual ones, so both states must hold the same number, as any two made by StateOf do.
    for (std::size_t i = 0; i < expected.cells.size() && out.tellp() == 0; ++i) {
        const Cell want = expected.cells[i];
        const Cell got = actual.cells[i];
        // The message gives the glyph both as a character and as a number, since control bytes
        // such as 8 or 27 can be stored as glyphs and would be unreadable, or disturb the log, as
        // characters alone.
        if (want != got) {
            out << "cell (" << i / TextScreen::width + 1 << ", " << i % TextScreen::width + 1 << "): expected '"
                << static_cast<char>(want.glyph) << "' (" << int{want.glyph} << ") attribute " << int{want.attribute}
                << ", got '" << static_cast<char>(got.glyph) << "' (" << int{got.glyph} << ") attribute "
                << int{got.attribute};
        }
    }
    return out.str();
}

// The glyph that the pattern puts in every cell of a row: 'A' on row 1 to 'Y' on row 25.
std::uint8_t PatternGlyph(int row) { return static_cast<std::uint8_t>('A' + row - 1); }

// Fills all 25 rows with their pattern glyph in kPatternAttribute, then places the cursor (column 81 is reached by
// writing the row's own glyph in column 80, so the cells stay the pattern) and sets the current colour.
void PreparePattern(TextScreen& screen, int row, int column) {
    // Splits the attribute into SetColour's arguments: 0x02 gives foreground 2 and background 0.
    // This holds for attributes without the blink bit, because a blinking colour is asked for with
    // a foreground of 16 to 31.
    screen.SetColour(kPatternAttribute & 0x0F, kPatternAttribute >> 4);
    screen.ClearScreen();
    for (int r = 1; r <= TextScreen::height; ++r) {
        // The explicit move is needed for row 25. After 80 glyphs on row 24 the cursor is in
        // pending wrap, and one more glyph would scroll the window instead of going down. It also
        // means that key labels must be off when this function runs, since row 25 is refused while
        // they are on.
        screen.MoveCursor(r, 1);
        for (int c = 1; c <= TextScreen::width; ++c) screen.WriteChar(PatternGlyph(r));
    }
    // The pending state is reached by repeating the row's last glyph. That has to happen before
    // the colour changes below, or the cell in column 80 would become 0x0E and no longer match the
    // pattern.
    if (column == kPending) {
        screen.MoveCursor(row, TextScreen::width);
        screen.WriteChar(PatternGlyph(row));
    } else {
        screen.MoveCursor(row, column);
    }
    screen.SetColour(14, 0);
    // Throws away what the setup recorded, including its own clear, so that the next TakeChanges
    // reports what happened after this point.
    screen.TakeChanges();
}

// Gives the code of a RunTimeError, or nullopt when the action finishes normally. An exception of
// another type is not caught here and fails the test by itself. The optional lets a test compare
// "raised this code" and "raised nothing" with a plain EXPECT_EQ.
std::optional<ErrorCode> RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunTimeError& error) {
        return error.code;
    }
    return std::nullopt;
}

// Text written in the current colour, in the row numbering after the operation's scrolls.
struct Run {
    // A run has to fit on its row, so text that wraps is given as two runs: 81 glyphs from (3, 1)
    // are {3, 1, 80 of them} and {4, 1, the last}. The bytes of the text are stored as glyph
    // numbers, with no control meaning.
    int row;
    int column;
    std::string text;
};

// One operation on the pattern and its full outcome. Whatever a case leaves out is expected to
// stay as it was. The end position is the exception: left out it would be 0, which matches no
// cursor position, so each case has to give it even when the cursor does not move.
struct WriteCase {
    std::string name;
    int row;  // where the cursor starts; column 81 is the pending-wrap state
    int column;
    std::string bytes = {};
    int endRow;
    int endColumn;
    std::vector<Run> written = {};
    int scrolls = 0;
    // Bells leave no trace in ScreenState, so they are counted through TakeChanges.
    int bells = 0;
};

// Runs each case on the pattern and compares the whole screen with the pattern scrolled `scrolls` times (rows 1
// to 24 only, row 24 refilled with blanks in the current colour) and overwritten with the runs.
void CheckWriteCases(const std::vector<WriteCase>& cases,
                     const std::function<void(TextScreen&, const WriteCase&)>& act) {
    for (const WriteCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, c.row, c.column);
        // The expectation starts from a snapshot of the prepared screen and is then edited.
        // Settings that a case does not mention, such as the border or the scan lines, are thereby
        // required to survive the operation.
        ScreenState expected = StateOf(screen);
        // A plain model of the window scroll. Rows are copied upwards from the top, so each source
        // row is read before it is overwritten, and the last copy is row 24 to row 23. Row 25
        // takes no part. After two scrolls the 'X' of row 24 stands on row 22, rows 23 and 24 are
        // blank, and row 25 still shows 'Y'.
        for (int i = 0; i < c.scrolls; ++i) {
            for (int row = TextScreen::windowTop; row < TextScreen::windowBottom; ++row) {
                for (int column = 1; column <= TextScreen::width; ++column) {
                    CellOf(expected, row, column) = CellOf(expected, row + 1, column);
                }
            }
            for (int column = 1; column <= TextScreen::width; ++column) {
                CellOf(expected, TextScreen::windowBottom, column) = Cell{' ', kCurrentAttribute};
            }
        }
        // Applied after the scrolls because the runs are given in the final row numbering. A glyph
        // written in pending wrap on row 24 scrolls first and then lands at (24, 1); in the
        // opposite order the model would carry it up to row 23.
        for (const Run& run : c.written) {
            for (std::size_t i = 0; i < run.text.size(); ++i) {
                CellOf(expected, run.row, run.column + static_cast<int>(i)) =
                    Cell{static_cast<std::uint8_t>(run.text[i]), kCurrentAttribute};
            }
        }
        expected.row = c.endRow;
        expected.column = c.endColumn;
        expected.scrolls += static_cast<std::uint64_t>(c.scrolls);

        act(screen, c);

        EXPECT_EQ(Difference(expected, StateOf(screen)), "") << c.name;
        // Comes after the comparison, and takes the changes made since PreparePattern emptied
        // them, so the count belongs to this case's operation alone.
        EXPECT_EQ(screen.TakeChanges().bells, c.bells) << c.name;
    }
}

void WriteBytes(TextScreen& screen, const WriteCase& c) {
    // The cast keeps bytes above 127 intact where char is signed: 0xFF has to arrive as glyph 255,
    // not as -1. Feeding single bytes also keeps WriteText out of these cases; a separate test
    // ties the two together.
    for (char byte : c.bytes) screen.WriteChar(static_cast<std::uint8_t>(byte));
}

// Most control bytes are tried in mid-window, at an edge and in pending wrap, because the rules
// change there. Byte 28 goes from column 80 to column 1 of the next row, but on rows 24 and 25 it
// stays put; byte 29 leaves pending wrap for column 80; byte 30 keeps even column 81. Rows 24 and
// 25 are covered separately, since a new line from either one scrolls rows 1 to 24 and ends on row
// 24.
TEST(TextScreenWriteChar, GlyphsControlBytesWrapAndScroll) {
    // Exactly one row of glyphs. From column 1 it ends in column 81 on the same row, so a line end
    // after it moves down once, from row 3 to row 4, and leaves no blank line between.
    const std::string eighty(80, 'a');
    // A full tab stop. A tab writes real blanks in the current colour up to the next multiple of
    // 8: from column 3 it writes 6 and ends in column 9, from column 73 it writes 8 and ends in
    // pending wrap.
    const std::string blanks8(8, ' ');
    const std::vector<WriteCase> cases = {
        // Printable glyphs, the pending-wrap state and the new line it defers.
        {.name = "glyph mid-row",
         .row = 5,
         .column = 10,
         .bytes = "A",
         .endRow = 5,
         .endColumn = 11,
         .written = {{5, 10, "A"}}},
        {.name = "glyph in column 80 enters pending wrap",
         .row = 5,
         .column = 80,
         .bytes = "A",
         .endRow = 5,
         .endColumn = kPending,
         .written = {{5, 80, "A"}}},
        {.name = "80 glyphs from column 1 stay on the row",
         .row = 3,
         .column = 1,
         .bytes = eighty,
         .endRow = 3,
         .endColumn = kPending,
         .written = {{3, 1, eighty}}},
        {.name = "80 glyphs then a line end move down once",
         .row = 3,
         .column = 1,
         .bytes = eighty + "\r",
         .endRow = 4,
         .endColumn = 1,
         .written = {{3, 1, eighty}}},
        {.name = "80 glyphs then a glyph lands in column 1 of the next row",
         .row = 3,
         .column = 1,
         .bytes = eighty + "b",
         .endRow = 4,
         .endColumn = 2,
         .written = {{3, 1, eighty}, {4, 1, "b"}}},
        {.name = "80 glyphs, a line end and a glyph: no blank line",
         .row = 3,
         .column = 1,
         .bytes = eighty + "\rb",
         .endRow = 4,
         .endColumn = 2,
         .written = {{3, 1, eighty}, {4, 1, "b"}}},
        {.name = "glyph in column 80 of row 24 does not scroll",
         .row = 24,
         .column = 80,
         .bytes = "A",
         .endRow = 24,
         .endColumn = kPending,
         .written = {{24, 80, "A"}}},
        {.name = "glyph in pending wrap on row 24 scrolls",
         .row = 24,
         .column = kPending,
         .bytes = "A",
         .endRow = 24,
         .endColumn = 2,
         .written = {{24, 1, "A"}},
         .scrolls = 1},
        {.name = "glyph in column 80 of row 25",
         .row = 25,
         .column = 80,
         .bytes = "A",
         .endRow = 25,
         .endColumn = kPending,
         .written = {{25, 80, "A"}}},
        {.name = "glyph in pending wrap on row 25 scrolls to row 24",
         .row = 25,
         .column = kPending,
         .bytes = "A",
         .endRow = 24,
         .endColumn = 2,
         .written = {{24, 1, "A"}},
         .scrolls = 1},
        // Bytes that are glyphs although they are below 32 or 127 and above.
        {.name = "byte 8 is a glyph",
         .row = 5,
         .column = 10,
         .bytes = "\b",
         .endRow = 5,
         .endColumn = 11,
         .written = {{5, 10, "\b"}}},
        {.name = "bytes 0 to 6, 14 to 27, 127 and 255 are glyphs",
         .row = 5,
         .column = 1,
         .bytes = "\0\x01\x06\x0e\x1b\x7f\xff"s,
         .endRow = 5,
         .endColumn = 8,
         .written = {{5, 1, "\0\x01\x06\x0e\x1b\x7f\xff"s}}},
        // 7: the bell.
        {.name = "bell", .row = 5, .column = 10, .bytes = "\a", .endRow = 5, .endColumn = 10, .bells = 1},
        {.name = "bell in pending wrap",
         .row = 24,
         .column = kPending,
         .bytes = "\a\a",
         .endRow = 24,
         .endColumn = kPending,
         .bells = 2},
        // 9: blanks up to a multiple of 8.
        {.name = "tab in column 1",
         .row = 5,
         .column = 1,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = 9,
         .written = {{5, 1, blanks8}}},
        {.name = "tab in column 3",
         .row = 5,
         .column = 3,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = 9,
         .written = {{5, 3, std::string(6, ' ')}}},
        {.name = "tab in column 8 writes one blank",
         .row = 5,
         .column = 8,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = 9,
         .written = {{5, 8, " "}}},
        {.name = "tab in column 9",
         .row = 5,
         .column = 9,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = 17,
         .written = {{5, 9, blanks8}}},
        {.name = "tab in column 73 enters pending wrap",
         .row = 5,
         .column = 73,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = kPending,
         .written = {{5, 73, blanks8}}},
        {.name = "tab in column 80 writes one blank",
         .row = 5,
         .column = 80,
         .bytes = "\t",
         .endRow = 5,
         .endColumn = kPending,
         .written = {{5, 80, " "}}},
        {.name = "tab in pending wrap starts the next row",
         .row = 5,
         .column = kPending,
         .bytes = "\t",
         .endRow = 6,
         .endColumn = 9,
         .written = {{6, 1, blanks8}}},
        {.name = "tab in pending wrap on row 24 scrolls",
         .row = 24,
         .column = kPending,
         .bytes = "\t",
         .endRow = 24,
         .endColumn = 9,
         .written = {{24, 1, blanks8}},
         .scrolls = 1},
        {.name = "tab on row 25",
         .row = 25,
         .column = 75,
         .bytes = "\t",
         .endRow = 25,
         .endColumn = kPending,
         .written = {{25, 75, std::string(6, ' ')}}},
        // 10 and 13: a new line.
        {.name = "10 mid-window", .row = 5, .column = 40, .bytes = "\n", .endRow = 6, .endColumn = 1},
        {.name = "13 mid-window", .row = 5, .column = 40, .bytes = "\r", .endRow = 6, .endColumn = 1},
        {.name = "13 in pending wrap", .row = 5, .column = kPending, .bytes = "\r", .endRow = 6, .endColumn = 1},
        {.name = "10 on row 24 scrolls",
         .row = 24,
         .column = 40,
         .bytes = "\n",
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
        {.name = "13 on row 25 scrolls to row 24",
         .row = 25,
         .column = 40,
         .bytes = "\r",
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
        {.name = "two line ends on row 24 scroll twice",
         .row = 24,
         .column = 1,
         .bytes = "\r\n",
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 2},
        // 11: home.
        {.name = "11 mid-window", .row = 10, .column = 40, .bytes = "\v", .endRow = 1, .endColumn = 1},
        {.name = "11 in pending wrap", .row = 24, .column = kPending, .bytes = "\v", .endRow = 1, .endColumn = 1},
        {.name = "11 on row 25", .row = 25, .column = 5, .bytes = "\v", .endRow = 1, .endColumn = 1},
        // 28: right.
        {.name = "28 mid-row", .row = 5, .column = 10, .bytes = "\x1c", .endRow = 5, .endColumn = 11},
        {.name = "28 in column 79", .row = 5, .column = 79, .bytes = "\x1c", .endRow = 5, .endColumn = 80},
        {.name = "28 in column 80 goes to the next row",
         .row = 5,
         .column = 80,
         .bytes = "\x1c",
         .endRow = 6,
         .endColumn = 1},
        {.name = "28 in pending wrap goes to the next row",
         .row = 5,
         .column = kPending,
         .bytes = "\x1c",
         .endRow = 6,
         .endColumn = 1},
        {.name = "28 in column 80 of row 24 stays",
         .row = 24,
         .column = 80,
         .bytes = "\x1c",
         .endRow = 24,
         .endColumn = 80},
        {.name = "28 in pending wrap on row 24 stays",
         .row = 24,
         .column = kPending,
         .bytes = "\x1c",
         .endRow = 24,
         .endColumn = kPending},
        {.name = "28 on row 25 mid-row", .row = 25, .column = 10, .bytes = "\x1c", .endRow = 25, .endColumn = 11},
        {.name = "28 in column 80 of row 25 stays",
         .row = 25,
         .column = 80,
         .bytes = "\x1c",
         .endRow = 25,
         .endColumn = 80},
        // 29: left.
        {.name = "29 mid-row", .row = 5, .column = 10, .bytes = "\x1d", .endRow = 5, .endColumn = 9},
        {.name = "29 in column 1 goes to column 80 of the row above",
         .row = 5,
         .column = 1,
         .bytes = "\x1d",
         .endRow = 4,
         .endColumn = 80},
        {.name = "29 in column 1 of row 24", .row = 24, .column = 1, .bytes = "\x1d", .endRow = 23, .endColumn = 80},
        {.name = "29 in column 1 of row 1 stays", .row = 1, .column = 1, .bytes = "\x1d", .endRow = 1, .endColumn = 1},
        {.name = "29 in column 1 of row 25 stays",
         .row = 25,
         .column = 1,
         .bytes = "\x1d",
         .endRow = 25,
         .endColumn = 1},
        {.name = "29 in pending wrap", .row = 5, .column = kPending, .bytes = "\x1d", .endRow = 5, .endColumn = 80},
        // 30: up.
        {.name = "30 mid-window", .row = 5, .column = 10, .bytes = "\x1e", .endRow = 4, .endColumn = 10},
        {.name = "30 on row 1 does nothing", .row = 1, .column = 10, .bytes = "\x1e", .endRow = 1, .endColumn = 10},
        {.name = "30 on row 25 does nothing", .row = 25, .column = 10, .bytes = "\x1e", .endRow = 25, .endColumn = 10},
        {.name = "30 in pending wrap keeps the column",
         .row = 5,
         .column = kPending,
         .bytes = "\x1e",
         .endRow = 4,
         .endColumn = kPending},
        // 31: down.
        {.name = "31 mid-window", .row = 5, .column = 10, .bytes = "\x1f", .endRow = 6, .endColumn = 10},
        {.name = "31 on row 23", .row = 23, .column = 10, .bytes = "\x1f", .endRow = 24, .endColumn = 10},
        {.name = "31 on row 24 does nothing", .row = 24, .column = 10, .bytes = "\x1f", .endRow = 24, .endColumn = 10},
        {.name = "31 on row 25 does nothing", .row = 25, .column = 10, .bytes = "\x1f", .endRow = 25, .endColumn = 10},
    };
    CheckWriteCases(cases, WriteBytes);
}

TEST(TextScreenWriteChar, WriteTextEqualsWritingByteByByte) {
    // From (23, 70) this passes through the awkward states. "Hello, " ends in column 77, the tab's
    // 4 blanks reach pending wrap, and "world" wraps to row 24. The line end scrolls; of the 90
    // z's, 80 fill the row and the next one scrolls again, leaving the cursor in column 11. Left
    // and up then put the '!' at (23, 10), over one of the z's.
    const std::string text = "Hello, \tworld\r" + std::string(90, 'z') + "\x1d\x1e!";
    TextScreen one;
    TextScreen other;
    PreparePattern(one, 23, 70);
    PreparePattern(other, 23, 70);
    one.WriteText(text);
    for (char byte : text) other.WriteChar(static_cast<std::uint8_t>(byte));
    // The byte-by-byte screen counts as the expected one, because the tests above pin down
    // WriteChar. Comparing whole states also covers the scroll count, which is 2 on both sides.
    EXPECT_EQ(Difference(StateOf(other), StateOf(one)), "");
}

// NewLine is called directly here, without a control byte. The pending-wrap cases matter most: the
// deferred new line and the requested one are the same move, so (12, 81) goes to row 13 and not
// 14, and row 24 scrolls once.
TEST(TextScreenNewLine, MovesToColumnOneAndScrollsAtTheBottom) {
    const std::vector<WriteCase> cases = {
        {.name = "row 1", .row = 1, .column = 1, .endRow = 2, .endColumn = 1},
        {.name = "mid-row", .row = 12, .column = 45, .endRow = 13, .endColumn = 1},
        {.name = "pending wrap", .row = 12, .column = kPending, .endRow = 13, .endColumn = 1},
        {.name = "row 23", .row = 23, .column = 80, .endRow = 24, .endColumn = 1},
        {.name = "row 24 scrolls, row 25 untouched",
         .row = 24,
         .column = 30,
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
        {.name = "row 24 in pending wrap scrolls once",
         .row = 24,
         .column = kPending,
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
        {.name = "row 25 scrolls the window and goes to row 24",
         .row = 25,
         .column = 30,
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
    };
    // The cases leave their bytes empty, and the action ignores the case it is handed.
    CheckWriteCases(cases, [](TextScreen& screen, const WriteCase&) { screen.NewLine(); });
}

// The key-label row with no key definitions: "1" and 7 blanks, ..., "9" and 7 blanks, "10" and 6 blanks.
std::string KeyLabelRow() {
    std::string row;
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        // Pads each number to 8 characters whatever its length. Ten fields make exactly 80, so the
        // result can be compared with the untrimmed row 25.
        row += number + std::string(8 - number.size(), ' ');
    }
    return row;
}

TEST(TextScreenClearScreen, BlanksEverythingInTheCurrentColoursAndHomesTheCursor) {
    struct ClearCase {
        std::string name;
        bool keyLabels;
        int foreground;
        int background;
        int row;
        int column;
        bool byByte12;  // WriteChar(12) instead of ClearScreen
        // The attribute that the two colours should produce. Foreground 20 is 16 + 4, so blink
        // (0x80) and colour 4; background 3 adds 0x30, giving 0xB4. Of background 9 just the low
        // three bits count, leaving 1, so with foreground 15 the result is 0x1F.
        int attribute;
    };
    const std::vector<ClearCase> cases = {
        {.name = "bright white looks black",
         .keyLabels = false,
         .foreground = 15,
         .background = 0,
         .row = 10,
         .column = 10,
         .byByte12 = false,
         .attribute = 0x0F},
        {.name = "key labels on",
         .keyLabels = true,
         .foreground = 14,
         .background = 0,
         .row = 24,
         .column = kPending,
         .byByte12 = false,
         .attribute = 0x0E},
        {.name = "byte 12 with key labels off",
         .keyLabels = false,
         .foreground = 7,
         .background = 0,
         .row = 25,
         .column = 40,
         .byByte12 = true,
         .attribute = 0x07},
        {.name = "byte 12 with key labels on",
         .keyLabels = true,
         .foreground = 10,
         .background = 0,
         .row = 3,
         .column = 3,
         .byByte12 = true,
         .attribute = 0x0A},
        {.name = "background bit 3 does not reach the attribute",
         .keyLabels = false,
         .foreground = 15,
         .background = 9,
         .row = 1,
         .column = 1,
         .byByte12 = false,
         .attribute = 0x1F},
        {.name = "blinking foreground",
         .keyLabels = true,
         .foreground = 20,
         .background = 3,
         .row = 12,
         .column = 80,
         .byByte12 = false,
         .attribute = 0xB4},
    };
    for (const ClearCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, c.row, c.column);
        // Must follow PreparePattern, which moves the cursor to row 25 while filling the screen;
        // with the labels on that move would raise an error.
        screen.SetKeyLabels(c.keyLabels);
        screen.SetColour(c.foreground, c.background);
        const std::uint64_t scrollsBefore = screen.scrollCount();
        // The labels and colours were set after PreparePattern emptied the record, so it is
        // emptied once more. The `cleared` flag checked below can then come only from the clear
        // under test.
        screen.TakeChanges();
        if (c.byByte12) {
            screen.WriteChar(12);
        } else {
            screen.ClearScreen();
        }
        for (int row = 1; row <= TextScreen::windowBottom; ++row) {
            EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << c.name << ", row " << row;
            EXPECT_EQ(chill::testing::RunAttribute(screen, row, 1, 80), c.attribute) << c.name << ", row " << row;
        }
        // Row 25 is part of the clear even though it lies outside the scrolling window. It ends up
        // blank or with its labels redrawn, in the new colours either way.
        EXPECT_EQ(screen.rowText(25), c.keyLabels ? KeyLabelRow() : std::string(80, ' ')) << c.name;
        EXPECT_EQ(chill::testing::RunAttribute(screen, 25, 1, 80), c.attribute) << c.name;
        EXPECT_EQ(screen.cursorRow(), 1) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 1) << c.name;
        // The clear must not alter the settings it reads. The background of 9 is the telling case:
        // it has to remain 9 although the cells show 1.
        EXPECT_EQ(screen.foreground(), c.foreground) << c.name;
        EXPECT_EQ(screen.background(), c.background) << c.name;
        EXPECT_EQ(screen.attribute(), c.attribute) << c.name;
        EXPECT_EQ(screen.keyLabelsOn(), c.keyLabels) << c.name;
        EXPECT_EQ(screen.scrollCount(), scrollsBefore) << c.name;
        const ScreenChanges changes = screen.TakeChanges();
        EXPECT_TRUE(changes.cleared) << c.name;
        EXPECT_EQ(changes.clearAttribute, c.attribute) << c.name;
    }
}

// A second clear in the same colours still blanks whatever changed a cell since the first.
TEST(TextScreenClearScreen, AgainAfterAnyChangeOfACell) {
    // The first clear leaves the screen blank in known colours, and one change follows. A clear
    // that skipped its work on an already blank screen would have to notice each of these changes,
    // whichever path made it.
    struct Case {
        const char* name;
        void (*change)(TextScreen&);
    };
    const Case cases[] = {
        {"a glyph", [](TextScreen& s) { s.WriteChar('x'); }},
        {"a glyph of the editor", [](TextScreen& s) { s.ShowGlyph('x'); }},
        {"plain output", [](TextScreen& s) { s.PlainChar('x'); }},
        {"a scroll of the whole display",
         [](TextScreen& s) {
             // Plain output on row 25 is the way to scroll all 25 rows, where a new line through
             // WriteChar scrolls rows 1 to 24. The move to row 25 works because key labels are
             // off.
             s.MoveCursor(25, 1);
             s.PlainChar('\n');
         }},
        {"key labels on and off",
         [](TextScreen& s) {
             // The pair ends with the labels off, as at the start, so the setting itself gives no
             // hint that row 25 was touched in between.
             s.SetKeyLabels(true);
             s.SetKeyLabels(false);
         }},
        {"a blank row in other colours",
         [](TextScreen& s) {
             // Scrolling brings in a row of blanks in attribute 0x4C, from foreground 12 and
             // background 4. Every glyph is still a blank, so only the attribute check can see it.
             // The colours go back to 15 and 0 so that the second clear uses the same ones as the
             // first.
             s.SetColour(12, 4);
             s.NewLine();
             s.ScrollWindow();
             s.SetColour(15, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen;
        screen.SetColour(15);
        screen.ClearScreen();
        c.change(screen);
        screen.ClearScreen();
        for (int row = 1; row <= TextScreen::height; ++row) {
            EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << "row " << row;
            // RunAttribute gives -1 for a row of mixed attributes, so one leftover cell is enough
            // to fail the comparison.
            EXPECT_EQ(chill::testing::RunAttribute(screen, row, 1, 80), 0x0F) << "row " << row;
        }
    }
}

TEST(TextScreenClearScreen, KeyLabelNumbersStartEveryEighthColumn) {
    TextScreen screen;
    screen.SetKeyLabels(true);
    screen.ClearScreen();
    for (int key = 1; key <= 10; ++key) {
        // Key 1 starts in column 1, key 2 in column 9 and key 10 in column 73. The two characters
        // read there are the digit and a blank, or "10", so a label shifted by one column is
        // caught.
        const int column = 1 + 8 * (key - 1);
        EXPECT_EQ(screen.rowText(25).substr(static_cast<std::size_t>(column - 1), 2),
                  key < 10 ? std::to_string(key) + " " : "10")
            << "key " << key;
    }
}

using Action = std::function<void(TextScreen&)>;

struct RefusedCase {
    std::string name;
    // Needed because row 25 is a valid row only while the labels are off. The same MoveCursor(25,
    // 1) is refused in this table and accepted in the next test.
    bool keyLabels;
    Action act;
};

TEST(TextScreenArguments, RefusedArgumentsRaiseError5AndChangeNothing) {
    using std::nullopt;
    // Many cases put a valid argument before the bad one: SetColour(14, 16) or MoveCursor(3, 81).
    // They demand that all arguments are checked before any is stored, so the foreground must not
    // become 14 nor the cursor go to row 3.
    const std::vector<RefusedCase> cases = {
        // MoveCursor: rows, columns, the cursor switch and the scan lines.
        {"row 0", false, [](TextScreen& s) { s.MoveCursor(0, 1); }},
        {"row 26", false, [](TextScreen& s) { s.MoveCursor(26, 1); }},
        {"row 25 with key labels on", true, [](TextScreen& s) { s.MoveCursor(25, 1); }},
        {"row 25 alone with key labels on", true, [](TextScreen& s) { s.MoveCursor(25, nullopt); }},
        {"row 256", false, [](TextScreen& s) { s.MoveCursor(256, 1); }},
        {"row -1", false, [](TextScreen& s) { s.MoveCursor(-1, 1); }},
        {"column 0", false, [](TextScreen& s) { s.MoveCursor(3, 0); }},
        {"column 81 with a valid row", false, [](TextScreen& s) { s.MoveCursor(3, 81); }},
        {"column 81 alone", false, [](TextScreen& s) { s.MoveCursor(nullopt, 81); }},
        {"column 256", false, [](TextScreen& s) { s.MoveCursor(nullopt, 256); }},
        {"row 26 with the column omitted", false, [](TextScreen& s) { s.MoveCursor(26, nullopt); }},
        {"cursor switch 2", false, [](TextScreen& s) { s.MoveCursor(3, 3, 2); }},
        {"cursor switch 256", false, [](TextScreen& s) { s.MoveCursor(nullopt, nullopt, 256); }},
        {"first scan line 32", false, [](TextScreen& s) { s.MoveCursor(3, 3, 1, 32, 7); }},
        {"last scan line 32", false, [](TextScreen& s) { s.MoveCursor(3, 3, 1, 0, 32); }},
        {"last scan line without a first", false, [](TextScreen& s) { s.MoveCursor(3, 3, 1, nullopt, 7); }},
        {"scan line 256", false, [](TextScreen& s) { s.MoveCursor(nullopt, nullopt, nullopt, 256); }},
        // SetColour.
        {"no colour at all", false, [](TextScreen& s) { s.SetColour(nullopt, nullopt, nullopt); }},
        {"foreground 32", false, [](TextScreen& s) { s.SetColour(32); }},
        {"foreground -1", false, [](TextScreen& s) { s.SetColour(-1); }},
        {"foreground 256", false, [](TextScreen& s) { s.SetColour(256); }},
        {"background 16 after a valid foreground", false, [](TextScreen& s) { s.SetColour(14, 16); }},
        {"border 16 after valid colours", false, [](TextScreen& s) { s.SetColour(14, 1, 16); }},
        {"border 256 alone", false, [](TextScreen& s) { s.SetColour(nullopt, nullopt, 256); }},
        // SelectScreenMode.
        {"no mode", false, [](TextScreen& s) { s.SelectScreenMode(nullopt); }},
        {"mode 1", false, [](TextScreen& s) { s.SelectScreenMode(1); }},
        {"mode 2", false, [](TextScreen& s) { s.SelectScreenMode(2); }},
        {"mode 256", false, [](TextScreen& s) { s.SelectScreenMode(256); }},
        {"mode -1", false, [](TextScreen& s) { s.SelectScreenMode(-1); }},
        {"colour switch 256", false, [](TextScreen& s) { s.SelectScreenMode(0, 256); }},
        {"active page beyond the display's one page", false, [](TextScreen& s) { s.SelectScreenMode(0, 0, 1); }},
        {"visual page beyond the display's one page", false, [](TextScreen& s) { s.SelectScreenMode(0, 0, 0, 1); }},
        {"page 256", false, [](TextScreen& s) { s.SelectScreenMode(0, nullopt, 256); }},
    };
    for (const RefusedCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, 7, 33);
        // These settings, and the scan lines below, differ from the values that the cases pass. A
        // half-applied call therefore shows: after SetColour(14, 16) the foreground has to be 12
        // still.
        screen.SetColour(12, 1, 3);
        screen.MoveCursor(nullopt, nullopt, 1, 2, 5);
        screen.SetKeyLabels(c.keyLabels);
        screen.TakeChanges();
        const ScreenState before = StateOf(screen);
        EXPECT_EQ(RaisedBy([&] { c.act(screen); }), std::optional<ErrorCode>(kIllegalFunctionCall)) << c.name;
        EXPECT_EQ(Difference(before, StateOf(screen)), "") << c.name;
        // Even if the cells end up looking the same, a refused call must not have recorded a clear
        // or a scroll, since those would reach whoever takes the changes next.
        const ScreenChanges changes = screen.TakeChanges();
        EXPECT_FALSE(changes.cleared) << c.name;
        EXPECT_TRUE(changes.scrolls.empty()) << c.name;
    }
}

TEST(TextScreenArguments, AcceptedArgumentsChangeOnlyTheirSettings) {
    using std::nullopt;
    struct AcceptedCase {
        std::string name;
        bool keyLabels;
        Action act;
        // An empty optional means "as it was before the call", so a case names just what should
        // change. Moving with every argument omitted is accepted and changes nothing, whereas
        // SetColour with no colour at all is among the refusals above.
        std::optional<int> row = {};
        std::optional<int> column = {};
        std::optional<int> foreground = {};
        std::optional<int> background = {};
        std::optional<int> border = {};
        // Given apart from the colours because it combines both. Background 4 alone joins the
        // foreground 7 of the setup to make 0x47, foreground 31 is blink plus 15 and makes 0x8F,
        // and background 15 loses its top bit and makes 0x70.
        std::optional<int> attribute = {};
        std::optional<bool> visible = {};
        std::optional<int> firstLine = {};
        std::optional<int> lastLine = {};
    };
    // The setup leaves the cursor at (7, 33) in foreground 7, background 0, border 0, cursor hidden, lines 6 and 7.
    const std::vector<AcceptedCase> cases = {
        {.name = "row 25 with key labels off",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(25, 1); },
         .row = 25,
         .column = 1},
        {.name = "row 24, column 80",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(24, 80); },
         .row = 24,
         .column = 80},
        {.name = "row 24, column 80 with key labels on",
         .keyLabels = true,
         .act = [](TextScreen& s) { s.MoveCursor(24, 80); },
         .row = 24,
         .column = 80},
        {.name = "row 1, column 1",
         .keyLabels = true,
         .act = [](TextScreen& s) { s.MoveCursor(1, 1); },
         .row = 1,
         .column = 1},
        {.name = "row omitted",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(nullopt, 10); },
         .column = 10},
        {.name = "column omitted",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(12, nullopt); },
         .row = 12},
        {.name = "everything omitted",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(nullopt, nullopt); }},
        {.name = "cursor shown with scan lines 0 to 31",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(nullopt, nullopt, 1, 0, 31); },
         .visible = true,
         .firstLine = 0,
         .lastLine = 31},
        {.name = "first scan line alone",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.MoveCursor(nullopt, nullopt, nullopt, 3); },
         .firstLine = 3},
        {.name = "foreground 14",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(14); },
         .foreground = 14,
         .attribute = 0x0E},
        {.name = "foreground 31 blinks",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(31); },
         .foreground = 31,
         .attribute = 0x8F},
        {.name = "foreground 16",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(16); },
         .foreground = 16,
         .attribute = 0x80},
        {.name = "background alone",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(nullopt, 4); },
         .background = 4,
         .attribute = 0x47},
        {.name = "background 15 shows as 7",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(0, 15); },
         .foreground = 0,
         .background = 15,
         .attribute = 0x70},
        {.name = "border alone keeps the attribute",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SetColour(nullopt, nullopt, 15); },
         .border = 15},
        {.name = "mode 0", .keyLabels = true, .act = [](TextScreen& s) { s.SelectScreenMode(0); }},
        {.name = "mode 0 with switch and pages",
         .keyLabels = false,
         .act = [](TextScreen& s) { s.SelectScreenMode(0, 1, 0, 0); }},
    };
    for (const AcceptedCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, 7, 33);
        // Replaces the yellow left by PreparePattern, so that the attributes expected in the table
        // start from foreground 7 on background 0.
        screen.SetColour(7);
        screen.SetKeyLabels(c.keyLabels);
        // Taken after the labels are set, since switching them on draws on row 25 and that must
        // not count as an effect of the call.
        ScreenState expected = StateOf(screen);
        expected.row = c.row.value_or(expected.row);
        expected.column = c.column.value_or(expected.column);
        expected.foreground = c.foreground.value_or(expected.foreground);
        expected.background = c.background.value_or(expected.background);
        expected.border = c.border.value_or(expected.border);
        expected.attribute = c.attribute.value_or(expected.attribute);
        expected.cursorVisible = c.visible.value_or(expected.cursorVisible);
        expected.firstLine = c.firstLine.value_or(expected.firstLine);
        expected.lastLine = c.lastLine.value_or(expected.lastLine);
        EXPECT_EQ(RaisedBy([&] { c.act(screen); }), std::nullopt) << c.name;
        EXPECT_EQ(Difference(expected, StateOf(screen)), "") << c.name;
    }
}

TEST(TextScreenArguments, ModeZeroRightAfterStartChangesNothing) {
    TextScreen screen;
    // Starts on row 10 on purpose. From row 25 the first screen operation, this one included,
    // would also make the pending scroll, and the state would differ.
    screen.StartScreen(10, 20);
    const ScreenState before = StateOf(screen);
    screen.SelectScreenMode(0);
    EXPECT_EQ(Difference(before, StateOf(screen)), "");
    EXPECT_FALSE(screen.TakeChanges().cleared);
}

TEST(TextScreenRedirectedOutput, WritesBytesAndKeepsItsOwnColumn) {
    struct RedirectCase {
        std::string name;
        std::string bytes;
        std::string output;
        // Counts from 1, so "Hello" leaves 6. It has no right edge: 100 glyphs give 101, and a tab
        // after 85 goes from column 86 to 89. A line end, byte 11 or byte 12 sets it back to 1,
        // byte 0 is not counted, and other control bytes count as one column, the bell and byte 8
        // among them.
        int column;  // the output's column count afterwards
    };
    const std::vector<RedirectCase> cases = {
        {"printable text", "Hello", "Hello", 6},
        {"13 becomes CR LF", "AB\rC", "AB\r\nC", 2},
        {"10 becomes CR LF", "A\nBC", "A\r\nBC", 3},
        {"byte 0 is dropped and not counted", "A\0B"s, "AB", 3},
        {"bell written unchanged", "\a", "\a", 2},
        {"byte 8 written unchanged", "ab\b", "ab\b", 4},
        {"11 and 12 unchanged, column back to 1", "ab\vcd\f", "ab\vcd\f", 1},
        {"28 to 31 unchanged", "\x1c\x1d\x1e\x1f", "\x1c\x1d\x1e\x1f", 5},
        {"tab in column 1", "\t", "\t", 9},
        {"tab in column 8", "1234567\t", "1234567\t", 9},
        {"tab in column 9", "12345678\t", "12345678\t", 17},
        {"tab after a line end", "abc\r\tx", "abc\r\n\tx", 10},
        {"no wrap at column 80", std::string(100, 'x'), std::string(100, 'x'), 101},
        {"tab past column 80", std::string(85, 'x') + "\t", std::string(85, 'x') + "\t", 89},
        {"high bytes", "\x7f\xff\xb0", "\x7f\xff\xb0", 4},
    };
    for (const RedirectCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, 5, 10);
        StringSink sink;
        ScreenOutput output(screen);
        output.RedirectTo(&sink);
        const ScreenState before = StateOf(screen);
        // The display cursor stands in column 10 at this moment, so a 1 here shows that the output
        // keeps a count of its own.
        EXPECT_EQ(output.printColumn(), 1) << c.name;
        output.Write(c.bytes);
        EXPECT_EQ(sink.bytes(), c.output) << c.name;
        EXPECT_EQ(output.printColumn(), c.column) << c.name;
        // Nothing that went to the sink may touch the display, neither a cell nor the cursor. The
        // bell is checked on the next line, because the state does not hold it.
        EXPECT_EQ(Difference(before, StateOf(screen)), "") << c.name;
        EXPECT_EQ(screen.TakeChanges().bells, 0) << c.name;
    }
}

TEST(TextScreenRedirectedOutput, ScreenOperationsStillActOnTheDisplay) {
    TextScreen screen;
    StringSink sink;
    ScreenOutput output(screen);
    output.RedirectTo(&sink);
    output.Write("abc");
    screen.SetColour(14);
    screen.ClearScreen();
    screen.MoveCursor(3, 4);
    EXPECT_EQ(sink.bytes(), "abc");
    // Three bytes were written, so the count is 1 + 3. The clear, which homes the display cursor,
    // does not reset it, and the 4 given to MoveCursor plays no part in it.
    EXPECT_EQ(output.printColumn(), 4);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 4);
    EXPECT_EQ(chill::testing::RunAttribute(screen, 1, 1, 80), 0x0E);
    EXPECT_EQ(Trimmed(screen, 1), "");
}

TEST(TextScreenStartScreen, TakesOverTheCursorAndScrollsOnceForRow25) {
    using std::nullopt;
    struct StartCase {
        std::string name;
        int row;
        int column;
        Action first;   // the first screen operation
        // A start on row 25 is reported as row 24 at once, with the column kept, while the scroll
        // that makes this true on the display waits for the first accepted operation.
        int cursorRow;  // right after StartScreen
        int cursorColumn;
        int scrolls;  // made by the first operation
    };
    const Action move = [](TextScreen& s) { s.MoveCursor(nullopt, 2); };
    const std::vector<StartCase> cases = {
        {"top left", 1, 1, move, 1, 1, 0},
        {"mid-screen", 10, 40, move, 10, 40, 0},
        {"row 24", 24, 80, move, 24, 80, 0},
        {"row 25 then MoveCursor", 25, 1, move, 24, 1, 1},
        {"row 25 then ClearScreen", 25, 60, [](TextScreen& s) { s.ClearScreen(); }, 24, 60, 1},
        {"row 25 then SetColour", 25, 60, [](TextScreen& s) { s.SetColour(14); }, 24, 60, 1},
        {"row 25 then SelectScreenMode", 25, 60, [](TextScreen& s) { s.SelectScreenMode(0); }, 24, 60, 1},
        {"row 25 then a glyph", 25, 5, [](TextScreen& s) { s.WriteChar('A'); }, 24, 5, 1},
    };
    for (const StartCase& c : cases) {
        TextScreen screen;
        screen.StartScreen(c.row, c.column);
        EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.name;
        EXPECT_EQ(screen.scrollCount(), 0u) << c.name;
        EXPECT_EQ(screen.attribute(), 0x07) << c.name;
        EXPECT_FALSE(screen.keyLabelsOn()) << c.name;
        // A refused operation is not the first one: it changes nothing, not even the pending scroll.
        EXPECT_EQ(RaisedBy([&] { screen.MoveCursor(26, 1); }), std::optional<ErrorCode>(kIllegalFunctionCall))
            << c.name;
        EXPECT_EQ(screen.scrollCount(), 0u) << c.name;
        // This call uses up the pending scroll. The SetColour after it is a second operation and
        // must leave the count as it is, at 1 for a start on row 25 and at 0 otherwise.
        c.first(screen);
        EXPECT_EQ(screen.scrollCount(), static_cast<std::uint64_t>(c.scrolls)) << c.name;
        screen.SetColour(7);
        EXPECT_EQ(screen.scrollCount(), static_cast<std::uint64_t>(c.scrolls)) << c.name << ": second operation";
    }
}

TEST(TextScreenStartScreen, ScrollFromRow25ComesBeforeTheFirstGlyph) {
    TextScreen screen;
    screen.StartScreen(25, 5);
    screen.WriteChar('A');
    EXPECT_EQ(screen.cell(24, 5).glyph, 'A');
    // Tells the two orders apart. Had the glyph been written before the scroll, the 'A' would have
    // been carried up to row 23.
    EXPECT_EQ(Trimmed(screen, 23), "");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 6);
}

TEST(TextScreenEndScreen, DoesNothingWhenTheScreenWasNotUsed) {
    TextScreen screen;
    // Leaves the cursor at (24, 7) with a scroll pending. The plain line feed that follows moves
    // down to row 25 without returning to column 1, which is why the text below has six blanks
    // before it.
    screen.StartScreen(25, 7);
    // Plain output is no screen operation: it leaves text on row 25 for EndScreen to spare.
    screen.PlainChar('\n');
    for (char c : std::string("Hello")) screen.PlainChar(static_cast<std::uint8_t>(c));
    // Asserted before the end of the screen is tried: without text on row 25 the comparison below
    // could not show that EndScreen spared it.
    ASSERT_EQ(Trimmed(screen, 25), "      Hello");
    const ScreenState before = StateOf(screen);
    screen.EndScreen();
    EXPECT_EQ(Difference(before, StateOf(screen)), "");
    EXPECT_FALSE(screen.used());
}

TEST(TextScreenEndScreen, TurnsKeyLabelsOffAndBlanksRow25) {
    struct EndCase {
        std::string name;
        bool keyLabels;
    };
    for (const EndCase& c : std::vector<EndCase>{{"key labels on", true}, {"text on row 25", false}}) {
        TextScreen screen;
        // Besides filling row 25 with 'Y', the colour changes and writes in here are screen
        // operations, so the screen counts as used and EndScreen has work to do, unlike in the
        // test above.
        PreparePattern(screen, 10, 10);
        screen.SetKeyLabels(c.keyLabels);
        ScreenState expected = StateOf(screen);
        expected.keyLabelsOn = false;
        for (int column = 1; column <= TextScreen::width; ++column) {
            // The blanks are expected in the colour in force, 0x0E, and not in the 0x02 that the
            // pattern had there. The rest of the snapshot, the cursor at (10, 10) included, must
            // stay.
            CellOf(expected, 25, column) = Cell{' ', kCurrentAttribute};
        }
        screen.EndScreen();
        EXPECT_EQ(Difference(expected, StateOf(screen)), "") << c.name;
    }
}

TEST(TextScreenPlainOutput, PlainCharKeepsTheCursorOnTheScreen) {
    struct Start {
        int row;
        int column;
    };
    for (const Start start : std::vector<Start>{{1, 1}, {12, 40}, {24, 80}, {25, 1}, {25, 80}, {25, kPending}}) {
        TextScreen screen;
        PreparePattern(screen, start.row, start.column);
        // Later rounds meet the same bytes from wherever the earlier ones left the cursor, so the
        // 768 writes from each start cover more positions than the start alone.
        for (int round = 0; round < 3; ++round) {
            // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop
            // would not end.
            for (int byte = 0; byte <= 255; ++byte) {
                screen.PlainChar(static_cast<std::uint8_t>(byte));
                ASSERT_GE(screen.cursorRow(), 1);
                ASSERT_LE(screen.cursorRow(), TextScreen::height);
                ASSERT_GE(screen.cursorColumn(), 1);
                ASSERT_LE(screen.cursorColumn(), kPending);
            }
        }
    }
}

TEST(TextScreenPlainOutput, LineEndCursorGoesToColumnOneOfTheNextRowWithoutScrolling) {
    struct LineEndCase {
        int row;
        int column;
        int endRow;
    };
    // The next row is capped at 24: (23, 1) goes to row 24, (24, 50) stays on row 24, and (25, 3)
    // moves up to it. Pending wrap adds no extra row, so (1, 81) goes to row 2.
    const std::vector<LineEndCase> cases = {
        {1, 81, 2}, {5, 10, 6}, {23, 1, 24}, {24, 50, 24}, {24, 81, 24}, {25, 3, 24},
    };
    for (const LineEndCase& c : cases) {
        TextScreen screen;
        PreparePattern(screen, c.row, c.column);
        // Only the cursor is edited in the snapshot, so the comparison also demands that no cell
        // changed and that the scroll count stood still, even from row 24 where a normal new line
        // would scroll.
        ScreenState expected = StateOf(screen);
        expected.row = c.endRow;
        expected.column = 1;
        StringSink sink;
        ScreenOutput output(screen);
        output.RedirectTo(&sink);
        // WritePlain passes the line feed on as a single byte, where Write would send CR LF, and
        // yet the display cursor follows it to the next line.
        output.WritePlain("\n");
        EXPECT_EQ(sink.bytes(), "\n");
        EXPECT_EQ(Difference(expected, StateOf(screen)), "") << "from (" << c.row << ", " << c.column << ")";
    }
}

}  // namespace
}  // namespace chill
