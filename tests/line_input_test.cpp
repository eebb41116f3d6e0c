// Console layer tests: line input with scripted keys on the screen model: the prompt, the line end, the failure
// output and its rows, text and whole-number items, several items, and the ends that leave the statement.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "tests/test_support.h"

namespace chill {
namespace {

using testing::ExpectCursor;
using testing::ExpectRows;
using testing::ScriptedKeys;
using testing::StringSink;
using testing::Trimmed;

struct Session {
    TextScreen screen;
    ScriptedKeys keys;
    ScreenOutput output{screen};
    ProgramIo io{screen, output, keys};

    explicit Session(int row = 5) {
        screen.MoveCursor(row, 1);
        screen.TakeChanges();
    }
};

std::string KeyLabelText() {
    std::string row;
    for (int key = 1; key <= 9; ++key) row += std::to_string(key) + std::string(7, ' ');
    return row + "10";
}

// A refused entry, then 7: the rows that the failure output fills, on row 10 and at the bottom of the window,
// where the rows scroll up instead (the key labels on row 25 stay).
TEST(LineInput, FailureOutputRows) {
    struct Case {
        const char* entry;
        const char* message;  // the line before "Redo from start", or none
    };
    const Case cases[] = {
        {"abc", nullptr}, {"12abc", nullptr}, {"1,2", nullptr}, {"99999", "Overflow"}, {"40000%", "Type mismatch"},
    };
    for (const int promptRow : {10, 23}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " at row " + std::to_string(promptRow));
            Session s(5);
            s.screen.WriteText("marker");
            s.screen.MoveCursor(promptRow, 1);
            s.screen.SetKeyLabels(true);
            s.keys.Type(std::string(c.entry) + "\r7\r");
            std::int16_t speed = 99;
            InputWholeNumber(s.io, "Speed", speed);
            EXPECT_EQ(speed, 7);

            std::vector<std::string> lines = {"Speed? " + std::string(c.entry), ""};
            if (c.message != nullptr) lines.emplace_back(c.message);
            lines.emplace_back("Redo from start");
            lines.emplace_back("Speed? 7");
            const int endRow = promptRow + static_cast<int>(lines.size());
            const int scrolled = std::max(0, endRow - TextScreen::windowBottom);
            std::map<int, std::string> rows = {{25, KeyLabelText()}};
            if (5 - scrolled >= 1) rows[5 - scrolled] = "marker";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i].empty()) rows[promptRow + static_cast<int>(i) - scrolled] = lines[i];
            }
            ExpectRows(s.screen, rows);
            ExpectCursor(s.screen, endRow - scrolled, 1);
            EXPECT_EQ(s.screen.scrollCount(), static_cast<std::uint64_t>(scrolled));
        }
    }
}

TEST(LineInput, GoodEntryEndsTheLine) {
    struct Case {
        const char* typed;
        std::int16_t value;
    };
    for (const Case c : {Case{"15\r", 15}, Case{"\r", 0}, Case{"  -5  \r", -5}}) {
        SCOPED_TRACE(c.typed);
        Session s;
        s.keys.Type(c.typed);
        std::int16_t speed = 99;
        InputWholeNumber(s.io, "Speed", speed);
        EXPECT_EQ(speed, c.value);
        EXPECT_TRUE(s.keys.empty());
        std::string shown = std::string("Speed? ") + c.typed;
        shown.erase(shown.find_last_not_of(" \r") + 1);
        ExpectRows(s.screen, {{5, shown}});
        ExpectCursor(s.screen, 6, 1);
    }
}

