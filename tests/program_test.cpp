// The whole program in-process: passes of the calculator on the screen model, the error report and exit prompt,
// the break end, and the start-up notice, through the run-time frame with a scripted host.
#include "runtime/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "calculator/calculator_loop.h"
#include "runtime/command_line.h"
#include "tests/test_support.h"

namespace chill {
namespace {

using testing::ExpectRows;
using testing::RunAttribute;
using testing::ScriptedKeys;
using testing::TestHost;
using testing::Trimmed;

constexpr std::uint8_t kYellowOnBlack = 0x0E;
constexpr std::uint8_t kLightCyanOnBlack = 0x0B;
constexpr std::uint8_t kWhiteOnBlack = 0x0F;
constexpr std::uint8_t kLightGreenOnBlack = 0x0A;

struct ProgramRun {
    ProcessOutcome outcome;
    TextScreen screen;
    std::string output;
    int pauses = 0;
    int putBacks = 0;
};

ProgramRun RunProgram(ScriptedKeys& keys, bool inputIsConsole = true, bool outputIsConsole = true,
                      std::vector<std::string_view> environment = {}) {
    TestHost host(keys, inputIsConsole, outputIsConsole, std::move(environment));
    ProgramRun run;
    run.outcome = RunInFrame({kModuleName, RunCalculator}, host, run.screen);
    run.output = host.output.bytes();
    run.pauses = host.pauses;
    run.putBacks = host.putBacks;
    return run;
}

// The whole screen of a pass that ends in an error report at the computation (nothing scrolled yet): the banner,
// both prompts with their entries and echoes, the report and the exit prompt. Items as printed (sign place, digits,
// trailing blank).
std::map<int, std::string> UpToTheReport(const std::string& velocity, const std::string& velocityItem,
                                         const std::string& temperature, const std::string& temperatureItem,
                                         const std::string& message) {
    return {
        {3, std::string(24, ' ') + std::string(kMakerName)},
        {4, std::string(25, ' ') + std::string(kMakerAddress)},
        {6, std::string(29, ' ') + "Wind-Chill Calculator"},
        {10, "      Please enter the present wind velocity? " + velocity},
        {12, "      The wind velocity is " + velocityItem + " miles per hour."},
        {14, "      Please enter the present temperature in degrees Farenheit? " + temperature},
        {16, "      The present temperature is " + temperatureItem + " degrees Farenheit."},
        {19, message + " in module CHILL    at address 0001:001D"},
        {21, "Hit any key to return to system"},
    };
}

// One pass answered 15, 20 and x: every row of the pass, one row up after the line end of the answer on row 24.
TEST(Program, OnePassFillsTheRowsThenScrollsOnce) {
    ScriptedKeys keys("15\r20\rx\r");
    const ProgramRun run = RunProgram(keys);
    const TextScreen& s = run.screen;
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.pauses, 0) << "no exit prompt at a normal end";
    EXPECT_EQ(run.putBacks, 1);

