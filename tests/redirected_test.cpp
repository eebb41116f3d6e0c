// Tests of the real program with standard input and output redirected: the bytes it writes, its exit status and
// its ends, run in a new session (no controlling terminal) with the environment each case gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/calculator_loop.h"
#include "tests/support/child.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

namespace chill {
namespace {

using testing::ChildCommand;
using testing::ChildStreams;
using testing::Escaped;
using testing::EscapedLines;
using testing::ReadFile;
using testing::StreamRun;
using testing::TempDir;
using testing::WriteFile;

// The program this build made, or the one that CHILL_PROGRAM names (tools/windows-tests runs these tests
// against the Windows program that way).
const std::string kProgram = std::getenv("CHILL_PROGRAM") != nullptr ? std::getenv("CHILL_PROGRAM") : CHILL_BINARY;

// ---------------------------------------------------------------------------------------------------------------
// Running the program.

enum class InputKind {
    File,          // the bytes of `input`, from a file
    DevNull,       // the null device
    Closed,        // descriptor 0 closed
    HeldOpenPipe,  // the bytes of `input` through a pipe that stays open until the program has ended
    Pipe,          // the bytes of `input` through a pipe that its writer has closed
};

enum class OutputKind {
    File,        // a file, read back afterwards
    DevFull,     // the full device: every write fails
    ClosedPipe,  // a pipe whose reading end is closed
};

struct Launch {
    std::string input = {};
    std::vector<std::string> arguments = {};    // after the program's name
    std::vector<std::string> environment = {};  // the whole environment of the program
    InputKind inputKind = InputKind::File;
    OutputKind outputKind = OutputKind::File;
    // For a loaded machine and a sanitizer build; a run that ends returns at once. Speed is measured in bench/.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct Finished {
    std::string ending;  // "exit N", "signal N" or "timeout"
    std::string output;
    std::string errors;
};

// Runs the program once, in a session of its own with no terminal; a run that outlives the timeout is killed and
// ends as "timeout".
Finished RunProgram(const Launch& launch) {
    Finished finished;
    const TempDir dir("chill-redirected");
    if (dir.path().empty()) {
        finished.ending = "no temporary folder";
        return finished;
    }
    const std::filesystem::path inputPath = dir.path() / "stdin";
    const std::filesystem::path outputPath = dir.path() / "stdout";

    int inputFd = ChildStreams::kClosed;
    int heldInputWriter = -1;
    switch (launch.inputKind) {
        case InputKind::File:
            WriteFile(inputPath, launch.input);
            inputFd = ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
            break;
        case InputKind::DevNull:
            inputFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            break;
        case InputKind::Closed:
            break;
        case InputKind::HeldOpenPipe:
        case InputKind::Pipe: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) == 0) {
                inputFd = ends[0];
                heldInputWriter = ends[1];
                // Small: fits in the pipe.
                [[maybe_unused]] const ssize_t written =
                    ::write(heldInputWriter, launch.input.data(), launch.input.size());
                if (launch.inputKind == InputKind::Pipe) {
                    ::close(heldInputWriter);
                    heldInputWriter = -1;
                }
            }
            break;
        }
    }
    int outputFd = -1;
    switch (launch.outputKind) {
        case OutputKind::File:
            outputFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            break;
        case OutputKind::DevFull:
            outputFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
        case OutputKind::ClosedPipe: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) == 0) {
                ::close(ends[0]);
                outputFd = ends[1];
            }
            break;
        }
    }
    if ((inputFd < 0 && launch.inputKind != InputKind::Closed) || outputFd < 0) {
        finished.ending = "not started";
    } else {
        std::vector<std::string> command{kProgram};
        command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
        const StreamRun run = testing::RunToEnd(ChildCommand{command, launch.environment}, inputFd, outputFd,
                                                testing::kCollect, launch.timeout);
        finished.errors = run.errors;
        finished.ending = testing::EndingText(run);
    }
    for (int fd : {inputFd, outputFd, heldInputWriter}) {
        if (fd >= 0) ::close(fd);
    }
    if (launch.outputKind == OutputKind::File) finished.output = ReadFile(outputPath);
    return finished;
}

