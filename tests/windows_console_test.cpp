// The Windows program on a console: Wine's console in a private tmux server, driven like the POSIX program's
// terminal tests. CHILL_WINDOWS_PROGRAM names a command that starts chill.exe (tools/windows-tests makes one);
// without it, the commands that the test run's Wine fixture made (tests/windows/wine_fixture.sh, for the
// cross build in build-windows) are used, and where there are none these tests are skipped with its reason. The
// tests of other window sizes, of redirected input and of the ends also need CHILL_WINDOWS_HELPER, a command that
// starts the console helper (tests/windows/console_helper.cpp), and CHILL_WINDOWS_EXE, chill.exe's path as
// Windows programs name it. The test of Wine's console window (its own window, not a terminal) needs
// CHILL_WINDOWS_CONSOLE_WINDOW (or the fixture's), a command that starts Wine's console program, with Xvfb and
// xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/tmux_session.h"

namespace chill {
namespace {

using testing::TmuxSession;

constexpr const char* kRunAgain = "                         (R)un again, or (E)xit? ";
constexpr const char* kVelocityPrompt = "      Please enter the present wind velocity?";

// The first start of a Wine prefix takes seconds: every wait allows for it.
constexpr std::chrono::seconds kStartDeadline{30};

class WindowsConsole : public ::testing::Test {
protected:
    void SetUp() override {
        const auto variable = [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value != nullptr ? value : "");
        };
        program_ = variable("CHILL_WINDOWS_PROGRAM");
        if (!program_.empty()) {
            helper_ = variable("CHILL_WINDOWS_HELPER");
            exe_ = variable("CHILL_WINDOWS_EXE");
            consoleWindow_ = variable("CHILL_WINDOWS_CONSOLE_WINDOW");
            return;
        }
        const std::filesystem::path wine = CHILL_WINE_FIXTURE;
        if (std::filesystem::exists(wine / "chill-under-wine")) {
            program_ = (wine / "chill-under-wine").string();
            helper_ = (wine / "helper-under-wine").string();
            if (std::filesystem::exists(wine / "console-window-under-wine")) {
                consoleWindow_ = (wine / "console-window-under-wine").string();
            }
            exe_ = FirstLine(testing::ReadFile(wine / "exe"));
            return;
        }
        std::string reason = FirstLine(testing::ReadFile(wine / "unavailable"));
        if (reason.empty()) reason = "no Wine fixture ran; tools/windows-tests build runs these tests";
        GTEST_SKIP() << reason;
    }
    static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
    // A session that shows the velocity prompt and takes keys. Wine's console switches the terminal's modes as it
    // starts, and the first start in a new prefix can drop keys typed meanwhile. A key typed while the terminal
    // still echoes shows as the terminal's echo (in its default colour) and may never reach the program, whose
    // picture of the window then lacks it: so nothing is typed before the terminal stops echoing, and a probe
    // character is typed until the program's own echo of it shows (in the prompt's colour), then erased with
    // Backspace, however many of the probes arrived. (No Escape here: under load Wine can take an Escape and the
    // key after it as one Alt key.)
    std::unique_ptr<TmuxSession> Start() const { return Start(program_); }
    std::unique_ptr<TmuxSession> Start(const std::string& command, int width = 80, int height = 25) const {
        auto tmux = std::make_unique<TmuxSession>(command, width, height);
        EXPECT_TRUE(tmux->WaitForText("wind velocity?", kStartDeadline)) << tmux->Dump();
        const std::string tty = tmux->Format("#{pane_tty}");
        EXPECT_TRUE(tmux->WaitFor(
            [&] {
                const std::string modes = testing::RunCommand("stty -a -F " + testing::Quoted(tty) + " 2>&1");
                return modes.find(" -echo ") != std::string::npos && modes.find(" -icanon ") != std::string::npos;
            },
            kStartDeadline))
            << "the terminal still echoes: " << testing::RunCommand("stty -a -F " + testing::Quoted(tty) + " 2>&1");
        const std::string probe = std::string(kVelocityPrompt) + " 1";
        const bool shown = tmux->WaitFor(
            [&] {
                tmux->Literal("1");
                return tmux->WaitFor(
                    [&] {
                        return tmux->Row(10).starts_with(probe) &&
                               tmux->Row(10, true).find("wind velocity? 1") != std::string::npos;
                    },
                    std::chrono::seconds(1));
            },
            kStartDeadline);
        EXPECT_TRUE(shown) << "no key reached the program" << tmux->Dump();
        const bool erased = tmux->WaitFor(
            [&] {
                if (tmux->Row(10) == kVelocityPrompt) return true;
                tmux->Keys("BSpace");
                return tmux->WaitFor([&] { return tmux->Row(10) == kVelocityPrompt; }, std::chrono::seconds(1));
            },
            kStartDeadline);
        EXPECT_TRUE(erased) << tmux->Dump();
        return tmux;
    }