    struct Row {
        int row;
        std::string text;
        int firstColumn;
        int attribute;
    };
    const Row rows[] = {
        {2, std::string(24, ' ') + std::string(kMakerName), 25, kYellowOnBlack},
        {3, std::string(25, ' ') + std::string(kMakerAddress), 26, kYellowOnBlack},
        {5, std::string(29, ' ') + "Wind-Chill Calculator", 30, kLightCyanOnBlack},
        {9, "      Please enter the present wind velocity? 15", 1, kWhiteOnBlack},
        {11, "      The wind velocity is  15  miles per hour.", 1, kWhiteOnBlack},
        {13, "      Please enter the present temperature in degrees Farenheit? 20", 1, kWhiteOnBlack},
        {15, "      The present temperature is  20  degrees Farenheit.", 1, kWhiteOnBlack},
        {19, "            The windchill temperature is -4  degrees Farenheit.", 1, kLightGreenOnBlack},
        {21, "           (Based upon formulas of the National Weather Service)", 1, kWhiteOnBlack},
        {23, "                         (R)un again, or (E)xit? x", 1, kWhiteOnBlack},
    };
    std::map<int, std::string> texts;
    for (const Row& r : rows) texts[r.row] = r.text;
    ExpectRows(s, texts);
    for (const Row& r : rows) {
        EXPECT_EQ(RunAttribute(s, r.row, r.firstColumn, static_cast<int>(r.text.size())), r.attribute) << r.row;
    }
    // Blank cells carry the colour that was current when they were cleared or scrolled in.
    EXPECT_EQ(s.cell(24, 1).attribute, kWhiteOnBlack);
    EXPECT_EQ(s.cell(1, 1).attribute, 0x07);
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(Program, RunsAgainOnlyForExactlyROrLowerR) {
    struct Case {
        std::string answer;
        bool again;
    };
    const Case cases[] = {
        {"R", true},  {"r", true},  {"  r  ", true}, {"\"R\"", true}, {"", false},   {"E", false},
        {"e", false}, {"x", false}, {"RR", false},   {"Run", false},  {"r.", false}, {"\" r \"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedKeys keys("15\r20\r" + c.answer + "\r0\r0\rx\r");
        const ProgramRun run = RunProgram(keys);
        EXPECT_EQ(run.outcome.status, 0);
        if (c.again) {
            EXPECT_TRUE(keys.empty());
            EXPECT_EQ(Trimmed(run.screen, 19), "            The windchill temperature is  48  degrees Farenheit.");
            EXPECT_EQ(Trimmed(run.screen, 11), "      The wind velocity is  0  miles per hour.");
        } else {
            EXPECT_FALSE(keys.empty()) << "the program ended after the first pass";
            EXPECT_EQ(Trimmed(run.screen, 19), "            The windchill temperature is -4  degrees Farenheit.");
        }
    }
}

TEST(Program, RefusedTemperatureKeepsTheVelocityAndAsksAgain) {
    ScriptedKeys keys("25\r20abc\r-10\rx\r");
    const ProgramRun run = RunProgram(keys);
    // The refused entry adds three rows (its line end, "Redo from start", the prompt again): the window scrolled
    // four times by the end of the pass, taking the maker's lines off the top.
    ExpectRows(run.screen, {
                               {2, std::string(29, ' ') + "Wind-Chill Calculator"},
                               {6, "      Please enter the present wind velocity? 25"},
                               {8, "      The wind velocity is  25  miles per hour."},
                               {10, "      Please enter the present temperature in degrees Farenheit? 20abc"},
                               {12, "Redo from start"},
                               {13, "      Please enter the present temperature in degrees Farenheit? -10"},
                               {15, "      The present temperature is -10  degrees Farenheit."},
                               {19, "            The windchill temperature is -59  degrees Farenheit."},
                               {21, "           (Based upon formulas of the National Weather Service)"},
                               {23, "                         (R)un again, or (E)xit? x"},
                           });
}

TEST(Program, NegativeVelocityReportsTheErrorAndWaitsForAKey) {
    ScriptedKeys keys("-1\r5\r");
    keys.Press('q');
    const ProgramRun run = RunProgram(keys);
    const TextScreen& s = run.screen;
    EXPECT_EQ(run.outcome.status, 0);
    ExpectRows(s, UpToTheReport("-1", "-1 ", "5", " 5 ", "Illegal function call"));
    EXPECT_EQ(s.cursorRow(), 22);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(run.pauses, 1);
    EXPECT_GE(keys.discards, 1);
    EXPECT_TRUE(keys.empty()) << "the key ended the wait";
    // Plain output keeps the colours the cells had: these were blanked by the clear, before any colour was set.
    EXPECT_EQ(s.cell(19, 1).attribute, 0x07);
}

TEST(Program, ResultOutOfRangeReportsOverflow) {
    ScriptedKeys keys("100\r-32768\r ");
    const ProgramRun run = RunProgram(keys);
    ExpectRows(run.screen, UpToTheReport("100", " 100 ", "-32768", "-32768 ", "Overflow"));
    EXPECT_EQ(run.outcome.status, 0);
}

TEST(Program, ExitPromptOnlyWhenBothStreamsAreTheConsole) {
    for (auto [input, output] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false}}) {
        ScriptedKeys keys("-1\r5\r");
        const ProgramRun run = RunProgram(keys, input, output);
        EXPECT_EQ(run.pauses, 0);
        EXPECT_EQ(run.outcome.status, 0);
        if (!output) {
            EXPECT_TRUE(
                run.output.ends_with("\r\n\r\nIllegal function call in module CHILL    at address 0001:001D\r\n"));
        }
    }
}

TEST(Program, BreakAtTheRunAgainPrompt) {
    ScriptedKeys keys("15\r20\rr\x03");
    keys.discardClearsScript = false;
    keys.Press('z');
    const ProgramRun run = RunProgram(keys);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.pauses, 1);
    EXPECT_TRUE(keys.empty());
    // The prompt on row 24 shows r and the notice; the exit prompt took the row below; its line end scrolled the
    // whole display, as the console's own output does at the last row.
    ExpectRows(run.screen, {
                               {2, std::string(24, ' ') + std::string(kMakerName)},
                               {3, std::string(25, ' ') + std::string(kMakerAddress)},
                               {5, std::string(29, ' ') + "Wind-Chill Calculator"},
                               {9, "      Please enter the present wind velocity? 15"},
                               {11, "      The wind velocity is  15  miles per hour."},
                               {13, "      Please enter the present temperature in degrees Farenheit? 20"},
                               {15, "      The present temperature is  20  degrees Farenheit."},
                               {19, "            The windchill temperature is -4  degrees Farenheit."},
                               {21, "           (Based upon formulas of the National Weather Service)"},
                               {23, "                         (R)un again, or (E)xit? r*Break*"},
                               {24, "Hit any key to return to system"},
                           });
}