// Where two byte strings part, with some bytes of context from each.
std::string Difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t from = at > 120 ? at - 120 : 0;
    std::ostringstream text;
    text << "lengths: expected " << expected.size() << ", actual " << actual.size() << "; first difference at byte "
         << at << "\n--- expected from byte " << from << ":\n"
         << EscapedLines(expected.substr(from, 240)) << "\n--- actual from byte " << from << ":\n"
         << EscapedLines(actual.substr(from, 240)) << "\n";
    return text.str();
}

// ---------------------------------------------------------------------------------------------------------------
// The expected bytes. Both streams redirected: the screen operations write nothing to standard output, every line
// end of the screen text is CR LF, an entry appears once when its Enter is read, right after its prompt.

const std::string kCrLf = "\r\n";
const std::string kVelocityPrompt{testing::kVelocityPrompt};
const std::string kTemperaturePrompt{testing::kTemperaturePrompt};
const std::string kRunAgainPrompt{testing::kRunAgainPrompt};

std::string Banner() {
    return std::string(kMakerName) + kCrLf + kCrLf + std::string(kMakerAddress) + kCrLf + "Wind-Chill Calculator" +
           kCrLf + kCrLf + kCrLf + kCrLf;
}

// A prompt, its entry and the line end after it.
std::string Entered(const std::string& prompt, const std::string& entry) { return prompt + entry + kCrLf; }

// The number items are given as printed: sign place, digits, trailing blank.
std::string VelocityEcho(const std::string& item) {
    return kCrLf + "      The wind velocity is " + item + " miles per hour." + kCrLf + kCrLf;
}
std::string TemperatureEcho(const std::string& item) {
    return kCrLf + "      The present temperature is " + item + " degrees Farenheit." + kCrLf + kCrLf;
}
std::string Result(const std::string& item) {
    return kCrLf + kCrLf + "            The windchill temperature is " + item + " degrees Farenheit." + kCrLf + kCrLf +
           "           (Based upon formulas of the National Weather Service)" + kCrLf + kCrLf;
}

// Everything up to the computation: banner, both prompts with their entries, both echoes.
std::string UpToComputation(const std::string& velocity, const std::string& velocityItem,
                            const std::string& temperature, const std::string& temperatureItem) {
    return Banner() + Entered(kVelocityPrompt, velocity) + VelocityEcho(velocityItem) +
           Entered(kTemperaturePrompt, temperature) + TemperatureEcho(temperatureItem);
}

std::string Pass(const std::string& velocity, const std::string& velocityItem, const std::string& temperature,
                 const std::string& temperatureItem, const std::string& windChillItem, const std::string& answer) {
    return UpToComputation(velocity, velocityItem, temperature, temperatureItem) + Result(windChillItem) +
           Entered(kRunAgainPrompt, answer);
}

// The pass of velocity 15 and temperature 20 (wind chill -4), answered `answer`.
std::string Pass15And20(const std::string& answer) { return Pass("15", " 15 ", "20", " 20 ", "-4 ", answer); }

// The error report: a line end, the message, the place, a line end. `step` is the pass step, four hex digits.
std::string Report(const std::string& message, const std::string& step) {
    return kCrLf + message + " in module CHILL    at address 0001:" + step + kCrLf;
}

const std::string kNormalRun = "15\r20\rx\r";

// ---------------------------------------------------------------------------------------------------------------

struct RedirectedCase {
    const char* name;
    std::string input;
    std::vector<std::string> environment;
    std::string output;
    int status;
};