    // Every terminal mode is given back: the modes recorded after the end (once written) are those before.
    static bool ModesGivenBack(const TmuxSession& tmux) {
        tmux.WaitFor([&] { return !tmux.Read("pre").empty() && !tmux.Read("post").empty(); });
        return !tmux.Read("pre").empty() && tmux.Read("pre") == tmux.Read("post");
    }

    // The console helper's run of a command line (words with no blank in them) in one of its modes, recording the
    // console's state in this test's folder; skips the test when the helper is not given.
    std::string Helper(const std::string& mode, const std::string& command) const {
        if (helper_.empty() || exe_.empty()) return {};
        std::string line = testing::Quoted(helper_) + " " + testing::Quoted(WindowsPath(state_)) + " " + mode;
        std::istringstream words(command);
        for (std::string word; words >> word;) line += " " + testing::Quoted(word);
        return line;
    }
    // A file of this test's folder as Windows programs under Wine name it.
    static std::string WindowsPath(const std::filesystem::path& path) {
        std::string name = "Z:" + path.string();
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        return name;
    }
    // What the helper recorded once the command ended: the console before, after, and the command's status.
    struct ConsoleRecord {
        std::string before;
        std::string after;
        std::string status;
    };
    ConsoleRecord Recorded(const TmuxSession& tmux) const {
        tmux.WaitFor([&] { return std::filesystem::exists(state_); });
        ConsoleRecord record;
        std::istringstream lines(testing::ReadFile(state_));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("before: ")) record.before = line.substr(8);
            if (line.starts_with("after: ")) record.after = line.substr(7);
            if (line.starts_with("status: ")) record.status = line.substr(8);
        }
        return record;
    }

    std::string program_;
    std::string helper_;
    std::string consoleWindow_;  // starts Wine's console program in its own window
    std::string exe_;            // chill.exe, as Windows programs name it
    testing::TempDir folder_{"chill-windows"};
    std::filesystem::path state_ = folder_.path() / "console";
};

#define SKIP_WITHOUT_HELPER(command) \
    if ((command).empty())           \
    GTEST_SKIP() << "CHILL_WINDOWS_HELPER or CHILL_WINDOWS_EXE is not set (tools/windows-tests sets them)"

// Every row of the window, with what the screen does not cover.
std::string Rows(const TmuxSession& tmux) {
    std::string rows;
    for (const std::string& row : tmux.Screen()) rows += row + "|\n";
    return rows;
}
// Whether the window shows nothing beyond the screen's 80 columns and 25 rows, and no old text anywhere.
bool OnlyTheScreen(const TmuxSession& tmux, int height) {
    const std::vector<std::string> rows = tmux.Screen();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].find("old") != std::string::npos) return false;
        if (rows[row].size() > 80) return false;
        if (static_cast<int>(row) >= height && !rows[row].empty()) return false;
    }
    return true;
}

// Whether the cursor is shown just after `text` (a prompt and what was typed at it) on its row.
bool AtPrompt(const TmuxSession& tmux, const std::string& text) {
    if (!tmux.CursorShown()) return false;
    const auto [row, column] = tmux.Cursor();
    const std::string line = tmux.Row(row);
    const std::size_t at = line.find(text.substr(0, text.find_last_not_of(' ') + 1));
    return at != std::string::npos && static_cast<int>(at + text.size()) + 1 == column;
}

