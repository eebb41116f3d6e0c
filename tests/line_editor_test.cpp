// Console layer tests: the line editor driven by scripted keys against the screen model (entry, cursor index,
// cells, screen cursor, bells and the cursor shape at every wait).
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "errors/errors.h"
#include "tests/support/expected.h"
#include "tests/test_support.h"

namespace chill {
namespace {

using testing::ExpectCursor;
using testing::ExpectRows;
using testing::KeyLabelRow;
using testing::ScriptedKeys;
using testing::StringSink;
using testing::Trimmed;

// Scripted keys that also keep a copy of the screen at every wait, so a test can see what was shown in between.
class WatchedKeys : public ScriptedKeys {
public:
    explicit WatchedKeys(const TextScreen& screen) : screen_(screen) {}
    KeyCode ReadKey(CursorShape shape) override {
        seen.push_back(screen_);
        return ScriptedKeys::ReadKey(shape);
    }
    std::vector<TextScreen> seen;  // the screen at every wait, in order

private:
    const TextScreen& screen_;
};

// A script: text pieces are typed, key codes are pressed.
using Piece = std::variant<std::string_view, KeyCode>;

void Load(ScriptedKeys& keys, const std::vector<Piece>& script) {
    for (const Piece& piece : script) {
        if (const auto* typed = std::get_if<std::string_view>(&piece)) {
            keys.Type(*typed);
        } else {
            keys.Press(std::get<KeyCode>(piece));
        }
    }
}

// One editing session: a fresh screen with the cursor placed, keys, the console and the editor.
struct Session {
    TextScreen screen;
    WatchedKeys keys{screen};
    ScreenOutput output{screen};
    ProgramIo io{screen, output, keys};
    std::optional<LineEditor> editor;