TEST(RedirectedStreams, BytesAndStatusOfEachRun) {
    const RedirectedCase cases[] = {
        {.name = "one pass answered x",
         .input = kNormalRun,
         .environment = {},
         .output = Pass15And20("x"),
         .status = 0},
        {.name = "two passes",
         .input = "15\r20\rR\r0\r0\rx\r",
         .environment = {},
         .output = Pass15And20("R") + Pass("0", " 0 ", "0", " 0 ", " 48 ", "x"),
         .status = 0},
        {.name = "carriage return and line feed after each entry: the line feeds do nothing",
         .input = "15\r\n20\r\nx\r\n",
         .environment = {},
         .output = Pass15And20("x"),
         .status = 0},
        {.name = "input ends at the run-again prompt",
         .input = "15\r20\r",
         .environment = {},
         .output = UpToComputation("15", " 15 ", "20", " 20 ") + Result("-4 ") + kRunAgainPrompt +
                   Report("Input past end of file", "0028"),
         .status = 0},
        {.name = "line feeds alone end no entry: the input ends in the first one",
         .input = "15\n20\nx\n",
         .environment = {},
         .output = Banner() + kVelocityPrompt + Report("Input past end of file", "0011"),
         .status = 0},
        {.name = "an overflowing entry, then the end of input",
         .input = "99999\r",
         .environment = {},
         .output = Banner() + Entered(kVelocityPrompt, "99999") + kCrLf + "Overflow" + kCrLf + "Redo from start" +
                   kCrLf + kVelocityPrompt + Report("Input past end of file", "0011"),
         .status = 0},
        {.name = "byte 3 in the temperature entry breaks",
         .input = "15\r2\x03",
         .environment = {},
         .output = Banner() + Entered(kVelocityPrompt, "15") + VelocityEcho(" 15 ") + kTemperaturePrompt + "*Break*",
         .status = 0},
        {.name = "editing bytes in a number entry: backspace, escape, line feed",
         .input = "9\b9\x1b"
                  "1\n5\r20\rx\r",
         .environment = {},
         .output = Pass15And20("x"),
         .status = 0},
        // Answer bytes: "ab", Esc (entry empty), "[c", 0 (entered as 254), "d", 254 (dropped, the bell rings
        // into the output before the entry is written), 253, 127, 255, 26, "xy", backspace (y goes), tab at
        // index 9 (7 blanks), line feed (nothing), "z", Enter.
        {.name = "byte rules in a text entry",
         .input = std::string("15\r20\rab\x1b[c") + '\0' + "d\xFE\xFD\x7F\xFF\x1Axy\b\t\nz\r",
         .environment = {},
         .output = UpToComputation("15", " 15 ", "20", " 20 ") + Result("-4 ") +
                   Entered(kRunAgainPrompt + "\a",
                           "[c\xFE"
                           "d\xFD\x7F\xFF\x1Ax       z"),
         .status = 0},
        // Every bell of the editor is byte 7 in the output, where it rang: the bell bytes 7, 12, 30 and 31.
        {.name = "bell bytes in an entry ring into the output",
         .input = "1\a5\r2\f\x1e\x1f"
                  "0\rx\r",
         .environment = {},
         .output = Banner() + Entered(kVelocityPrompt + "\a", "15") + VelocityEcho(" 15 ") +
                   Entered(kTemperaturePrompt + "\a\a\a", "20") + TemperatureEcho(" 20 ") + Result("-4 ") +
                   Entered(kRunAgainPrompt, "x"),
         .status = 0},
        // A full entry of 255 characters: the line feed enters them, the next character is refused with the bell.
        {.name = "a character past the entry limit rings into the output",
         .input = "15\r20\r" + std::string(255, 'x') + "\ny\r",
         .environment = {},
         .output = UpToComputation("15", " 15 ", "20", " 20 ") + Result("-4 ") +
                   Entered(kRunAgainPrompt + "\a", std::string(255, 'x')),
         .status = 0},
        {.name = "velocity -1: Illegal function call at the computation",
         .input = "-1\r20\r",
         .environment = {},
         .output = UpToComputation("-1", "-1 ", "20", " 20 ") + Report("Illegal function call", "001D"),
         .status = 0},
        {.name = "velocity 100, temperature -32768: Overflow at the computation",
         .input = "100\r-32768\r",
         .environment = {},
         .output = UpToComputation("100", " 100 ", "-32768", "-32768 ") + Report("Overflow", "001D"),
         .status = 0},
        {.name = "velocity 0 and temperature 0 give 48",
         .input = "0\r0\rx\r",
         .environment = {},
         .output = Pass("0", " 0 ", "0", " 0 ", " 48 ", "x"),
         .status = 0},
        {.name = "NO87 with two blanks and on",
         .input = kNormalRun,
         .environment = {"NO87=  on"},
         .output = "on\r\n" + Pass15And20("x"),
         .status = 0},
        {.name = "NO87: only blanks are skipped, a tab and trailing blanks are kept",
         .input = kNormalRun,
         .environment = {"NO87= \ton "},
         .output = "\ton \r\n" + Pass15And20("x"),
         .status = 0},
        {.name = "NO87 empty", .input = kNormalRun, .environment = {"NO87="}, .output = Pass15And20("x"), .status = 0},
        {.name = "NO87 of blanks only",
         .input = kNormalRun,
         .environment = {"NO87=   "},
         .output = Pass15And20("x"),
         .status = 0},
        {.name = "no87 in lower case is ignored",
         .input = kNormalRun,
         .environment = {"no87=on"},
         .output = Pass15And20("x"),
         .status = 0},
        {.name = "XNO87 is ignored",
         .input = kNormalRun,
         .environment = {"XNO87=on"},
         .output = Pass15And20("x"),
         .status = 0},
        {.name = "NO87 among other entries",
         .input = kNormalRun,
         .environment = {"HOME=nowhere", "NO87=on", "LANG=C"},
         .output = "on\r\n" + Pass15And20("x"),
         .status = 0},
        {.name = "r with blanks around it runs again",
         .input = "15\r20\r r \r0\r0\rx\r",
         .environment = {},
         .output = Pass15And20(" r ") + Pass("0", " 0 ", "0", " 0 ", " 48 ", "x"),
         .status = 0},
        {.name = "RR ends", .input = "15\r20\rRR\r", .environment = {}, .output = Pass15And20("RR"), .status = 0},
        {.name = "an empty answer ends",
         .input = "15\r20\r\r",
         .environment = {},
         .output = Pass15And20(""),
         .status = 0},
    };
    // From a file, and through a pipe that is closed after its bytes: the end of the pipe is the end of the input.
    for (const InputKind kind : {InputKind::File, InputKind::Pipe}) {
        for (const RedirectedCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == InputKind::Pipe ? ", through a pipe" : ", from a file"));
            ASSERT_LT(c.input.size(), std::size_t{4096}) << "more than a pipe surely holds";
            const Finished run = RunProgram({.input = c.input, .environment = c.environment, .inputKind = kind});
            EXPECT_EQ(run.ending, "exit " + std::to_string(c.status));
            EXPECT_TRUE(run.output == c.output) << Difference(c.output, run.output);
            EXPECT_EQ(Escaped(run.errors), "");
        }
    }
}