// Text items: what is accepted and what is refused (a refused entry is followed by "ok").
TEST(LineInput, TextItems) {
    struct Case {
        const char* entry;
        std::optional<std::string> text;  // none: refused
    };
    const Case cases[] = {
        {" r ", "r"},
        {"R", "R"},
        {"\" r \"", " r "},
        {"\"r\"  ", "r"},
        {"\"a,b", "a,b"},
        {"say \"hi\" ", "say \"hi\""},
        {"", ""},
        {"   ", ""},
        {"r,x", std::nullopt},
        {"\"r\"x", std::nullopt},
        {"a,", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Session s;
        s.keys.Type(std::string(c.entry) + "\r");
        if (!c.text) s.keys.Type("ok\r");
        std::string answer = "old";
        InputText(s.io, "Again", answer);
        EXPECT_EQ(answer, c.text.value_or("ok"));
        EXPECT_TRUE(s.keys.empty());
        EXPECT_EQ(Trimmed(s.screen, 7), c.text ? "" : "Redo from start");
        EXPECT_EQ(s.screen.cursorRow(), c.text ? 6 : 9);
    }
}

// Two whole-number items: accepted entries assign both; a refused one assigns neither (the script then ends,
// which raises error 62 at the second prompt).
TEST(LineInput, TwoItems) {
    struct Case {
        const char* entry;
        std::optional<std::pair<std::int16_t, std::int16_t>> values;  // none: refused
        const char* message = nullptr;
    };
    const Case cases[] = {
        {"1,2", std::pair<std::int16_t, std::int16_t>{1, 2}},
        {" 1 , -2 ", std::pair<std::int16_t, std::int16_t>{1, -2}},
        {",", std::pair<std::int16_t, std::int16_t>{0, 0}},
        {"1", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1;2", std::nullopt},
        {"1,x", std::nullopt},
        {"1,99999", std::nullopt, "Overflow"},
        {"40000%,1", std::nullopt, "Type mismatch"},
    };
    const InputDescriptor descriptor{3, 0, {InputItemKind::WholeNumber, InputItemKind::WholeNumber}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Session s;
        s.keys.Type(std::string(c.entry) + "\r");
        std::int16_t first = 50;
        std::int16_t second = 60;
        const InputTarget targets[] = {&first, &second};
        if (c.values) {
            InputStatement(s.io, "Pair", descriptor, targets);
            EXPECT_EQ(first, c.values->first);
            EXPECT_EQ(second, c.values->second);
            ExpectCursor(s.screen, 6, 1);
            continue;
        }
        try {
            InputStatement(s.io, "Pair", descriptor, targets);
            ADD_FAILURE() << "the statement returned";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code, kInputPastEndOfFile);
        }
        EXPECT_EQ(first, 50);
        EXPECT_EQ(second, 60);
        std::map<int, std::string> rows = {{5, "Pair? " + std::string(c.entry)}};
        int row = 7;
        if (c.message != nullptr) rows[row++] = c.message;
        rows[row++] = "Redo from start";
        rows[row] = "Pair?";
        ExpectRows(s.screen, rows);
    }
}

// A statement of more items than the few held in place: every value is assigned to its target, in order.
TEST(LineInput, ManyItemsOfBothKinds) {
    using enum InputItemKind;
    const InputDescriptor descriptor{6, 0, {WholeNumber, Text, WholeNumber, Text, WholeNumber}};
    Session s;
    s.keys.Type("1, a b ,-3,\"x,y\",5\r");
    std::int16_t first = 0;
    std::string second;
    std::int16_t third = 0;
    std::string fourth;
    std::int16_t fifth = 0;
    const InputTarget targets[] = {&first, &second, &third, &fourth, &fifth};
    InputStatement(s.io, "Five", descriptor, targets);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, "a b");
    EXPECT_EQ(third, -3);
    EXPECT_EQ(fourth, "x,y");
    EXPECT_EQ(fifth, 5);
}

TEST(LineInput, DescriptorFlags) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::string row5;
        int cursorRow;
        int cursorColumn;
    };
    const Case cases[] = {
        {"no question mark", InputDescriptor::noQuestionMark, "Name42", 6, 1},
        {"cursor kept on the line", InputDescriptor::keepCursorOnLine, "Name? 42", 5, 9},
        {"both", InputDescriptor::noQuestionMark | InputDescriptor::keepCursorOnLine, "Name42", 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.keys.Type("42\r");
        std::int16_t value = 0;
        const InputDescriptor descriptor{2, c.flags, {InputItemKind::WholeNumber}};
        const InputTarget targets[] = {&value};
        InputStatement(s.io, "Name", descriptor, targets);
        EXPECT_EQ(value, 42);
        ExpectRows(s.screen, {{5, c.row5}});
        ExpectCursor(s.screen, c.cursorRow, c.cursorColumn);
    }
}