TEST(Program, BreakWithRedirectedOutputWritesTheNoticeWithoutLineEnd) {
    ScriptedKeys keys("15\r2\x03");
    const ProgramRun run = RunProgram(keys, false, false);
    EXPECT_TRUE(run.output.ends_with("Farenheit? *Break*")) << run.output;
    EXPECT_EQ(run.pauses, 0);
    EXPECT_EQ(run.outcome.status, 0);
}

TEST(Program, No87NoticeIsWrittenFirst) {
    struct Case {
        std::vector<std::string_view> environment;
        std::string start;
    };
    const Case cases[] = {
        {{"NO87=  on"}, "on\r\n"}, {{"HOME=/", "NO87=x y "}, "x y \r\n"},
        {{"NO87="}, ""},           {{"NO87=   "}, ""},
        {{"no87=on"}, ""},         {{"XNO87=on"}, ""},
        {{"NO87 =on"}, ""},
    };
    for (const Case& c : cases) {
        ScriptedKeys keys("15\r20\rx\r");
        const ProgramRun run = RunProgram(keys, false, false, c.environment);
        const std::string banner = std::string(kMakerName) + "\r\n";
        ASSERT_TRUE(run.output.ends_with("? x\r\n")) << run.output;
        EXPECT_EQ(run.output.substr(0, c.start.size() + banner.size()), c.start + banner) << c.start;
    }
}

TEST(Program, InputEndingDuringAnEntryReportsInputPastEndOfFile) {
    ScriptedKeys keys("15\r20\r");
    const ProgramRun run = RunProgram(keys, false, false);
    EXPECT_TRUE(run.output.ends_with(
        "(R)un again, or (E)xit? \r\nInput past end of file in module CHILL    at address 0001:0028\r\n"))
        << run.output;
    EXPECT_EQ(run.outcome.status, 0);
}

// The run-time frame with neither standard stream the console.
struct RedirectedFrame {
    ScriptedKeys keys;
    TestHost host{keys, false, false};
    TextScreen screen;
    ScreenOutput output{screen};
    ProgramIo io{screen, output, keys, false};
    RunTimeFrame frame{host, io, kModuleName};
    RedirectedFrame() { output.RedirectTo(&host.output); }
};

// The report forms of the other classes and of codes without a text.
TEST(RunTimeFrame, ReportForms) {
    struct Case {
        ErrorCode code;
        std::string bytes;
    };
    const Case cases[] = {
        {1, "\r\nUnprintable error in module CHILL    at address 0001:0007\r\n"},
        {200, "\r\nUnprintable error in module CHILL    at address 0001:0007\r\n"},
        {0x9007, "\r\nOut of stack space in module CHILL    at address 0001:0007\r\n"},
        {0x9400, "\r\nNo line number in module CHILL    at address 0001:0007\r\n"},
        {0x9802, "\r\nOut of memory"},
        {0x9800, "\r\nRequires DOS 2.10 or later"},
    };
    for (const Case& c : cases) {
        RedirectedFrame run;
        run.frame.ReportError(c.code, 7);
        EXPECT_EQ(run.host.output.bytes(), c.bytes) << std::hex << c.code;
    }
}