// Standard input that has nothing: the end comes at the first prompt.
TEST(RedirectedStreams, EmptyOrClosedInputEndsAtTheFirstPrompt) {
    const std::string expected = Banner() + kVelocityPrompt + Report("Input past end of file", "0011");
    for (InputKind kind : {InputKind::DevNull, InputKind::Closed, InputKind::File}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Finished run = RunProgram({.inputKind = kind});
        EXPECT_EQ(run.ending, "exit 0");
        EXPECT_TRUE(run.output == expected) << Difference(expected, run.output);
        EXPECT_EQ(Escaped(run.errors), "");
    }
}

// Output that cannot be written ends the program with a failure, even while standard input stays open with no
// more bytes: one line on stderr and a non-zero status, with no wait for input that never comes.
TEST(RedirectedStreams, OutputThatCannotBeWrittenEndsTheProgram) {
    for (OutputKind kind : {OutputKind::DevFull, OutputKind::ClosedPipe}) {
        SCOPED_TRACE(kind == OutputKind::DevFull ? "full device" : "pipe without reader");
        if (kind == OutputKind::DevFull && ::access("/dev/full", W_OK) != 0) continue;  // no such device here
        const Finished run =
            RunProgram({.input = "15\r20\r", .inputKind = InputKind::HeldOpenPipe, .outputKind = kind});
        EXPECT_NE(run.ending, "timeout");
        EXPECT_EQ(run.ending.rfind("exit ", 0), 0u) << run.ending;
        EXPECT_NE(run.ending, "exit 0");
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << Escaped(run.errors);
    }
}

