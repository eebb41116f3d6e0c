// The Windows program on a console: Wine's console in a private tmux server (80x25), driven like the POSIX
// program's terminal tests. CHILL_WINDOWS_PROGRAM names a command that starts chill.exe (tools/windows-tests
// makes one); without it these tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
        const char* command = std::getenv("CHILL_WINDOWS_PROGRAM");
        if (command == nullptr || *command == '\0') GTEST_SKIP() << "CHILL_WINDOWS_PROGRAM is not set";
        program_ = command;
    }
    // A session that shows the velocity prompt and takes keys. Wine's console switches the terminal's modes as it
    // starts, and the first start in a new prefix can drop keys typed meanwhile: a probe character is typed until
    // it shows, then erased with Backspace, however many of the probes arrived. (No Escape here: under load Wine
    // can take an Escape and the key after it as one Alt key.)
    std::unique_ptr<TmuxSession> Start() const {
        auto tmux = std::make_unique<TmuxSession>(program_);
        EXPECT_TRUE(tmux->WaitForText("wind velocity?", kStartDeadline)) << tmux->Dump();
        const std::string probe = std::string(kVelocityPrompt) + " 1";
        const bool shown = tmux->WaitFor(
            [&] {
                tmux->Literal("1");
                return tmux->WaitFor([&] { return tmux->Row(10).starts_with(probe); }, std::chrono::seconds(1));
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

    std::string program_;
};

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

TEST_F(WindowsConsole, KeyLabelLineOnAndOff) {
    const auto tmux = Start();
    tmux->Keys("C-t");
    ASSERT_TRUE(tmux->WaitForRow(25, "1       2       3       4       5       6       7       8       9       10"))
        << tmux->Dump();
    EXPECT_EQ(tmux->Cursor(), std::make_pair(10, 47));
    tmux->Keys("C-t");
    ASSERT_TRUE(tmux->WaitForRow(25, "")) << tmux->Dump();
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("Hit any key")) << tmux->Dump();
    EXPECT_EQ(tmux->PressUntilExit("Enter"), 0) << tmux->Dump();
    EXPECT_TRUE(ModesGivenBack(*tmux)) << tmux->Read("pre") << " / " << tmux->Read("post");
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

}  // namespace
}  // namespace chill
