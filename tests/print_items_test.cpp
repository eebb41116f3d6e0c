// Tests of the console layer's print items: the whole-number format, the rule that moves an item that does not fit
// to a new line, the separators, the calculator's result lines, and printing to redirected output.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "console/print_items.h"
#include "console/screen_output.h"
#include "console/text_screen.h"
#include "tests/test_support.h"

namespace chill {
namespace {

using chill::testing::RunAttribute;
using chill::testing::StringSink;
using chill::testing::Trimmed;

constexpr int kPending = TextScreen::pendingWrapColumn;
constexpr Separator kSemi = Separator::Semicolon;
constexpr Separator kEnd = Separator::LineEnd;

struct Item {
    std::variant<std::string, std::int16_t> what;
    Separator separator;
};

Item Text(std::string text, Separator separator) { return Item{std::move(text), separator}; }
Item Number(std::int16_t value, Separator separator) { return Item{value, separator}; }

void Print(ScreenOutput& output, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (const auto* text = std::get_if<std::string>(&item.what)) {
            PrintText(output, *text, item.separator);
        } else {
            PrintWholeNumber(output, std::get<std::int16_t>(item.what), item.separator);
        }
    }
}

// Printing while standard output is the console.
void Print(TextScreen& screen, const std::vector<Item>& items) {
    ScreenOutput output(screen);
    Print(output, items);
}

TEST(PrintItemsNumber, ItemTextIsSignDigitsAndOneBlank) {
    struct NumberCase {
        std::int16_t value;
        std::string text;
    };
    const std::vector<NumberCase> cases = {
        {0, " 0 "},  {25, " 25 "}, {-5, "-5 "},        {7, " 7 "},
        {-1, "-1 "}, {10, " 10 "}, {32767, " 32767 "}, {-32768, "-32768 "},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(WholeNumberItemText(c.value), c.text) << c.value;
        // Printed from column 1, the item takes exactly its length.
        TextScreen screen;
        ScreenOutput output(screen);
        screen.ClearScreen();
        PrintWholeNumber(output, c.value, kSemi);
        EXPECT_EQ(screen.rowText(1).substr(0, c.text.size() + 1), c.text + " ") << c.value;
        EXPECT_EQ(screen.cursorRow(), 1) << c.value;
        EXPECT_EQ(screen.cursorColumn(), 1 + static_cast<int>(c.text.size())) << c.value;
    }
}

TEST(PrintItemsFitRule, ItemsThatDoNotFitStartANewLine) {
    struct FitCase {
        std::string name;
        int row;  // where the cursor starts, after dots in columns 1 to column - 1 (81: the whole row)
        int column;
        std::vector<Item> items;
        int endRow;
        int endColumn;
        std::map<int, std::string> rows = {};  // expected rows (trailing blanks removed); every other row is empty
        int scrolls = 0;
    };
    const std::string dots77(77, '.');
    const std::string dots80(80, '.');
    const std::string hundred = std::string(80, 'a') + std::string(20, 'b');
    const std::vector<FitCase> cases = {
        {.name = "length 4 at column 78 moves",
         .row = 5,
         .column = 78,
         .items = {Number(25, kSemi)},
         .endRow = 6,
         .endColumn = 5,
         .rows = {{5, dots77}, {6, " 25"}}},
        {.name = "length 3 at column 78 fits and leaves pending wrap",
         .row = 5,
         .column = 78,
         .items = {Number(7, kSemi)},
         .endRow = 5,
         .endColumn = kPending,
         .rows = {{5, dots77 + " 7"}}},
        {.name = "text of 3 at column 78 fits",
         .row = 5,
         .column = 78,
         .items = {Text("abc", kSemi)},
         .endRow = 5,
         .endColumn = kPending,
         .rows = {{5, dots77 + "abc"}}},
        {.name = "text of 4 at column 78 moves",
         .row = 5,
         .column = 78,
         .items = {Text("abcd", kSemi)},
         .endRow = 6,
         .endColumn = 5,
         .rows = {{5, dots77}, {6, "abcd"}}},
        {.name = "the separator is not counted; the line end advances once",
         .row = 5,
         .column = 78,
         .items = {Number(7, kEnd)},
         .endRow = 6,
         .endColumn = 1,
         .rows = {{5, dots77 + " 7"}}},
        {.name = "text that exactly fills the rest",
         .row = 5,
         .column = 41,
         .items = {Text(std::string(40, 'c'), kSemi)},
         .endRow = 5,
         .endColumn = kPending,
         .rows = {{5, std::string(40, '.') + std::string(40, 'c')}}},
        {.name = "text one longer than the rest",
         .row = 5,
         .column = 41,
         .items = {Text(std::string(41, 'c'), kSemi)},
         .endRow = 6,
         .endColumn = 42,
         .rows = {{5, std::string(40, '.')}, {6, std::string(41, 'c')}}},
        {.name = "pending wrap then a number",
         .row = 5,
         .column = kPending,
         .items = {Number(0, kSemi)},
         .endRow = 6,
         .endColumn = 4,
         .rows = {{5, dots80}, {6, " 0"}}},
        {.name = "pending wrap then a text",
         .row = 5,
         .column = kPending,
         .items = {Text("x", kSemi)},
         .endRow = 6,
         .endColumn = 2,
         .rows = {{5, dots80}, {6, "x"}}},
        {.name = "pending wrap then an empty text",
         .row = 5,
         .column = kPending,
         .items = {Text("", kSemi)},
         .endRow = 5,
         .endColumn = kPending,
         .rows = {{5, dots80}}},
        {.name = "pending wrap then an empty text with line end",
         .row = 5,
         .column = kPending,
         .items = {Text("", kEnd)},
         .endRow = 6,
         .endColumn = 1,
         .rows = {{5, dots80}}},
        {.name = "80 bytes and a line end advance once",
         .row = 5,
         .column = 1,
         .items = {Text(dots80, kEnd)},
         .endRow = 6,
         .endColumn = 1,
         .rows = {{5, dots80}}},
        {.name = "empty text with line end ends a line",
         .row = 5,
         .column = 10,
         .items = {Text("", kEnd)},
         .endRow = 6,
         .endColumn = 1,
         .rows = {{5, std::string(9, '.')}}},
        {.name = "empty text with line end is a blank line",
         .row = 5,
         .column = 1,
         .items = {Text("", kEnd), Text("", kEnd)},
         .endRow = 7,
         .endColumn = 1},
        {.name = "empty text with semicolon does nothing",
         .row = 5,
         .column = 10,
         .items = {Text("", kSemi)},
         .endRow = 5,
         .endColumn = 10,
         .rows = {{5, std::string(9, '.')}}},
        {.name = "empty text with line end on row 24 scrolls",
         .row = 24,
         .column = 1,
         .items = {Text("", kEnd)},
         .endRow = 24,
         .endColumn = 1,
         .scrolls = 1},
        {.name = "a move on row 24 scrolls",
         .row = 24,
         .column = 78,
         .items = {Number(25, kSemi)},
         .endRow = 24,
         .endColumn = 5,
         .rows = {{23, dots77}, {24, " 25"}},
         .scrolls = 1},
        {.name = "pending wrap on row 24 then a number scrolls",
         .row = 24,
         .column = kPending,
         .items = {Number(-5, kSemi)},
         .endRow = 24,
         .endColumn = 4,
         .rows = {{23, dots80}, {24, "-5"}},
         .scrolls = 1},
        {.name = "100 bytes from column 1 on two rows",
         .row = 5,
         .column = 1,
         .items = {Text(hundred, kSemi)},
         .endRow = 6,
         .endColumn = 21,
         .rows = {{5, std::string(80, 'a')}, {6, std::string(20, 'b')}}},
        {.name = "100 bytes from column 10 start on the next row",
         .row = 5,
         .column = 10,
         .items = {Text(hundred, kSemi)},
         .endRow = 7,
         .endColumn = 21,
         .rows = {{5, std::string(9, '.')}, {6, std::string(80, 'a')}, {7, std::string(20, 'b')}}},
        {.name = "items of one statement continue the line",
         .row = 5,
         .column = 1,
         .items = {Text("ab", kSemi), Number(-5, kSemi), Number(3, kSemi), Text("cd", kEnd)},
         .endRow = 6,
         .endColumn = 1,
         .rows = {{5, "ab-5  3 cd"}}},
        {.name = "control bytes in a text act",
         .row = 5,
         .column = 1,
         .items = {Text("ab\rcd\x1e\x1dX", kSemi)},
         .endRow = 5,
         .endColumn = 3,
         .rows = {{5, "aX"}, {6, "cd"}}},
    };
    for (const FitCase& c : cases) {
        TextScreen screen;
        screen.SetColour(10);
        screen.ClearScreen();
        screen.MoveCursor(c.row, 1);
        for (int column = 1; column < c.column; ++column) screen.WriteChar('.');
        const std::uint64_t scrollsBefore = screen.scrollCount();

        Print(screen, c.items);

        EXPECT_EQ(screen.cursorRow(), c.endRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.endColumn) << c.name;
        EXPECT_EQ(screen.scrollCount() - scrollsBefore, static_cast<std::uint64_t>(c.scrolls)) << c.name;
        for (int row = 1; row <= TextScreen::height; ++row) {
            const auto expected = c.rows.find(row);
            EXPECT_EQ(Trimmed(screen, row), expected == c.rows.end() ? "" : expected->second)
                << c.name << ", row " << row;
            EXPECT_EQ(RunAttribute(screen, row, 1, TextScreen::width), 0x0A) << c.name << ", row " << row;
        }
    }
}

TEST(PrintItemsResultLines, FitOnOneRowWithTwoBlanksAroundTheNumber) {
    struct LineCase {
        std::string label;
        std::int16_t value;
        std::string tail;
        std::string line;
    };
    const std::string velocity = "      The wind velocity is ";
    const std::string mph = " miles per hour.";
    const std::string chill = "            The windchill temperature is ";
    const std::string degrees = " degrees Farenheit.";
    const std::vector<LineCase> cases = {
        {velocity, 25, mph, "      The wind velocity is  25  miles per hour."},
        {velocity, -5, mph, "      The wind velocity is -5  miles per hour."},
        {velocity, -32768, mph, "      The wind velocity is -32768  miles per hour."},
        {"      The present temperature is ", 20, degrees, "      The present temperature is  20  degrees Farenheit."},
        {chill, -32768, degrees, "            The windchill temperature is -32768  degrees Farenheit."},
        {chill, 32767, degrees, "            The windchill temperature is  32767  degrees Farenheit."},
    };
    for (const LineCase& c : cases) {
        TextScreen screen;
        screen.ClearScreen();
        screen.MoveCursor(10, 1);
        Print(screen, {Text(c.label, kSemi), Number(c.value, kSemi), Text(c.tail, kEnd)});
        EXPECT_EQ(Trimmed(screen, 10), c.line);
        EXPECT_EQ(Trimmed(screen, 11), "") << c.line;
        EXPECT_EQ(screen.cursorRow(), 11) << c.line;
        EXPECT_EQ(screen.cursorColumn(), 1) << c.line;
    }
}

TEST(PrintItemsRedirected, FitRuleUsesTheOutputsOwnColumn) {
    struct RedirectCase {
        std::string name;
        std::string before;  // written first, to set the output's column
        std::vector<Item> items;
        std::string output;  // what the items add
        int column;
    };
    const std::string x77(77, 'x');
    const std::string x80(80, 'x');
    const std::string x100(100, 'x');
    const std::string tabs9(9, '\t');  // column 73
    const std::vector<RedirectCase> cases = {
        {"length 4 at column 78 moves", x77, {Number(25, kSemi)}, "\r\n 25 ", 5},
        {"length 3 at column 78 fits", x77, {Number(7, kSemi)}, " 7 ", 81},
        {"column 81 then a number", x80, {Number(7, kSemi)}, "\r\n 7 ", 4},
        {"column 81 then an empty text", x80, {Text("", kSemi)}, "", 81},
        {"column 101 then an empty text", x100, {Text("", kSemi)}, "", 101},
        {"column 101 then an empty text with line end", x100, {Text("", kEnd)}, "\r\n", 1},
        {"column 101 then a text", x100, {Text("a", kSemi)}, "\r\na", 2},
        {"line end is CR LF", "", {Text("ab", kEnd)}, "ab\r\n", 1},
        {"tabs count to 8k + 1: 8 fit at column 73", tabs9, {Text("12345678", kSemi)}, "12345678", 81},
        {"tabs count to 8k + 1: 9 move at column 73", tabs9, {Text("123456789", kSemi)}, "\r\n123456789", 10},
        {"a line end resets the column", x77 + "\r", {Number(25, kSemi)}, " 25 ", 5},
        {"a long text from column 1 is not moved or wrapped", "", {Text(x100, kEnd)}, x100 + "\r\n", 1},
    };
    for (const RedirectCase& c : cases) {
        TextScreen screen;
        screen.ClearScreen();
        // The display's cursor sits where the fit rule would give the opposite answer.
        screen.MoveCursor(5, c.before.empty() ? 78 : 1);
        StringSink sink;
        ScreenOutput output(screen);
        output.RedirectTo(&sink);
        output.Write(c.before);
        const std::size_t start = sink.bytes().size();
        Print(output, c.items);
        EXPECT_EQ(sink.bytes().substr(start), c.output) << c.name;
        EXPECT_EQ(output.printColumn(), c.column) << c.name;
        EXPECT_EQ(screen.cursorRow(), 5) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.before.empty() ? 78 : 1) << c.name;
        for (int row = 1; row <= TextScreen::height; ++row) EXPECT_EQ(Trimmed(screen, row), "") << c.name;
    }
}

}  // namespace
}  // namespace chill