TEST_F(WindowsConsole, PassesWithColoursAndCursorThenRunAgainAndExit) {
    const auto tmux = Start();
    EXPECT_EQ(tmux->Cursor(), std::make_pair(10, 47));
    tmux->Keys("15 Enter");
    ASSERT_TRUE(tmux->WaitForText("Farenheit?")) << tmux->Dump();
    tmux->Keys("20 Enter");
    ASSERT_TRUE(tmux->WaitForText("(E)xit?")) << tmux->Dump();
    EXPECT_EQ(tmux->Row(3), "                        Frostline Weather Instruments Co");
    EXPECT_EQ(tmux->Row(20), "            The windchill temperature is -4  degrees Farenheit.");
    EXPECT_EQ(tmux->Cursor(), std::make_pair(24, 50));
    // Yellow banner, light cyan title, bright white prompts, light green result: SGR 93, 96, 97, 92.
    EXPECT_NE(tmux->Row(3, true).find("\x1b[93m"), std::string::npos) << tmux->Row(3, true);
    EXPECT_NE(tmux->Row(6, true).find("\x1b[96m"), std::string::npos) << tmux->Row(6, true);
    EXPECT_NE(tmux->Row(10, true).find("\x1b[97m"), std::string::npos) << tmux->Row(10, true);
    EXPECT_NE(tmux->Row(20, true).find("\x1b[92m"), std::string::npos) << tmux->Row(20, true);
    // r runs again: a cleared screen with the velocity prompt alone.
    tmux->Keys("r Enter");
    ASSERT_TRUE(tmux->WaitForRow(20, "")) << tmux->Dump();
    ASSERT_TRUE(tmux->WaitForRow(10, kVelocityPrompt)) << tmux->Dump();
    EXPECT_EQ(tmux->Cursor(), std::make_pair(10, 47));
    tmux->Keys("0 Enter");
    ASSERT_TRUE(tmux->WaitForText("Farenheit?")) << tmux->Dump();
    tmux->Keys("0 Enter");
    ASSERT_TRUE(tmux->WaitForText("(E)xit?")) << tmux->Dump();
    EXPECT_EQ(tmux->Row(20), "            The windchill temperature is  48  degrees Farenheit.");
    tmux->Keys("x Enter");
    EXPECT_EQ(tmux->ExitStatus(), 0) << tmux->Dump();
    EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
    EXPECT_EQ(tmux->Row(23), std::string(kRunAgain) + "x");
    EXPECT_EQ(tmux->Cursor(), std::make_pair(24, 1));
}

TEST_F(WindowsConsole, ErrorReportThenAnyKey) {
    const auto tmux = Start();
    tmux->Literal("-1");
    tmux->Keys("Enter 5 Enter");
    ASSERT_TRUE(tmux->WaitForText("Hit any key")) << tmux->Dump();
    EXPECT_EQ(tmux->Row(18), "");
    EXPECT_EQ(tmux->Row(19), "Illegal function call in module CHILL    at address 0001:001D");
    EXPECT_EQ(tmux->Row(20), "");
    EXPECT_EQ(tmux->Row(21), "Hit any key to return to system");
    EXPECT_EQ(tmux->PressUntilExit("Left"), 0) << tmux->Dump();
    EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
    EXPECT_EQ(tmux->Cursor(), std::make_pair(22, 1));
}

TEST_F(WindowsConsole, BreakAtTheRunAgainPromptShowsTheExitPrompt) {
    const auto tmux = Start();
    tmux->Keys("15 Enter 20 Enter");
    ASSERT_TRUE(tmux->WaitForText("(E)xit?")) << tmux->Dump();
    // Wine's console leaves Ctrl-C to the terminal, which makes it an interrupt and drops the keys not yet read:
    // the r is typed first and seen before the break.
    tmux->Keys("r");
    ASSERT_TRUE(tmux->WaitForText("(E)xit? r")) << tmux->Dump();
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << tmux->Dump();
    EXPECT_EQ(tmux->Row(24), std::string(kRunAgain) + "r*Break*");
    EXPECT_EQ(tmux->Row(25), "Hit any key to return to system");
    EXPECT_EQ(tmux->PressUntilExit("C-c"), 0) << tmux->Dump();
    EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
    EXPECT_EQ(tmux->Row(24), "Hit any key to return to system");
}