// --help and --version print their text on standard output and end with status 0, without reading a key; the
// first of them counts, and none after "--". Every other argument is ignored: the pass runs as without it. The
// Windows program has a help of its own, which /? and -h show as well.
TEST(RedirectedStreams, HelpAndVersionAnswerEveryOtherArgumentIsIgnored) {
    const bool windowsProgram = kProgram != CHILL_BINARY;  // tools/windows-tests names chill.exe under Wine
    const std::string version = std::string("chill ") + CHILL_VERSION + "\n";
    const std::string help = windowsProgram
                                 ? "Computes the wind-chill temperature on a full screen of 80 by 25 in colour.\n"
                                 : "Usage: chill [OPTION]\n";
    const std::string pass = Pass15And20("x");
    const std::string& windowsHelp = windowsProgram ? help : pass;
    struct Case {
        std::vector<std::string> arguments;
        const std::string& expected;  // the whole output, or for the two texts its first line
    };
    const Case cases[] = {
        {{"--version"}, version},
        {{"--help"}, help},
        {{"--help", "--version"}, help},
        {{"ignored", "--version", "--help"}, version},
        {{"--", "--help"}, pass},
        {{"-h"}, windowsHelp},
        {{"/?"}, windowsHelp},
        {{"-V"}, pass},
        {{"--versio"}, pass},
        {{"--version=1"}, pass},
        {{"15", "20"}, pass},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& argument : c.arguments) name += argument + " ";
        SCOPED_TRACE(name);
        const Finished run = RunProgram({.input = kNormalRun, .arguments = c.arguments});
        EXPECT_EQ(run.ending, "exit 0");
        EXPECT_EQ(Escaped(run.errors), "");
        if (&c.expected == &pass) {
            EXPECT_TRUE(run.output == pass) << Difference(pass, run.output);
            continue;
        }
        // The Windows program writes its text with CR LF line ends.
        std::string text = run.output;
        std::erase(text, '\r');
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << Escaped(text);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find("Wind-Chill"), std::string::npos) << "no pass runs: " << Escaped(text);
    }
    // The whole help names the options and where to read on: the POSIX one the manual page, the Windows one its
    // exit codes as %ERRORLEVEL% shows them.
    std::string text = RunProgram({.arguments = {"--help"}}).output;
    const std::vector<const char*> parts = windowsProgram
                                               ? std::vector<const char*>{"/?", "--version", "-1073741510"}
                                               : std::vector<const char*>{"--help ", "--version ", "chill(1)"};
    for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part;
    if (windowsProgram) {
        EXPECT_EQ(text.find("printf"), std::string::npos) << "no POSIX shell in the Windows help";
    }
    // A text that cannot be written: one line on standard error and status 1, worded as a run's write error.
    if (::access("/dev/full", W_OK) == 0) {
        const Finished full = RunProgram({.arguments = {"--version"}, .outputKind = OutputKind::DevFull});
        EXPECT_EQ(full.ending, "exit 1");
        std::string errors = full.errors;
        std::erase(errors, '\r');  // the Windows program's line end is CR LF
        EXPECT_NE(errors.find(": write error: "), std::string::npos) << Escaped(errors);
        // The POSIX program names the same reason as in a run (the Windows one takes the system's message there).
        if (kProgram == CHILL_BINARY) {
            const Finished run = RunProgram({.input = kNormalRun, .outputKind = OutputKind::DevFull});
            EXPECT_EQ(Escaped(errors), Escaped(run.errors));
            EXPECT_EQ(Escaped(errors), Escaped(kProgram + ": write error: No space left on device\n"));
        }
    }
}

// Many passes from a file: every pass is written in full, in order, and the run ends normally (how fast,
// bench/redirected_throughput measures).
TEST(RedirectedStreams, TwoThousandPassesAnsweredR) {
    constexpr int kPasses = 2000;
    std::string input;
    std::string expected;
    for (int pass = 0; pass < kPasses; ++pass) {
        input += "15\r20\rr\r";
        expected += Pass15And20("r");
    }
    input += kNormalRun;
    expected += Pass15And20("x");
    const Finished run = RunProgram({.input = input, .timeout = std::chrono::seconds(120)});
    EXPECT_EQ(run.ending, "exit 0");
    EXPECT_TRUE(run.output == expected) << Difference(expected, run.output);
    EXPECT_EQ(Escaped(run.errors), "");
}

}  // namespace
}  // namespace chill
