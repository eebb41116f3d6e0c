// The real program on a real terminal (a private tmux server, 80x25): colours, glyphs, cursor, the ends and the
// terminal modes put back after each of them.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/expected.h"
#include "tests/tmux_session.h"

namespace chill {
namespace {

using testing::TmuxSession;

const std::string kProgram = CHILL_BINARY;
const std::string kRunAgain{testing::kRunAgainPrompt};

TEST(Terminal, WholePassWithColoursAndCursor) {
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?")) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForCursor(10, 47)) << tmux.Dump();
    tmux.Keys("15 Enter");
    ASSERT_TRUE(tmux.WaitForText("Farenheit?")) << tmux.Dump();
    tmux.Keys("20 Enter");
    ASSERT_TRUE(tmux.WaitForText("(E)xit?")) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForRow(20, std::string(testing::kResultOfFifteenAndTwenty))) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForCursor(24, 50)) << tmux.Dump();
    // Yellow banner, light cyan title, bright white prompts, light green result: SGR 93, 96, 97, 92.
    EXPECT_NE(tmux.Row(3, true).find("\x1b[93m"), std::string::npos) << tmux.Row(3, true);
    EXPECT_NE(tmux.Row(6, true).find("\x1b[96m"), std::string::npos) << tmux.Row(6, true);
    EXPECT_NE(tmux.Row(10, true).find("\x1b[97m"), std::string::npos) << tmux.Row(10, true);
    EXPECT_NE(tmux.Row(20, true).find("\x1b[92m"), std::string::npos) << tmux.Row(20, true);
    EXPECT_EQ(tmux.Row(3), "                        Frostline Weather Instruments Co");
    tmux.Keys("x Enter");
    EXPECT_EQ(tmux.ExitStatus(), 0) << tmux.Dump();
    EXPECT_TRUE(tmux.ModesRestored());
    // One row up after the answer's line end; the cursor on the blank row 24 for the shell.
    EXPECT_TRUE(tmux.WaitForRow(23, std::string(kRunAgain) + "x")) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForRow(19, std::string(testing::kResultOfFifteenAndTwenty))) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForCursor(24, 1)) << tmux.Dump();
}

TEST(Terminal, BreakAtTheRunAgainPromptShowsTheExitPrompt) {
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    tmux.Keys("15 Enter 20 Enter");
    ASSERT_TRUE(tmux.WaitForText("(E)xit?"));
    tmux.Keys("r C-c");
    ASSERT_TRUE(tmux.WaitForText(std::string(testing::kHitAnyKey))) << tmux.Dump();
    EXPECT_EQ(tmux.Row(24), std::string(kRunAgain) + "r*Break*");
    EXPECT_EQ(tmux.Row(25), std::string(testing::kHitAnyKey));
    EXPECT_EQ(tmux.PressUntilExit("C-c"), 0) << tmux.Dump();
    EXPECT_TRUE(tmux.ModesRestored());
    EXPECT_TRUE(tmux.WaitForRow(24, std::string(testing::kHitAnyKey))) << tmux.Dump();
}

TEST(Terminal, ErrorReportThenAnyKey) {
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    tmux.Literal("-1");
    tmux.Keys("Enter 5 Enter");
    ASSERT_TRUE(tmux.WaitForText("Hit any key")) << tmux.Dump();
    EXPECT_EQ(tmux.Row(18), "");
    EXPECT_EQ(tmux.Row(19), "Illegal function call in module CHILL    at address 0001:001D");
    EXPECT_EQ(tmux.Row(20), "");
    EXPECT_EQ(tmux.Row(21), std::string(testing::kHitAnyKey));
    EXPECT_EQ(tmux.PressUntilExit("Left"), 0) << tmux.Dump();
    EXPECT_TRUE(tmux.ModesRestored());
    EXPECT_TRUE(tmux.WaitForCursor(22, 1)) << tmux.Dump();
}