// Ctrl-T shows the key labels on the screen's row 25 and takes them away again. On a console of 24 rows the window
// shows rows 2 to 25 while the labels are on, as the POSIX terminal of 24 rows does, and keeps that view after.
TEST_F(WindowsConsole, KeyLabelLineOnAndOff) {
    struct Case {
        int rows;
        int labelsRow;  // the window's row that shows them
        int cursorRow;  // the velocity prompt's row on the window
    };
    for (const Case& c : {Case{25, 25, 10}, Case{24, 24, 9}}) {
        SCOPED_TRACE(c.rows);
        const std::string command = c.rows == 25 ? program_ : Helper("console", exe_);
        SKIP_WITHOUT_HELPER(command);
        const auto tmux = Start(command, 80, c.rows);
        tmux->Keys("C-t");
        ASSERT_TRUE(
            tmux->WaitForRow(c.labelsRow, "1       2       3       4       5       6       7       8       9       10"))
            << Rows(*tmux);
        EXPECT_EQ(tmux->Cursor(), std::make_pair(c.cursorRow, 47));
        EXPECT_TRUE(tmux->Row(c.cursorRow).starts_with(kVelocityPrompt)) << Rows(*tmux);
        tmux->Keys("C-t");
        ASSERT_TRUE(tmux->WaitForRow(c.labelsRow, "")) << Rows(*tmux);
        tmux->Keys("C-c");
        ASSERT_TRUE(tmux->WaitForText("Hit any key")) << tmux->Dump();
        EXPECT_EQ(tmux->PressUntilExit("Enter"), 0) << tmux->Dump();
        if (c.rows == 25) {
            EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
        }
    }
}

// Editing keys and code-page glyphs, one entry after the other at the velocity prompt (Esc erases each). Wine's
// console takes Home and End only in their ESC [ H and ESC [ F forms, so those are typed as such.
TEST_F(WindowsConsole, EditingKeysAndCodePageGlyphs) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // tmux key names; a step that starts with '=' is literal text
        std::string entry;
        int column;  // of the cursor; the entry starts in column 47
    };
    const Case cases[] = {
        {"Ctrl-A is the smiley; typed glyphs are their code-page bytes; Left and Backspace",
         {"C-a", "=\u2591\u2588\u2302", "Left Left BSpace"},
         "\u263A\u2588\u2302",
         48},
        {"Home, Delete, End", {"=abc", "=\x1b[H", "Delete", "=\x1b[F", "=x"}, "bcx", 50},
        {"words: Ctrl-Left twice, Insert, Ctrl-Right, Ctrl-End",
         {"=ab  cd", "C-Left C-Left Insert", "=Z", "C-Right C-End"},
         "Zab",
         52},
        {"Alt-a, Up and F1 do nothing to the entry; Tab to the next multiple of 8",
         {"=Zab", "M-a Up F1 Tab", "=y"},
         "Zab     y",
         56},
    };
    const auto tmux = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& step : c.keys) {
            if (step.starts_with('=')) {
                tmux->Literal(step.substr(1));
            } else {
                tmux->Keys(step);
            }
        }
        const std::string row = std::string(kVelocityPrompt) + " " + c.entry;
        EXPECT_TRUE(tmux->WaitFor([&] { return tmux->Row(10) == row && tmux->Cursor().second == c.column; }))
            << tmux->Dump();
        tmux->Keys("Escape");
        ASSERT_TRUE(tmux->WaitForRow(10, kVelocityPrompt)) << tmux->Dump();
    }
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("Hit any key")) << tmux->Dump();
    EXPECT_EQ(tmux->PressUntilExit("Enter"), 0) << tmux->Dump();
    EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
}