    explicit Session(int row = 5, int column = 1) { Place(row, column); }
    void Place(int row, int column) {
        screen.MoveCursor(row, column);
        screen.TakeChanges();
    }
    std::string Read() {
        editor.emplace(io);
        return editor->ReadLine();
    }
    int Bells() { return screen.TakeChanges().bells; }
};

std::string WithoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// --- Editing keys ------------------------------------------------------------------------------------------------

// Each script is followed by Enter; the entry starts at row 5, column 1, so the screen cursor is at column
// 1 + cursor index and row 5 shows the entry.
TEST(LineEditor, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<Piece> script;
        std::string entry;
        std::size_t cursorIndex;
        int bells = 0;
    };
    const Case cases[] = {
        {"typing", {"abc"}, "abc", 3},
        {"overwrite inside", {"abcd", kKeyHome, "XY"}, "XYcd", 2},
        {"overwrite runs past the end", {"abc", kKeyLeft, kKeyLeft, "XYZ"}, "aXYZ", 4},
        {"insert inside", {"abcd", kKeyHome, kKeyInsert, "XY"}, "XYabcd", 2},
        {"Insert twice overwrites again", {"abcd", kKeyHome, kKeyInsert, kKeyInsert, "X"}, "Xbcd", 1},
        {"insert in the middle", {"abcd", kKeyLeft, kKeyLeft, kKeyInsert, "XY"}, "abXYcd", 4},
        {"Backspace at index 0 deletes under the cursor", {"abc", kKeyHome, kKeyBackspace}, "bc", 0},
        {"Backspace inside", {"abc", kKeyLeft, kKeyBackspace}, "ac", 1},
        {"Backspace at the end", {"abc", kKeyBackspace}, "ab", 2},
        {"Backspace on an empty entry", {kKeyBackspace}, "", 0},
        {"Delete under the cursor", {"abc", kKeyHome, kKeyDelete}, "bc", 0},
        {"Delete inside", {"abc", kKeyLeft, kKeyLeft, kKeyDelete}, "ac", 1},
        {"Delete at the end", {"abc", kKeyDelete}, "abc", 3},
        {"Tab at 0", {kKeyTab}, std::string(8, ' '), 8},
        {"Tab at 3", {"abc", kKeyTab}, "abc" + std::string(5, ' '), 8},
        {"Tab at 8", {"abcdefgh", kKeyTab}, "abcdefgh" + std::string(8, ' '), 16},
        {"Tab overwrites inside", {"abcdefghij", kKeyHome, kKeyTab}, std::string(8, ' ') + "ij", 8},
        {"Tab inserts in insert mode", {"ab", kKeyHome, kKeyInsert, kKeyTab}, std::string(8, ' ') + "ab", 8},
        {"Right inside", {"ab", kKeyHome, kKeyRight}, "ab", 1},
        {"Right at the end adds a blank", {"ab", kKeyRight}, "ab ", 3},
        {"Right at the end then typing", {"ab", kKeyRight, "c"}, "ab c", 4},
        {"Left at 0", {kKeyLeft}, "", 0},
        {"Left at 0 of an entry", {"ab", kKeyHome, kKeyLeft}, "ab", 0},
        {"Home", {"abc", kKeyHome}, "abc", 0},
        {"End", {"abc", kKeyHome, kKeyEnd}, "abc", 3},
        {"Ctrl-Right from the start stops on the next word", {"ab  cd", kKeyHome, kKeyWordRight}, "ab  cd", 4},
        {"Ctrl-Right from inside a word", {"ab  cd", kKeyHome, kKeyRight, kKeyWordRight}, "ab  cd", 4},
        {"Ctrl-Right on the last word goes to the end",
         {"ab  cd", kKeyHome, kKeyWordRight, kKeyWordRight},
         "ab  cd",
         6},
        {"Ctrl-Left from the end stops on c", {"ab  cd", kKeyWordLeft}, "ab  cd", 4},
        {"Ctrl-Left twice stops on a", {"ab  cd", kKeyWordLeft, kKeyWordLeft}, "ab  cd", 0},
        {"Ctrl-Left at index 0", {"ab", kKeyHome, kKeyWordLeft}, "ab", 0},
        {"code-page letters separate words",
         {"ab\x82"
          "cd",
          kKeyWordLeft},
         "ab\x82"
         "cd",
         3},
        {"punctuation separates words", {"x.y-z", kKeyHome, kKeyWordRight, kKeyWordRight}, "x.y-z", 4},
        {"Ctrl-E deletes to the end", {"abcdef", kKeyHome, kKeyRight, kKeyRight, kKeyEraseToEnd}, "ab", 2},
        {"Ctrl-E at the end", {"abc", kKeyEraseToEnd}, "abc", 3},
        {"Esc empties the entry", {"abc", kKeyLeft, kKeyEscape}, "", 0},
        {"Ctrl-U empties the entry", {"abc", kKeyEraseLine}, "", 0},
        {"typing after Esc", {"abc", kKeyEscape, "x"}, "x", 1},
        {"Ctrl-J does nothing", {"ab", kKeyInsertOff}, "ab", 2},
        {"control characters are entered as glyphs",
         {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
         11},
        {"code 127 is a character", {"a\x7f"}, "a\x7f", 2},
        {"253 from a script is a character", {"\xfd\xfe\xff"}, "\xfd\xfe\xff", 3},
        {"a key without an action", {"ab", kKeyNoAction}, "ab", 2},
        {"the bell key rings", {"ab", kKeyBell}, "ab", 2, 1},
        {"7, 12, 30 and 31 ring", {"ab", 7, 12, 30, 31}, "ab", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Load(s.keys, c.script);
        s.keys.Press(kKeyEnter);
        EXPECT_EQ(s.Read(), c.entry);
        EXPECT_EQ(s.editor->cursorIndex(), c.cursorIndex);
        EXPECT_EQ(s.Bells(), c.bells);
        EXPECT_TRUE(s.keys.empty());
        ExpectRows(s.screen, {{5, WithoutTrailingBlanks(c.entry)}});
        ExpectCursor(s.screen, 5, 1 + static_cast<int>(c.cursorIndex));
    }
}

TEST(LineEditor, EntryIsWrittenInTheCurrentColours) {
    Session s;
    s.screen.SetColour(15);
    s.keys.Type("abcd").Press(kKeyBackspace).Press(kKeyEnter);
    EXPECT_EQ(s.Read(), "abc");
    EXPECT_EQ(testing::RunAttribute(s.screen, 5, 1, 4), 0x0F) << "the blank left by the shortened tail as well";
}

TEST(LineEditor, ControlCharactersShowTheirGlyphs) {
    Session s;
    s.keys.Type("\x01\x1a\xfd").Press(kKeyEnter);
    s.Read();
    EXPECT_EQ(s.screen.cell(5, 1).glyph, 1);
    EXPECT_EQ(s.screen.cell(5, 2).glyph, 26);
    EXPECT_EQ(s.screen.cell(5, 3).glyph, 253);
}

// Which keys switch insert mode off: with insert mode on, "abc" typed, then the key, then Enter.
TEST(LineEditor, InsertModeRuleOfEveryKey) {
    struct Case {
        const char* name;
        KeyCode key;
        bool insertAfter;
        std::string entry;
        std::size_t cursorIndex;
    };
    const Case cases[] = {
        {"Left", kKeyLeft, false, "abc", 2},
        {"Right", kKeyRight, false, "abc ", 4},
        {"Home", kKeyHome, false, "abc", 0},
        {"End", kKeyEnd, false, "abc", 3},
        {"Ctrl-Left", kKeyWordLeft, false, "abc", 0},
        {"Ctrl-Right", kKeyWordRight, false, "abc", 3},
        {"Ctrl-E", kKeyEraseToEnd, false, "abc", 3},
        {"Esc", kKeyEscape, false, "", 0},
        {"Ctrl-U", kKeyEraseLine, false, "", 0},
        {"Ctrl-J", kKeyInsertOff, false, "abc", 3},
        {"Backspace", kKeyBackspace, true, "ab", 2},
        {"Delete", kKeyDelete, true, "abc", 3},
        {"Tab", kKeyTab, true, "abc     ", 8},
        {"Ctrl-T", kKeyToggleLabels, true, "abc", 3},
        {"a key without an action", kKeyNoAction, true, "abc", 3},
        {"a bell key", kKeyBell, true, "abc", 3},
        {"Insert", kKeyInsert, false, "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.keys.Press(kKeyInsert).Type("abc").Press(c.key).Press(kKeyEnter);
        EXPECT_EQ(s.Read(), c.entry);
        EXPECT_EQ(s.editor->cursorIndex(), c.cursorIndex);
        EXPECT_EQ(s.editor->insertMode(), c.insertAfter);
        EXPECT_EQ(s.keys.shapes.back(), c.insertAfter ? CursorShape::HalfBlock : CursorShape::Underline)
            << "the shape shown while Enter was awaited";
    }
}

// A key that switches insert mode off does so even when it then does nothing.
TEST(LineEditor, OverwriteKeysSwitchInsertModeOffEvenWithoutEffect) {
    for (const KeyCode key : {kKeyLeft, kKeyHome, kKeyWordLeft, kKeyEnd, kKeyWordRight, kKeyEraseToEnd}) {
        SCOPED_TRACE(key);
        Session s;
        s.keys.Press(kKeyInsert).Press(key).Type("x").Press(kKeyEnter);
        EXPECT_EQ(s.Read(), "x");
        EXPECT_FALSE(s.editor->insertMode());
    }
}

TEST(LineEditor, CursorShapeAtEveryWait) {
    Session s;
    s.keys.Type("a").Press(kKeyInsert).Type("b").Press(kKeyLeft).Press(kKeyInsert).Press(kKeyInsert).Press(kKeyEnter);
    EXPECT_EQ(s.Read(), "ab");
    using enum CursorShape;
    const std::vector<CursorShape> expected = {Underline, Underline, HalfBlock, HalfBlock,
                                               Underline, HalfBlock, Underline};
    EXPECT_EQ(s.keys.shapes, expected);
}

// --- The entry limit -------------------------------------------------------------------------------------------

TEST(LineEditor, EntryLimit) {
    const std::string full(255, 'a');
    struct Case {
        const char* name;
        std::vector<Piece> script;  // after the 255 characters
        std::string entry;
        std::size_t cursorIndex;
        int bells;
    };
    const Case cases[] = {
        {"overwrite at the end", {"x"}, full, 255, 1},
        {"insert at the end", {kKeyInsert, "x"}, full, 255, 1},
        {"insert at the start", {kKeyHome, kKeyInsert, "x"}, full, 0, 1},
        {"insert inside", {kKeyLeft, kKeyLeft, kKeyInsert, "x"}, full, 253, 1},
        {"Right at the end", {kKeyRight}, full, 255, 1},
        {"Tab at the end", {kKeyTab}, full, 255, 1},
        {"overwrite inside still works", {kKeyLeft, "x"}, std::string(254, 'a') + "x", 255, 0},
        {"overwrite at the start still works", {kKeyHome, "xy"}, "xy" + std::string(253, 'a'), 2, 0},
        {"overwrite running past the end is refused whole", {kKeyLeft, "xy"}, full, 254, 1},
        {"each refused batch rings", {"x", kKeyLeft, kKeyRight, "y"}, full, 255, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.keys.Type(full).ThenPress(kKeyNoAction);  // the full entry stands before the script goes on
        Load(s.keys, c.script);
        s.keys.Press(kKeyEnter);
        EXPECT_EQ(s.Read(), c.entry);
        EXPECT_EQ(s.editor->cursorIndex(), c.cursorIndex);
        EXPECT_EQ(s.Bells(), c.bells);
    }
}

TEST(LineEditor, FullEntryFillsFourRows) {
    Session s;
    s.keys.Type(std::string(255, 'a')).Press(kKeyEnter);
    EXPECT_EQ(s.Read().size(), 255U);
    ExpectRows(
        s.screen,
        {{5, std::string(80, 'a')}, {6, std::string(80, 'a')}, {7, std::string(80, 'a')}, {8, std::string(15, 'a')}});
    ExpectCursor(s.screen, 8, 16);
}

// A batch that would pass the limit is refused whole, not cut; a smaller one that fits is entered.
TEST(LineEditor, BatchPastTheLimitIsRefusedWhole) {
    Session s;
    s.keys.Type(std::string(250, 'a')).Then("bcdefghijk").ThenPress(kKeyNoAction).Then("12345").Press(kKeyEnter);
    EXPECT_EQ(s.Read(), std::string(250, 'a') + "12345");
    EXPECT_EQ(s.Bells(), 1);
    EXPECT_EQ(Trimmed(s.screen, 8), std::string(10, 'a') + "12345");
}

// --- The type-ahead batch ------------------------------------------------------------------------------------

// 20 characters typed together, then "uv" after a pause, then Left: the screen at every wait shows the keys in
// the order they were typed, entered 16 at a time, when no key waits, or before a key that is not a character.
TEST(LineEditor, TypeAheadBatch) {
    Session s;
    const std::string typed = "abcdefghijklmnopqrst";
    s.keys.Type(typed).Then("uv").Press(kKeyLeft).Press(kKeyEnter);
    EXPECT_EQ(s.Read(), typed + "uv");
    const std::vector<TextScreen>& seen = s.keys.seen;
    ASSERT_EQ(seen.size(), 24U);
    for (std::size_t wait = 0; wait < seen.size(); ++wait) {
        SCOPED_TRACE(wait);
        std::size_t shown = 0;
        if (wait >= 16) shown = 16;  // the 16th character completed a batch
        if (wait >= 20) shown = 20;  // no key waiting before "u"
        if (wait >= 23) shown = 22;  // Left entered "uv" first, then moved back
        EXPECT_EQ(Trimmed(seen[wait], 5), (typed + "uv").substr(0, shown));
        const std::size_t cursorIndex = wait >= 23 ? 21 : shown;
        EXPECT_EQ(seen[wait].cursorColumn(), 1 + static_cast<int>(cursorIndex));
    }
}

// A typist who pauses after every key sees each character at once.
TEST(LineEditor, EachCharacterIsShownWhenNoKeyWaits) {
    Session s;
    s.keys.Then("a").Then("b").Then("c").ThenPress(kKeyEnter);
    EXPECT_EQ(s.Read(), "abc");
    const std::vector<TextScreen>& seen = s.keys.seen;
    ASSERT_EQ(seen.size(), 4U);
    for (std::size_t wait = 0; wait < seen.size(); ++wait) {
        EXPECT_EQ(Trimmed(seen[wait], 5), std::string("abc").substr(0, wait));
        EXPECT_EQ(seen[wait].cursorColumn(), 1 + static_cast<int>(wait));
    }
}

// --- Where the entry stands on the screen ------------------------------------------------------------------

// Esc erases both rows of an entry, and nothing else: the prompt before it and the text beside its tail stay.
TEST(LineEditor, EscErasesATwoRowEntry) {
    Session s(6, 20);
    s.screen.WriteText("beside");
    s.Place(5, 44);
    s.screen.WriteText("prompt");
    s.keys.Type(std::string(40, 'x'));
    s.keys.Press(kKeyLeft).Press(kKeyLeft).Press(kKeyEscape).Press(kKeyEnter);
    EXPECT_EQ(s.Read(), "");
    ExpectRows(s.screen, {{5, std::string(43, ' ') + "prompt"}, {6, std::string(19, ' ') + "beside"}});
    ExpectCursor(s.screen, 5, 50);
    const TextScreen& beforeEsc = s.keys.seen[s.keys.seen.size() - 2];
    EXPECT_EQ(Trimmed(beforeEsc, 5), std::string(43, ' ') + "prompt" + std::string(31, 'x'));
    EXPECT_EQ(Trimmed(beforeEsc, 6), std::string(9, 'x') + std::string(10, ' ') + "beside");
}

// Moving across the row end: the cursor index right behind column 80 is shown at column 1 of the next row.
TEST(LineEditor, CursorAcrossTheRowEnd) {
    struct Case {
        const char* name;
        std::vector<Piece> script;  // after 85 characters typed from row 5, column 1
        std::size_t cursorIndex;
        int row;
        int column;
    };
    const Case cases[] = {
        {"at the end", {}, 85, 6, 6},
        {"back to index 80", {kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft}, 80, 6, 1},
        {"back to index 79", {kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft}, 79, 5, 80},
        {"Home", {kKeyHome}, 0, 5, 1},
        {"Home, then End", {kKeyHome, kKeyEnd}, 85, 6, 6},
        {"Right onto index 80", {kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyRight}, 80, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.keys.Type(std::string(80, 'a') + "bbbbb");
        Load(s.keys, c.script);
        s.keys.Press(kKeyEnter);
        EXPECT_EQ(s.Read(), std::string(80, 'a') + "bbbbb");
        EXPECT_EQ(s.editor->cursorIndex(), c.cursorIndex);
        ExpectRows(s.screen, {{5, std::string(80, 'a')}, {6, "bbbbb"}});
        ExpectCursor(s.screen, c.row, c.column);
    }
}

// An entry that ends in column 80 shows the cursor at column 1 of the next row; shortening it moves it back.
TEST(LineEditor, EntryEndingInColumn80) {
    Session s;
    s.keys.Type(std::string(80, 'a')).ThenPress(kKeyBackspace).ThenPress(kKeyEnter);
    EXPECT_EQ(s.Read(), std::string(79, 'a'));
    const TextScreen& full = s.keys.seen[80];
    EXPECT_EQ(full.cursorRow(), 6);
    EXPECT_EQ(full.cursorColumn(), 1);
    ExpectRows(s.screen, {{5, std::string(79, 'a')}});
    ExpectCursor(s.screen, 5, 80);
}

// The question mark and blank of a prompt end exactly in column 80: the entry starts on the next row, also on
// row 24, where that row scrolls up first.
TEST(LineEditor, PromptEndingInColumn80) {
    struct Case {
        int promptRow;
        int entryRow;
    };
    const std::string prompt = std::string(78, 'p') + "? ";
    for (const Case c : {Case{5, 6}, Case{24, 24}}) {
        SCOPED_TRACE(c.promptRow);
        Session s(c.promptRow, 1);
        s.screen.WriteText(prompt);
        ASSERT_TRUE(s.screen.pendingWrap());
        s.keys.Type("xy").Press(kKeyEnter);
        EXPECT_EQ(s.Read(), "xy");
        ExpectRows(s.screen, {{c.entryRow - 1, WithoutTrailingBlanks(prompt)}, {c.entryRow, "xy"}});
        ExpectCursor(s.screen, c.entryRow, 3);
        EXPECT_EQ(s.keys.seen.front().cursorColumn(), 1) << "the first wait is already on the next row";
    }
}

// The run-again prompt on row 24 leaves the cursor at column 50; the window scrolls as soon as a character
// stands in column 80, and the entry goes on at column 1 of row 24.
TEST(LineEditor, RunAgainPromptScrollsAtColumn80) {
    Session s(1, 1);
    s.screen.WriteText("first row");
    s.Place(2, 1);
    s.screen.WriteText("second row");
    s.Place(24, 1);
    const std::string prompt = "                         (R)un again, or (E)xit? ";
    s.screen.WriteText(prompt);
    ASSERT_EQ(s.screen.cursorColumn(), 50);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz01234";  // 31 characters: columns 50 to 80
    for (char c : typed) s.keys.Then(std::string(1, c));
    s.keys.Then("z").ThenPress(kKeyEnter);
    EXPECT_EQ(s.Read(), typed + "z");

    const TextScreen& before = s.keys.seen[30];
    EXPECT_EQ(before.scrollCount(), 0U);
    EXPECT_EQ(Trimmed(before, 24), prompt + typed.substr(0, 30));
    EXPECT_EQ(before.cursorRow(), 24);
    EXPECT_EQ(before.cursorColumn(), 80);

    const TextScreen& after = s.keys.seen[31];
    EXPECT_EQ(after.scrollCount(), 1U);
    ExpectRows(after, {{1, "second row"}, {23, prompt + typed}});
    EXPECT_EQ(after.cursorRow(), 24);
    EXPECT_EQ(after.cursorColumn(), 1);

    ExpectRows(s.screen, {{1, "second row"}, {23, prompt + typed}, {24, "z"}});
    ExpectCursor(s.screen, 24, 2);
    EXPECT_EQ(s.screen.scrollCount(), 1U);
}

// Inserting at the start of an entry on row 24 pushes its tail past column 80: the window scrolls, and the
// cursor goes back to its place on the row that moved up.
TEST(LineEditor, InsertingScrollsAtTheBottom) {
    Session s(24, 1);
    s.keys.Type(std::string(79, 'a')).Press(kKeyHome).Press(kKeyInsert).Type("xy").Press(kKeyEnter);
    EXPECT_EQ(s.Read(), "xy" + std::string(79, 'a'));
    EXPECT_EQ(s.screen.scrollCount(), 1U);
    ExpectRows(s.screen, {{23, "xy" + std::string(78, 'a')}, {24, "a"}});
    ExpectCursor(s.screen, 23, 3);
}

// Enter with the cursor on the first row of a two-row entry: the cursor stays there.
TEST(LineEditor, EnterLeavesTheCursorWhereItStands) {
    Session s;
    s.keys.Type(std::string(90, 'e')).Press(kKeyHome).Press(kKeyRight).Press(kKeyEnter);
    EXPECT_EQ(s.Read(), std::string(90, 'e'));
    EXPECT_EQ(s.editor->cursorIndex(), 1U);
    ExpectCursor(s.screen, 5, 2);
}

TEST(LineEditor, CtrlTShowsAndBlanksTheKeyLabels) {
    Session s;
    s.keys.Type("abc").Press(kKeyLeft).Press(kKeyToggleLabels).Press(kKeyNoAction).Press(kKeyToggleLabels);
    s.keys.Press(kKeyEnter);
    EXPECT_EQ(s.Read(), "abc");
    const TextScreen& shown = s.keys.seen[s.keys.seen.size() - 2];
    EXPECT_TRUE(shown.keyLabelsOn());
    ExpectRows(shown, {{5, "abc"}, {25, WithoutTrailingBlanks(KeyLabelRow())}});
    EXPECT_EQ(shown.cursorRow(), 5);
    EXPECT_EQ(shown.cursorColumn(), 3);
    EXPECT_FALSE(s.screen.keyLabelsOn());
    ExpectRows(s.screen, {{5, "abc"}});
    ExpectCursor(s.screen, 5, 3);
    EXPECT_EQ(s.editor->cursorIndex(), 2U);
}

// --- The ends that do not return ---------------------------------------------------------------------------------

TEST(LineEditor, BreakMovesToTheEndAndEndsTheProgram) {
    const std::string twoRows = std::string(80, 'a') + "bbbbb";
    struct Case {
        const char* name;
        std::vector<Piece> script;
        std::string entry;
        int row;
        int column;
    };
    const Case cases[] = {
        {"inside the entry", {"abc", kKeyHome}, "abc", 5, 4},
        {"with characters still in the batch", {"ab", kKeyLeft, "xy"}, "axy", 5, 4},
        {"a two-row entry", {std::string_view(twoRows), kKeyHome}, twoRows, 6, 6},
        {"an empty entry", {}, "", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Load(s.keys, c.script);
        s.keys.Press(kKeyBreak).Type("never read\r");
        try {
            s.Read();
            ADD_FAILURE() << "ReadLine returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.kind, ProgramEnd::Kind::Break);
        }
        EXPECT_EQ(s.editor->entry(), c.entry);
        EXPECT_EQ(s.editor->cursorIndex(), c.entry.size());
        ExpectCursor(s.screen, c.row, c.column);
    }
}

TEST(LineEditor, EndOfInputRaisesError62AtTheEnd) {
    Session s;
    s.keys.Type("abcd").Press(kKeyLeft).Press(kKeyLeft).Type("x");
    try {
        s.Read();
        ADD_FAILURE() << "ReadLine returned";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code, kInputPastEndOfFile);
    }
    EXPECT_EQ(s.editor->entry(), "abxd");
    EXPECT_EQ(s.editor->cursorIndex(), 4U);
    ExpectRows(s.screen, {{5, "abxd"}});
    ExpectCursor(s.screen, 5, 5);
}

// Also when one editor reads two entries.
TEST(LineEditor, EveryEntryStartsEmptyInOverwriteMode) {
    Session s;
    s.keys.Press(kKeyInsert).Type("ab\r");
    EXPECT_EQ(s.Read(), "ab");
    s.screen.NewLine();
    s.keys.Type("cd").Press(kKeyHome).Type("x\r");
    EXPECT_EQ(s.editor->ReadLine(), "xd");
    EXPECT_EQ(s.keys.shapes[4], CursorShape::Underline) << "the first wait of the second entry";
    ExpectRows(s.screen, {{5, "ab"}, {6, "xd"}});
}

// --- Standard streams that are not the console -------------------------------------------------------------

TEST(LineEditor, RedirectedOutputGetsTheEntryOnceAtEnter) {
    struct Case {
        const char* name;
        bool inputIsConsole;
        std::map<int, std::string> rows;
        int cursorColumn;
        CursorShape shape;
    };
    const Case cases[] = {
        {"input from the console: the screen shows the echo", true, {{5, "ac"}}, 2, CursorShape::Underline},
        {"neither stream the console: nothing is shown", false, {}, 1, CursorShape::Hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        StringSink sink;
        s.output.RedirectTo(&sink);
        s.io.inputIsConsole = c.inputIsConsole;
        s.keys.Type("abc").Press(kKeyLeft).Press(kKeyBackspace).Press(kKeyEnter);
        EXPECT_EQ(s.Read(), "ac");
        EXPECT_EQ(sink.bytes(), "ac");
        ExpectRows(s.screen, c.rows);
        ExpectCursor(s.screen, 5, c.cursorColumn);
        for (const CursorShape shape : s.keys.shapes) EXPECT_EQ(shape, c.shape);
    }
}

// While standard output is redirected, each bell is byte 7 in the output at the point where it rang (before the
// entry, which is written at Enter), and nothing sounds on the screen.
TEST(LineEditor, RedirectedOutputGetsEachBellAsItsByte) {
    struct Case {
        const char* name;
        bool inputIsConsole;
        std::vector<Piece> script;  // followed by Enter
        std::string bytes;
    };
    const std::string full(255, 'a');
    const Case cases[] = {
        {"a bell key at the console", true, {"a", kKeyBell, "b"}, "\aab"},
        {"the bell codes from redirected input", false, {"a", 7, 12, "b", 30, 31}, "\a\a\a\aab"},
        {"a refused batch at the entry limit", false, {full, kKeyNoAction, "x", kKeyNoAction, "y"}, "\a\a" + full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        StringSink sink;
        s.output.RedirectTo(&sink);
        s.io.inputIsConsole = c.inputIsConsole;
        Load(s.keys, c.script);
        s.keys.Press(kKeyEnter);
        s.Read();
        EXPECT_EQ(sink.bytes(), c.bytes);
        EXPECT_EQ(s.Bells(), 0) << "nothing sounds on the screen";
    }
}

TEST(LineEditor, RedirectedInputWithTheConsoleAsOutputEchoes) {
    Session s;
    s.io.inputIsConsole = false;
    s.keys.Type("a\nb\r");
    EXPECT_EQ(s.Read(), "ab") << "a line feed does nothing";
    ExpectRows(s.screen, {{5, "ab"}});
    ExpectCursor(s.screen, 5, 3);
}

}  // namespace
}  // namespace chill