TEST(Terminal, SignalsFromAnotherProcessRestoreThenKill) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        TmuxSession tmux(kProgram);
        ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
        const int pid = tmux.ProgramPid();
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        EXPECT_EQ(tmux.ExitStatus(), 128 + signal) << tmux.Dump();
        EXPECT_TRUE(tmux.ModesRestored()) << tmux.Read("pre") << " / " << tmux.Read("post");
    }
}

TEST(Terminal, EditingKeysAndCodePageGlyphs) {
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    // Ctrl-A is the character 1 (a smiley); typed UTF-8 becomes its code-page byte: shade 176, block 219, house 127.
    tmux.Keys("C-a");
    tmux.Literal("\u2591\u2588\u2302");
    tmux.Keys("Left Left BSpace");
    ASSERT_TRUE(tmux.WaitForText("velocity? \u263A\u2588\u2302")) << tmux.Dump();
    tmux.Keys("Home Delete End");
    tmux.Literal("x");
    ASSERT_TRUE(tmux.WaitForText("velocity? \u2588\u2302x")) << tmux.Dump();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitForRow(10, testing::AsRow(testing::kVelocityPrompt))) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForCursor(10, 47)) << tmux.Dump();
    tmux.Keys("C-c");
    ASSERT_TRUE(tmux.WaitForText("Hit any key")) << tmux.Dump();
    EXPECT_EQ(tmux.PressUntilExit("Enter"), 0);
    EXPECT_TRUE(tmux.ModesRestored());
}

// Editing keys as a real terminal sends them, one entry after the other at the velocity prompt (Esc erases each).
TEST(Terminal, EditingKeysAsTheTerminalSendsThem) {
    struct Case {
        const char* keys;  // tmux key names; literal text in quotes
        std::string entry;
        int column;  // of the cursor; the entry starts in column 47
    };
    const Case cases[] = {
        {"a b c Home BSpace", "bc", 47},
        {"a b Space Space c d C-Left", "ab  cd", 51},
        {"a b Space Space c d C-Left C-Left C-Right", "ab  cd", 51},
        {"a b c Left Left IC X", "aXbc", 49},
        {"a b c Left Left IC X Left Y", "aYbc", 49},
        {"a b Tab", "ab", 55},
        {"a b c d Home Right C-e", "a", 48},
        {"a b Right Right", "ab", 51},
        {"a b c Home X Y", "XYc", 49},
        {"a b Up F1 PageUp M-x", "ab", 49},
        {"a b c Home DC End", "bc", 49},
    };
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    const std::string prompt{testing::kVelocityPrompt};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        tmux.Keys(c.keys);
        EXPECT_TRUE(tmux.WaitForRow(10, prompt + c.entry)) << tmux.Dump();
        EXPECT_TRUE(tmux.WaitForCursor(10, c.column)) << tmux.Cursor().second;
        // Esc is known only when nothing follows it for a moment: wait until it has erased the entry.
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.WaitForRow(10, testing::AsRow(testing::kVelocityPrompt))) << tmux.Dump();
    }
    tmux.Keys("1 5 Left Right Enter");
    ASSERT_TRUE(tmux.WaitForText("The wind velocity is  15  miles per hour.")) << tmux.Dump();
    tmux.Keys("C-c");
    ASSERT_TRUE(tmux.WaitForText("Hit any key"));
    EXPECT_EQ(tmux.PressUntilExit("Enter"), 0);
    EXPECT_TRUE(tmux.ModesRestored());
}

