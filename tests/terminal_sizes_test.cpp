// Tests of the renderer on the terminals people use: smaller and larger than the model, without background-colour
// erase, without cursor shapes, and the order of the hand-back at the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/screen_view.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/terminal_answers.h"
#include "tests/fake_terminal.h"
#include "tests/test_support.h"

namespace chill::terminal {
namespace {

using chill::testing::Escaped;
using chill::testing::FakeTerminal;

struct Rig {
    Rig(int rows, int columns, Capabilities capabilities = {}, chill::testing::EmulatorProfile profile = {})
        : renderer(capabilities), terminal(rows, columns, capabilities.backgroundColourErase, std::move(profile)) {
        renderer.SetSize(rows, columns);
        Feed([&](std::string& out) { renderer.Begin(out); });
    }
    // The take-over's questions, and the terminal's answers given to the renderer, as the host does.
    void Ask() {
        terminal.Feed(TakeOverQuestions());
        KeyDecoder decoder({}, [&](const TerminalAnswers& answers) { renderer.TakeAnswers(answers); });
        std::vector<KeyCode> keys;
        for (char byte : terminal.TakeAnswers()) decoder.Feed(static_cast<std::uint8_t>(byte), keys);
        EXPECT_TRUE(keys.empty());
        EXPECT_FALSE(decoder.Pending());
    }
    template <typename Step>
    std::string Feed(Step step) {
        std::string out;
        step(out);
        terminal.Feed(out);
        return out;
    }
    std::string Present(CursorShape shape = CursorShape::Underline) {
        return Feed([&](std::string& out) { renderer.Present(screen, shape, out); });
    }
    std::string End(EndPlace place = EndPlace::AtCursor) {
        return Feed(
            [&](std::string& out) { renderer.End(screen, screen.cursorRow(), screen.cursorColumn(), out, place); });
    }
    // The model's cell under the terminal's cell, through the view.
    const Cell& ModelAt(int row, int column) const {
        return screen.cell(row + renderer.viewTop() - 1, column + renderer.viewLeft() - 1);
    }
    ::testing::AssertionResult ShowsModel() const {
        for (int row = 1; row <= std::min(25, terminal.rows()); ++row) {
            for (int column = 1; column <= std::min(80, terminal.columns()); ++column) {
                const Cell& model = ModelAt(row, column);
                const auto& shown = terminal.at(row, column);
                const bool blank = model.glyph == ' ';
                const bool same = blank ? shown.codePoint == U' ' && shown.background == ((model.attribute >> 4) & 7)
                                        : static_cast<char32_t>(model.glyph) == shown.codePoint &&
                                              shown.foreground == (model.attribute & 15);
                if (!same) {
                    return ::testing::AssertionFailure()
                           << "cell " << row << "," << column << " shows U+" << std::hex
                           << static_cast<unsigned>(shown.codePoint) << std::dec << " bg " << shown.background;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    bool CursorInView() const {
        return terminal.cursorVisible() && terminal.cursorRow() == screen.cursorRow() - renderer.viewTop() + 1 &&
               terminal.cursorColumn() == std::min(screen.cursorColumn(), 80) - renderer.viewLeft() + 1;
    }

    TextScreen screen;
    Renderer renderer;
    FakeTerminal terminal;
};

// A pass's worth of lines, from row 1 down to the given row, and the cursor at the end of a prompt there.
void PromptAt(TextScreen& screen, int row, int column) {
    screen.SetColour(15);
    screen.MoveCursor(row, 1);
    screen.WriteText(std::string(static_cast<std::size_t>(column - 3), '.') + "? ");
}

struct ViewCase {
    const char* name;
    int rows;
    int columns;
    int cursorRow;  // where the prompt leaves the cursor
    int cursorColumn;
    int top;  // the view that must show it
    int left;
};

TEST(TerminalSizes, TheViewHoldsTheCursorAndMovesAsLittleAsItMust) {
    const ViewCase cases[] = {
        {"80x24, a prompt on row 24: rows 1 to 24", 24, 80, 24, 40, 1, 1},
        {"80x24, the cursor on row 25: rows 2 to 25", 24, 80, 25, 10, 2, 1},
        {"60x20, the run-again prompt on row 24", 20, 60, 24, 51, 5, 1},
        {"60x20, a long answer past column 60", 20, 60, 18, 70, 1, 11},
        {"20x5", 5, 20, 10, 48, 6, 29},
    };
    for (const ViewCase& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig(test.rows, test.columns);
        rig.screen.ClearScreen();
        rig.screen.SetColour(14);
        rig.screen.MoveCursor(3, 25);
        rig.screen.WriteText("Banner");
        PromptAt(rig.screen, 5, 20);
        rig.Present();
        EXPECT_EQ(rig.renderer.viewTop(), 1);
        EXPECT_TRUE(rig.ShowsModel());
        PromptAt(rig.screen, test.cursorRow, test.cursorColumn);
        rig.Present();
        EXPECT_EQ(rig.renderer.viewTop(), test.top);
        EXPECT_EQ(rig.renderer.viewLeft(), test.left);
        EXPECT_TRUE(rig.ShowsModel());
        EXPECT_TRUE(rig.CursorInView());
        EXPECT_EQ(rig.Present(), "") << "nothing changed";
        // Typing at the prompt does not move a view that holds the cursor.
        rig.screen.WriteText("1");
        rig.Present();
        EXPECT_EQ(rig.renderer.viewTop(), test.top);
        EXPECT_TRUE(rig.ShowsModel());
        EXPECT_TRUE(rig.CursorInView());
        // A clear brings the cursor home: the view follows it up.
        rig.screen.ClearScreen();
        rig.Present();
        EXPECT_EQ(rig.renderer.viewTop(), 1);
        EXPECT_EQ(rig.renderer.viewLeft(), 1);
        EXPECT_TRUE(rig.ShowsModel());
        EXPECT_TRUE(rig.CursorInView());
    }
}

TEST(TerminalSizes, ALargerTerminalIsClearedOutsideTheModelInItsOwnColours) {
    Rig rig(40, 120);
    // What an earlier screen left there.
    rig.screen.ClearScreen();
    PromptAt(rig.screen, 24, 40);
    rig.screen.NewLine();
    rig.screen.NewLine();
    rig.Present();
    rig.terminal.Resize(40, 120);  // the new cells are garbage
    rig.renderer.SetSize(40, 120);
    rig.Present();
    rig.screen.ClearScreen();
    PromptAt(rig.screen, 10, 30);
    rig.Present();
    EXPECT_TRUE(rig.ShowsModel());
    EXPECT_TRUE(rig.CursorInView());
    for (int row = 1; row <= 40; ++row) {
        for (int column = row <= 25 ? 81 : 1; column <= 120; ++column) {
            const auto& cell = rig.terminal.at(row, column);
            ASSERT_TRUE(cell.codePoint == U' ' && cell.background == FakeTerminal::kDefaultColour)
                << row << "," << column;
        }
    }
}

TEST(TerminalSizes, WithoutBackgroundColourEraseBlanksAreWrittenInTheirColours) {
    Capabilities screenLike;
    screenLike.backgroundColourErase = false;
    Rig rig(25, 80, screenLike);
    rig.screen.SetColour(15, 1);  // blue blanks: every one must show blue
    rig.screen.ClearScreen();
    PromptAt(rig.screen, 24, 30);
    rig.screen.NewLine();  // a scroll of the window
    rig.screen.WriteText("after the scroll");
    const std::string sent = rig.Present();
    EXPECT_TRUE(rig.ShowsModel());
    EXPECT_TRUE(rig.CursorInView());
    EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << "nothing is erased: " << Escaped(sent);
}

TEST(TerminalSizes, CursorShapesOnlyWhereTheTerminalHasThem) {
    Capabilities linuxLike;
    linuxLike.blockCursor.clear();
    linuxLike.underlineCursor.clear();
    linuxLike.cursorShapeReset.clear();
    linuxLike.xtermExtensions = false;
    Rig rig(25, 80, linuxLike);
    rig.screen.ClearScreen();
    PromptAt(rig.screen, 10, 30);
    std::string sent = rig.Present();
    sent += rig.End();
    EXPECT_EQ(rig.terminal.count("DECSCUSR"), 0) << Escaped(sent);
    EXPECT_EQ(rig.terminal.count("XTSAVE"), 0) << Escaped(sent);
    EXPECT_EQ(sent.find(" q"), std::string::npos);

    Rig xterm(25, 80);
    xterm.screen.ClearScreen();
    PromptAt(xterm.screen, 10, 30);
    xterm.Present();
    xterm.End();
    EXPECT_EQ(xterm.terminal.cursorStyle(), 2) << "xterm's own reset, a steady block, not DECSCUSR 0";
}

TEST(TerminalSizes, AltKeysAskedForAndTheTerminalsOwnSettingGivenBack) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "metaSendsEscape was on" : "metaSendsEscape was off");
        TextScreen screen;
        Renderer renderer;
        FakeTerminal terminal(25, 80);
        terminal.SetMetaSendsEscape(own);
        renderer.SetSize(25, 80);
        std::string out;
        renderer.Begin(out);
        terminal.Feed(out);
        EXPECT_TRUE(terminal.metaSendsEscape());
        out.clear();
        renderer.End(screen, 1, 1, out);
        terminal.Feed(out);
        EXPECT_EQ(terminal.metaSendsEscape(), own);
    }
}

struct HandBackCase {
    const char* name;
    EndPlace place;
    int row;  // where the cursor is at the end
    int column;
    int expectedRow;  // where the shell's next line starts
    int textRow = 3;  // where the program's text is then (a line feed on the last row scrolls it up)
};

TEST(TerminalSizes, TheShellsNextLineStartsInItsOwnColours) {
    const HandBackCase cases[] = {
        {"the normal end after the last line feed", EndPlace::AtCursor, 24, 1, 24},
        {"killed in the middle of an entry", EndPlace::FreshLine, 10, 48, 11},
        {"killed in an entry on the last row", EndPlace::FreshLine, 24, 30, 25},
        {"killed on row 25", EndPlace::FreshLine, 25, 30, 25, 2},
        {"killed at the start of an empty line", EndPlace::FreshLine, 24, 1, 24},
    };
    for (const HandBackCase& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig(25, 80);
        rig.screen.ClearScreen();
        rig.screen.SetColour(15);
        rig.screen.MoveCursor(3, 10);
        rig.screen.WriteText("the program's text");
        if (test.column > 1) {
            PromptAt(rig.screen, test.row, test.column);
        } else {
            rig.screen.MoveCursor(test.row, 1);
        }
        rig.Present();
        const std::string sent = rig.End(test.place);
        EXPECT_EQ(rig.terminal.cursorRow(), test.expectedRow) << Escaped(sent);
        EXPECT_EQ(rig.terminal.cursorColumn(), 1);
        EXPECT_EQ(rig.terminal.foreground(), FakeTerminal::kDefaultColour);
        EXPECT_EQ(rig.terminal.background(), FakeTerminal::kDefaultColour);
        for (int row = test.expectedRow; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                ASSERT_EQ(rig.terminal.at(row, column).background, FakeTerminal::kDefaultColour)
                    << row << "," << column << " " << Escaped(sent);
            }
        }
        EXPECT_EQ(rig.terminal.at(test.textRow, 10).codePoint, U't') << "the program's text stays";
        // Colours are reset before anything that starts the shell's line.
        EXPECT_LT(sent.find("\x1b[m"), sent.find("\x1b[J")) << Escaped(sent);
    }
}

struct LabelViewCase {
    const char* name;
    WindowSize window;
    int cursorRow;
    bool labelsOn;
    int top;
};

// The key labels on row 25 are seen on a window of fewer rows whenever the cursor's row lets the view hold both.
TEST(TerminalSizes, TheViewHoldsTheKeyLabelsWhileTheyAreOn) {
    const LabelViewCase cases[] = {
        {"80x24, labels on, the cursor on row 10", {24, 80}, 10, true, 2},
        {"80x24, labels off", {24, 80}, 10, false, 1},
        {"80x24, labels on, the cursor on row 1", {24, 80}, 1, true, 1},
        {"80x24, labels on, the cursor on row 2", {24, 80}, 2, true, 2},
        {"80x24, labels on, the cursor on row 25", {24, 80}, 25, true, 2},
        {"60x20, labels on, the cursor on row 10", {20, 60}, 10, true, 6},
        {"60x20, labels on, the cursor on row 3", {20, 60}, 3, true, 1},
        {"80x25, labels on", {25, 80}, 10, true, 1},
        {"a larger window, labels on", {40, 120}, 10, true, 1},
        {"an unknown size, labels on", {0, 0}, 10, true, 1},
        {"one row, labels on", {1, 80}, 10, true, 10},
    };
    for (const LabelViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenView view = ViewOf(c.window, c.cursorRow, 1, ScreenView{1, 1, 0, 0}, c.labelsOn);
        EXPECT_EQ(view.top, c.top);
        EXPECT_TRUE(view.Shows(c.cursorRow, 1));
    }
}

TEST(TerminalSizes, At80x24TheKeyLabelsAreSeenOnTheLastRow) {
    Rig rig(24, 80);
    rig.screen.ClearScreen();
    PromptAt(rig.screen, 10, 47);
    rig.Present();
    EXPECT_EQ(rig.renderer.viewTop(), 1);
    rig.screen.SetKeyLabels(true);
    rig.Present();
    EXPECT_EQ(rig.renderer.viewTop(), 2);
    EXPECT_TRUE(rig.ShowsModel());
    EXPECT_TRUE(rig.CursorInView());
    EXPECT_NE(rig.terminal.at(24, 1).codePoint, U'#');
    EXPECT_EQ(rig.terminal.at(24, 1).codePoint, static_cast<char32_t>(rig.screen.cell(25, 1).glyph));
}

// After a glyph in the last column kitty counts a cursor-left from one column further right than xterm does: no
// relative move starts there, so both show the same cells.
TEST(TerminalSizes, MovesFromTheLastColumnAgreeOnEveryEmulator) {
    for (const chill::testing::EmulatorProfile& profile :
         {chill::testing::emulators::kXterm, chill::testing::emulators::kKitty}) {
        SCOPED_TRACE(profile.name);
        Rig rig(25, 80, {}, profile);
        rig.screen.ClearScreen();
        // 80 characters typed at a row's start, the cursor back ten columns, a letter there.
        rig.screen.MoveCursor(5, 1);
        rig.screen.WriteText(std::string(80, 'x'));
        rig.Present();
        rig.screen.MoveCursor(5, 71);
        rig.screen.WriteText("X");
        rig.Present();
        EXPECT_TRUE(rig.ShowsModel());
        EXPECT_TRUE(rig.CursorInView());
        // A prompt that fills the last row, then its entry erased back to the prompt: each erase starts from there.
        rig.screen.MoveCursor(24, 1);
        rig.screen.WriteText(std::string(78, '.') + "? ");
        rig.Present();
        rig.screen.MoveCursor(24, 79);
        rig.screen.WriteText("ab");
        rig.Present();
        rig.screen.MoveCursor(24, 79);
        rig.screen.WriteText("  ");
        rig.screen.MoveCursor(24, 79);
        rig.Present();
        EXPECT_TRUE(rig.ShowsModel());
        EXPECT_TRUE(rig.CursorInView());
        // Lines longer than a row, scrolled up from the bottom.
        for (int line = 0; line < 3; ++line) {
            rig.screen.WriteText(std::string(85, static_cast<char>('a' + line)));
            rig.Present();
            rig.screen.MoveCursor(rig.screen.cursorRow(), 3);
            rig.screen.WriteText("-");
            rig.screen.NewLine();
            rig.Present();
            EXPECT_TRUE(rig.ShowsModel());
        }
    }
}

struct EmulatorCase {
    const char* name;
    chill::testing::EmulatorProfile profile;
    bool describedShapes;  // the description has Ss and Se (xterm's)
    int overwriteStyle;    // the cursor style shown in overwrite mode (-1: none sent)
    int insertStyle;       // in insert mode
    int styleAfter;        // the cursor style after the end (-1: none sent)
    bool cursorColour;
    bool handedBack = true;  // the cursor's shape and colour after the end as the user had them
};

// Each emulator as it answers the take-over's questions (the answers recorded from the real emulators, each with a
// cursor of its own configured where it has one): the program's shapes where it can show them, its own shape back
// at the end, and the cursor's colour where it would vanish.
TEST(TerminalSizes, EveryEmulatorGetsItsOwnCursorBack) {
    namespace emulators = chill::testing::emulators;
    const EmulatorCase cases[] = {
        {"xterm with an underline cursor configured", emulators::kXterm, true, 3, 1, 4, false},
        {"kitty with a beam configured: 0 gives it back", emulators::kKitty, false, 3, 1, 0, false},
        {"mlterm: a steady block for the underline it cannot show", emulators::kMlterm, false, 2, 1, 2, false},
        {"VTE (lxterminal): its configured shape", emulators::kVte, true, 3, 1, 0, false},
        // An underline configured comes back as a block, and the colour stays.
        {"rxvt-unicode with an underline configured", emulators::kRxvtUnicode, false, 3, 1, 2, true, false},
        {"st: answers DA1 only, Ss in its description", emulators::kSt, true, 3, 1, 2, false},
        {"tmux: tells its kind only", emulators::kTmux, true, 3, 1, 2, false},
        {"no shapes at all", emulators::kNoShapes, false, -1, -1, -1, false},
    };
    for (const EmulatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Capabilities capabilities;
        if (!c.describedShapes) {
            capabilities.blockCursor.clear();
            capabilities.underlineCursor.clear();
            capabilities.cursorShapeReset.clear();
        }
        Rig rig(25, 80, capabilities, c.profile);
        rig.Ask();
        rig.screen.ClearScreen();
        PromptAt(rig.screen, 10, 47);
        rig.Present(CursorShape::HalfBlock);  // the insert shape
        EXPECT_EQ(rig.terminal.cursorStyle(), c.insertStyle);
        rig.Present(CursorShape::Underline);
        EXPECT_EQ(rig.terminal.cursorStyle(), c.overwriteStyle);
        EXPECT_EQ(rig.terminal.cursorColour().empty(), !c.cursorColour);
        const std::string sent = rig.End();
        EXPECT_EQ(rig.terminal.cursorStyle(), c.styleAfter) << Escaped(sent);
        const testing::TerminalModes after = rig.terminal.Modes();
        EXPECT_EQ(after.ownCursorShape && after.ownCursorColour, c.handedBack) << Escaped(sent);
    }
}

TEST(TerminalSizes, TheKeypadIsInTransmitModeWhileTheProgramRuns) {
    Capabilities capabilities;
    capabilities.keypadTransmit = "\x1b[?1h\x1b=";
    capabilities.keypadLocal = "\x1b[?1l\x1b>";
    Rig rig(25, 80, capabilities);
    EXPECT_TRUE(rig.terminal.applicationCursorKeys());
    EXPECT_TRUE(rig.terminal.applicationKeypad());
    rig.screen.ClearScreen();
    rig.Present();
    rig.End();
    EXPECT_FALSE(rig.terminal.applicationCursorKeys());
    EXPECT_FALSE(rig.terminal.applicationKeypad());
    // The crash handler's give-back has it too.
    rig.Feed([&](std::string& out) { rig.renderer.Begin(out); });
    EXPECT_TRUE(rig.terminal.applicationKeypad());
    rig.terminal.Feed(rig.renderer.EmergencyGiveBack());
    EXPECT_FALSE(rig.terminal.applicationKeypad());
    EXPECT_FALSE(rig.terminal.applicationCursorKeys());
}

}  // namespace
}  // namespace chill::terminal