// A console window larger than the screen (120x30, as Windows opens one) that holds earlier output: the screen at
// the window's top-left and nothing else on the window, at the first prompt and after the end, where what cmd
// writes next comes on the line below the program's last text. The console is given back as it was found.
TEST_F(WindowsConsole, LargerConsoleWithEarlierOutputShowsOnlyTheScreen) {
    std::string earlier;
    for (int line = 1; line <= 40; ++line) earlier += std::string(119, static_cast<char>('a' + line % 26)) + " old\r\n";
    ASSERT_TRUE(testing::WriteFile(folder_.path() / "earlier.txt", earlier));
    const std::string command =
        Helper("console", "cmd /c type " + WindowsPath(folder_.path() / "earlier.txt") + " & " + exe_ + " & echo NEXT");
    SKIP_WITHOUT_HELPER(command);
    const auto tmux = Start(command, 120, 30);
    EXPECT_TRUE(OnlyTheScreen(*tmux, 25)) << Rows(*tmux);
    EXPECT_EQ(tmux->Row(3), "                        Frostline Weather Instruments Co");
    EXPECT_EQ(tmux->Cursor(), std::make_pair(10, 47));
    tmux->Keys("15 Enter");
    ASSERT_TRUE(tmux->WaitForText("Farenheit?")) << tmux->Dump();
    tmux->Keys("20 Enter");
    ASSERT_TRUE(tmux->WaitForText("(E)xit?")) << tmux->Dump();
    EXPECT_TRUE(OnlyTheScreen(*tmux, 25)) << Rows(*tmux);
    tmux->Keys("x Enter");
    EXPECT_EQ(tmux->ExitStatus(), 0) << tmux->Dump();
    ASSERT_TRUE(tmux->WaitForRow(24, "NEXT")) << Rows(*tmux);
    EXPECT_EQ(tmux->Row(23), std::string(kRunAgain) + "x");
    EXPECT_TRUE(OnlyTheScreen(*tmux, 24)) << Rows(*tmux);
    const ConsoleRecord record = Recorded(*tmux);
    EXPECT_EQ(record.status, "0");
    EXPECT_NE(record.before, "unknown");
    EXPECT_EQ(record.after, record.before);
}

// A console window smaller than the screen (60x20), through a whole pass: at every entry the window shows the
// prompt that holds the cursor, with the cursor shown just after it, and what is typed there.
TEST_F(WindowsConsole, SmallerConsoleShowsThePromptThatHoldsTheCursor) {
    const std::string command = Helper("console", exe_);
    SKIP_WITHOUT_HELPER(command);
    const auto tmux = Start(command, 60, 20);
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "wind velocity? "); })) << Rows(*tmux);
    tmux->Literal("15");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "wind velocity? 15"); })) << Rows(*tmux);
    tmux->Keys("Enter");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "Farenheit? "); })) << Rows(*tmux);
    tmux->Literal("20");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "Farenheit? 20"); })) << Rows(*tmux);
    tmux->Keys("Enter");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "(R)un again, or (E)xit? "); })) << Rows(*tmux);
    EXPECT_TRUE(tmux->WaitForText("The windchill temperature is -4")) << Rows(*tmux);
    tmux->Keys("r Enter");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "wind velocity? "); })) << Rows(*tmux);
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("to return to system")) << Rows(*tmux);
    EXPECT_EQ(tmux->PressUntilExit("Enter"), 0) << Rows(*tmux);
    const ConsoleRecord record = Recorded(*tmux);
    EXPECT_EQ(record.status, "0");
    EXPECT_EQ(record.after, record.before);
}