TEST(Terminal, KeyLabelsStayOnRow25WhileTheWindowScrolls) {
    TmuxSession tmux(kProgram);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    tmux.Keys("C-t");
    ASSERT_TRUE(tmux.WaitForRow(25, testing::AsRow(testing::KeyLabelRow()))) << tmux.Dump();
    tmux.Keys("15 Enter 20 Enter");
    ASSERT_TRUE(tmux.WaitForText("(E)xit?"));
    tmux.Keys("x Enter");
    ASSERT_EQ(tmux.ExitStatus(), 0);
    // The last line end scrolled rows 1 to 24 only; the end blanked the label row.
    EXPECT_TRUE(tmux.WaitForRow(23, std::string(kRunAgain) + "x")) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForRow(25, "")) << tmux.Dump();
    EXPECT_TRUE(tmux.ModesRestored());
}

TEST(Terminal, ShellOutputWrapsNormallyAfterTheEnd) {
    TmuxSession tmux(kProgram + "; printf '%090d|' 0");
    ASSERT_TRUE(tmux.WaitForText("wind velocity?"));
    tmux.Keys("0 Enter 0 Enter x Enter");
    ASSERT_EQ(tmux.ExitStatus(), 0) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForRow(25, "0000000000|")) << tmux.Dump();
    EXPECT_EQ(tmux.Row(24), std::string(80, '0')) << tmux.Dump();
}

// The editing keys as st, rxvt-unicode and kitty send them with the keypad in transmit mode (recorded from the
// real emulators), in a pane whose TERM names that emulator: the program puts the keypad in transmit mode, decodes
// the keys as the description gives them, and puts the keypad back at the end.
TEST(Terminal, EachEmulatorsOwnKeysUnderItsOwnDescription) {
    struct Emulator {
        const char* term;
        std::string home, end, left, insert, del, ctrlLeft, ctrlEnd;
    };
    const std::string e = "\x1b";
    const Emulator emulators[] = {
        {"st-256color", e + "[1~", e + "[4~", e + "OD", e + "[2~", e + "[3~", e + "[1;5D", e + "[1;5F"},
        {"rxvt-unicode-256color", e + "[7~", e + "[8~", e + "[D", e + "[2~", e + "[3~", e + "Od", e + "[8^"},
        {"xterm-kitty", e + "OH", e + "OF", e + "OD", e + "[2~", e + "[3~", e + "[1;5D", e + "[1;5F"},
    };
    const std::string prompt{testing::kVelocityPrompt};
    for (const Emulator& emulator : emulators) {
        SCOPED_TRACE(emulator.term);
        if (testing::RunCommand(std::string("infocmp ") + emulator.term + " >/dev/null 2>&1 && echo found") !=
            "found\n") {
            ADD_FAILURE() << "no description of " << emulator.term << " (Debian: ncurses-term, kitty-terminfo)";
            continue;
        }
        TmuxSession tmux(kProgram, 80, 25, emulator.term);
        ASSERT_TRUE(tmux.WaitForText("wind velocity?")) << tmux.Dump();
        EXPECT_NE(tmux.Format("#{keypad_cursor_flag}#{keypad_flag}"), "00") << "the keypad in transmit mode";
        tmux.Literal("abc");
        tmux.Bytes(emulator.home + emulator.del + emulator.end + emulator.left + emulator.insert);
        tmux.Literal("X");
        EXPECT_TRUE(tmux.WaitForRow(10, prompt + "bXc")) << tmux.Dump();
        EXPECT_TRUE(tmux.WaitForCursor(10, 49)) << tmux.Cursor().second;
        tmux.Bytes(emulator.ctrlLeft + emulator.ctrlEnd);
        EXPECT_TRUE(tmux.WaitForRow(10, testing::AsRow(testing::kVelocityPrompt))) << tmux.Dump();
        tmux.Keys("C-c");
        ASSERT_TRUE(tmux.WaitForText("Hit any key")) << tmux.Dump();
        EXPECT_EQ(tmux.PressUntilExit("Enter"), 0);
        EXPECT_TRUE(tmux.ModesRestored());
        EXPECT_EQ(tmux.Format("#{keypad_cursor_flag}#{keypad_flag}"), "00") << "the keypad given back";
    }
}

}  // namespace
}  // namespace chill