// The entry after "Redo from start" starts empty and in overwrite mode, whatever the refused one left.
TEST(LineInput, InsertModeIsOffAfterRedoFromStart) {
    Session s;
    s.keys.Press(kKeyInsert).Type("abc\r").Type("12").Press(kKeyHome).Type("3\r");
    std::int16_t speed = 0;
    InputWholeNumber(s.io, "Speed", speed);
    EXPECT_EQ(speed, 32);
    ASSERT_GE(s.keys.shapes.size(), 6U);
    EXPECT_EQ(s.keys.shapes[4], CursorShape::HalfBlock) << "Enter of the refused entry";
    EXPECT_EQ(s.keys.shapes[5], CursorShape::Underline) << "the first wait of the next entry";
    ExpectRows(s.screen, {{5, "Speed? abc"}, {7, "Redo from start"}, {8, "Speed? 32"}});
}

// Enter with the cursor on the first row of a two-row entry: the line end goes to column 1 of the second row,
// and what is written after the statement starts there.
TEST(LineInput, LineEndAfterEnterOnTheFirstRowOfATwoRowEntry) {
    Session s;
    const std::string typed = std::string(73, 'a') + "bbbbbbb";  // columns 8 to 80 of row 5, 1 to 7 of row 6
    s.keys.Type(typed).Press(kKeyHome).Type("\r");
    std::string answer;
    InputText(s.io, "Again", answer);
    EXPECT_EQ(answer, typed);
    ExpectCursor(s.screen, 6, 1);
    s.screen.WriteText("next");
    ExpectRows(s.screen, {{5, "Again? " + std::string(73, 'a')}, {6, "nextbbb"}});
}

// Standard output not the console: the prompt, the entry (once, at Enter), the line ends and the failure output
// go to standard output; the screen shows the echo and takes a second line end only when the keys come from
// the console.
TEST(LineInput, RedirectedOutput) {
    struct Case {
        const char* name;
        bool inputIsConsole;
        std::map<int, std::string> rows;
        int cursorRow;
    };
    const Case cases[] = {
        {"keys from the console", true, {{5, "abc"}, {6, "15"}}, 7},
        {"neither stream the console", false, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        StringSink sink;
        s.output.RedirectTo(&sink);
        s.io.inputIsConsole = c.inputIsConsole;
        s.keys.Type("abx").Press(kKeyBackspace).Type("c\r15\r");
        std::int16_t speed = 0;
        InputWholeNumber(s.io, "Speed", speed);
        EXPECT_EQ(speed, 15);
        EXPECT_EQ(sink.bytes(), "Speed? abc\r\n\r\nRedo from start\r\nSpeed? 15\r\n");
        ExpectRows(s.screen, c.rows);
        ExpectCursor(s.screen, c.cursorRow, 1);
    }
}

// A break and the end of input leave the statement without assigning and without "Redo from start".
TEST(LineInput, BreakAndEndOfInputLeaveTheStatement) {
    {
        Session s;
        s.keys.Type("12").Press(kKeyBreak);
        std::int16_t speed = 99;
        EXPECT_THROW(InputWholeNumber(s.io, "Speed", speed), ProgramEnd);
        EXPECT_EQ(speed, 99);
        ExpectRows(s.screen, {{5, "Speed? 12"}});
    }
    {
        Session s;
        s.keys.Type("12");
        std::int16_t speed = 99;
        try {
            InputWholeNumber(s.io, "Speed", speed);
            ADD_FAILURE() << "the statement returned";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code, kInputPastEndOfFile);
        }
        EXPECT_EQ(speed, 99);
        ExpectRows(s.screen, {{5, "Speed? 12"}});
    }
}

}  // namespace
}  // namespace chill