// A window made smaller during a pass (as a user's resize makes it; the console sends its buffer-size event):
// the program repaints the part of the screen that holds the cursor on the window as it is now. (The console
// itself keeps only the screen's left 60 columns, where the temperature prompt's end and the cursor are not.)
TEST_F(WindowsConsole, ResizedConsoleRepaintsThePartThatHoldsTheCursor) {
    const std::string command = Helper("resize", exe_);
    SKIP_WITHOUT_HELPER(command);
    const auto tmux = Start(command);
    tmux->Keys("15 Enter");
    ASSERT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "Farenheit? "); })) << Rows(*tmux);
    ASSERT_GT(tmux->Cursor().second, 60);
    tmux->Tmux("set-option -g window-size manual");
    tmux->Tmux("resize-window -x 60 -y 20");
    ASSERT_TRUE(testing::WriteFile(state_.string() + ".resize", ""));
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "Farenheit? "); })) << Rows(*tmux);
    tmux->Keys("20 Enter");
    EXPECT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "(R)un again, or (E)xit? "); })) << Rows(*tmux);
    tmux->Keys("x Enter");
    EXPECT_EQ(tmux->ExitStatus(), 0) << Rows(*tmux);
    const ConsoleRecord record = Recorded(*tmux);
    EXPECT_EQ(record.status, "0");
    EXPECT_EQ(record.after, record.before);
}

// Keys from a pipe that stays open, the screen on the console: Ctrl-C ends the program as an interrupt ends the
// POSIX program in the same case (the screen as it was, the cursor at the start of the line below, and the
// status of an interrupt: the system's own for Ctrl-C), with the console given back. (Ctrl-Break takes the same
// path; Wine cannot send it.)
TEST_F(WindowsConsole, CtrlCWithRedirectedInputEndsWithTheConsoleGivenBack) {
    const std::string command = Helper("held-pipe", exe_);
    SKIP_WITHOUT_HELPER(command);
    TmuxSession tmux(command);
    ASSERT_TRUE(tmux.WaitForText("wind velocity?", kStartDeadline)) << tmux.Dump();
    ASSERT_TRUE(tmux.WaitFor([&] { return AtPrompt(tmux, "wind velocity? "); })) << tmux.Dump();
    tmux.Keys("C-c");
    const ConsoleRecord record = Recorded(tmux);
    EXPECT_EQ(record.status, std::to_string(0xC000013AU)) << "STATUS_CONTROL_C_EXIT";
    EXPECT_NE(record.before, "unknown");
    EXPECT_EQ(record.after, record.before);
    EXPECT_NE(tmux.ExitStatus(), -1) << tmux.Dump();
    EXPECT_TRUE(ModesGivenBack(tmux)) << tmux.Read("pre") << " / " << tmux.Read("post");
    // The terminal shows the ^C that it echoes itself, as it does for the POSIX program.
    EXPECT_TRUE(tmux.Row(10).starts_with(kVelocityPrompt)) << tmux.Dump();
    EXPECT_TRUE(tmux.WaitForCursor(11, 1)) << tmux.Dump();
}

// A crash (an access violation) gives the console back and ends with the exception's code; an abort gives it back
// before the C run-time ends the process with its status 3. Both leave the cursor at the start of a fresh line.
TEST_F(WindowsConsole, CrashAndAbortGiveTheConsoleBack) {
    struct Case {
        const char* mode;
        unsigned status;
    };
    for (const Case& c : {Case{"crash", 0xC0000005U}, Case{"abort", 3}}) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(state_);
        const std::string command = Helper(c.mode, exe_);
        SKIP_WITHOUT_HELPER(command);
        const auto tmux = Start(command);
        ASSERT_TRUE(tmux->WaitFor([&] { return AtPrompt(*tmux, "wind velocity? "); })) << tmux->Dump();
        ASSERT_TRUE(testing::WriteFile(state_.string() + "." + c.mode, ""));
        const ConsoleRecord record = Recorded(*tmux);
        EXPECT_EQ(record.status, std::to_string(c.status));
        EXPECT_NE(record.before, "unknown");
        EXPECT_EQ(record.after, record.before);
        // What comes next starts a line of its own, below the prompt's row, as after a crash on a terminal.
        EXPECT_TRUE(tmux->WaitForCursor(11, 1)) << tmux->Dump();
    }
}