TEST(RunTimeFrame, FatalSystemErrorForm) {
    RedirectedFrame run;
    run.frame.WriteFatalError(0x9A00);
    EXPECT_EQ(run.host.output.bytes(), "\r\nrun-time error R6000\r\n- stack overflow\r\n");
}

// A host whose waits end early, as they do when signals arrive: the first few return at once, the rest take the
// time they are given.
class WokenHost : public TestHost {
public:
    using TestHost::TestHost;
    static constexpr std::size_t kEarlyWakes = 3;
    void WaitForEvent(std::chrono::milliseconds most) override {
        waits.push_back(most);
        if (waits.size() > kEarlyWakes) std::this_thread::sleep_for(most);
    }
    std::vector<std::chrono::milliseconds> waits;
};

// The exit prompt's pause lasts its full time however often the host's wait ends early: the frame brings the
// display up to date and waits again for what is left. Measured from below only, so a slow machine cannot fail it.
TEST(RunTimeFrame, ExitPauseLastsItsFullTimeWhateverWakesTheHost) {
    ScriptedKeys keys("-1\r5\r");
    keys.Press('q');
    WokenHost host(keys, true, true);
    TextScreen screen;
    const auto start = std::chrono::steady_clock::now();
    const ProcessOutcome outcome = RunInFrame({kModuleName, RunCalculator}, host, screen);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(keys.empty()) << "the key after the pause ended the program";
    EXPECT_GE(elapsed, kExitPause);
    ASSERT_GT(host.waits.size(), WokenHost::kEarlyWakes) << "the pause ended at an early wake";
    for (std::size_t i = 0; i < host.waits.size(); ++i) {
        EXPECT_GT(host.waits[i].count(), 0) << i;
        EXPECT_LE(host.waits[i], kExitPause) << i;
        if (i > 0) {
            EXPECT_LE(host.waits[i], host.waits[i - 1]) << "a wait is for what is left: " << i;
        }
    }
    EXPECT_GE(host.updates, static_cast<int>(host.waits.size()))
        << "the display is brought up to date before each wait";
}

// A line end of plain output moves the screen's cursor to column 1 of the next row, and stays on row 24 from rows
// 24 and 25, while the output goes elsewhere.
TEST(RunTimeFrame, PlainLineEndsMoveTheScreenCursor) {
    RedirectedFrame run;
    TextScreen& screen = run.screen;
    screen.MoveCursor(10, 30);
    run.frame.PlainOutput("abc\r\n");
    EXPECT_EQ(screen.cursorRow(), 11);
    EXPECT_EQ(screen.cursorColumn(), 1);
    screen.MoveCursor(25, 5);
    run.frame.PlainOutput("\r\n\r\n");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(Trimmed(screen, 10), "") << "nothing is written on the screen";
}

// The options that answer with a text: GNU's two everywhere, and on Windows `/?` and `-h` for the help as well;
// the first that counts wins, nothing after `--`, and every other argument is ignored.
TEST(CommandLine, OptionsThatAnswerWithATextAndTheWindowsHelpOptions) {
    struct Case {
        std::vector<const char*> arguments;  // after the program's name
        const char* posix;                   // the reply: "help", "version" or "" for none
        const char* windows;
    };
    const Case cases[] = {
        {{"--help"}, "help", "help"},
        {{"--version"}, "version", "version"},
        {{"/?"}, "", "help"},
        {{"-h"}, "", "help"},
        {{"-h", "--version"}, "version", "help"},
        {{"--", "/?"}, "", ""},
        {{"/h"}, "", ""},
        {{"-?"}, "", ""},
        {{"/?x"}, "", ""},
        {{"15", "20"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"chill"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(std::string(c.arguments[0]) + (c.arguments.size() > 1 ? std::string(" ") + c.arguments[1] : ""));
        for (const bool windows : {false, true}) {
            const auto reply =
                CommandLineReply(static_cast<int>(argv.size()), argv.data(), {"help", "version", windows});
            EXPECT_EQ(reply.value_or(""), windows ? c.windows : c.posix) << (windows ? "Windows" : "POSIX");
        }
    }
}

}  // namespace
}  // namespace chill