// A writer's write of no bytes to the pipe of standard input is not the end of the input: the pass goes on with
// what comes after it. (Windows ends a read with no bytes for it; Wine 8 passes no such write on, so there this
// shows only that the input's bytes around it arrive whole.)
TEST_F(WindowsConsole, AWriteOfNoBytesIsNotTheEndOfTheInput) {
    const std::string command = Helper("empty-write", exe_);
    SKIP_WITHOUT_HELPER(command);
    const std::string output = testing::RunCommand(command);
    EXPECT_NE(output.find("The windchill temperature is -4"), std::string::npos) << output;
    EXPECT_EQ(output.find("Input past end of file"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(state_));
    EXPECT_NE(testing::ReadFile(state_).find("status: 0\n"), std::string::npos) << testing::ReadFile(state_);
}

// Wine's console window, on a display of its own: Alt with a letter rings the bell and types nothing, though the
// window hands the letter over again with the release of Alt. Keys come from the window, standard output goes to
// a file, where the entry shows as it was taken.
TEST_F(WindowsConsole, AltWithALetterInTheConsoleWindowOnlyRings) {
    if (consoleWindow_.empty() || exe_.empty()) {
        GTEST_SKIP() << "CHILL_WINDOWS_CONSOLE_WINDOW or CHILL_WINDOWS_EXE is not set (tools/windows-tests sets them)";
    }
    if (!testing::FindInPath("Xvfb") || !testing::FindInPath("xdotool")) GTEST_SKIP() << "no Xvfb or xdotool";
    const std::filesystem::path out = folder_.path() / "out.txt";
    const std::filesystem::path display = folder_.path() / "display";
    // The display's number is written by Xvfb once it is ready, and renamed into place.
    const std::string d = testing::Quoted(display.string());
    // Xvfb is ended with the window's program, or when the session ends first.
    const std::string script = "Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>" + d +
                               ".tmp 2>/dev/null & x=$!; trap 'kill $x; exit' " + "HUP TERM; while ! grep -q . " + d +
                               ".tmp 2>/dev/null; do sleep 0.1; done; mv " + d + ".tmp " + d + "; DISPLAY=:$(cat " + d +
                               ") " + testing::Quoted(consoleWindow_) + " cmd /c " +
                               testing::Quoted(exe_ + " > " + WindowsPath(out)) + "; kill $x";
    const TmuxSession tmux(script);
    // The first desktop of its own in a prefix starts in many seconds, and in more on a loaded machine (once
    // over a minute, with another prefix starting beside it): four times a console's first start is allowed.
    ASSERT_TRUE(tmux.WaitFor([&] { return testing::ReadFile(out).find("wind velocity?") != std::string::npos; },
                             4 * kStartDeadline))
        << "the console window's program wrote: " << testing::ReadFile(out) << tmux.Dump();
    const std::string x =
        "DISPLAY=:" + testing::ReadFile(display).substr(0, testing::ReadFile(display).find('\n')) + " xdotool ";
    const std::string id = testing::RunCommand(x + "search --sync --onlyvisible --name cmd.exe | head -n 1");
    ASSERT_FALSE(id.empty());
    const std::string w = id.substr(0, id.find('\n'));
    testing::RunCommand(x + "key --window " + w + " --delay 50 alt+a Return");
    ASSERT_TRUE(tmux.WaitFor([&] { return testing::ReadFile(out).find("wind velocity is") != std::string::npos; },
                             kStartDeadline))
        << testing::ReadFile(out);
    const std::string text = testing::ReadFile(out);
    EXPECT_NE(text.find("wind velocity? \a\r\n"), std::string::npos) << "the bell alone, an empty entry:\n" << text;
    EXPECT_EQ(text.find("Redo from start"), std::string::npos) << text;
    testing::RunCommand(x + "key --window " + w + " --delay 50 2 0 Return x Return");
    EXPECT_TRUE(tmux.WaitFor([&] { return testing::ReadFile(out).find("(E)xit? x\r\n") != std::string::npos; }))
        << testing::ReadFile(out);
    EXPECT_EQ(tmux.ExitStatus(), 0) << "the program and the display ended";
}

}  // namespace
}  // namespace chill
