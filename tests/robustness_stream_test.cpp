// Robustness of the real program with redirected streams and no terminal at all: an output that fails ends it
// promptly, a non-blocking output is waited for, and hostile input ends in bounded memory. The program runs under
// a supervisor that reports its states and its resource use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "tests/support/child.h"
#include "tests/support/text.h"

namespace chill {
namespace {

using std::chrono::seconds;
using testing::ChildStreams;
using testing::Escaped;
using testing::StatusText;
using testing::StreamRun;

const std::string kProgram = CHILL_BINARY;

// How long a run may take before the test gives up on it: enough for a loaded two-core machine and a sanitizer
// build reading megabytes of input. A run that ends returns at once; how fast the program is, bench/ measures.
constexpr seconds kLongDeadline{120};

constexpr std::string_view kInputPastEnd = "Input past end of file in module CHILL    at address 0001:0011\r\n";

// The peak resident set a run may reach. The program is built like the tests: under AddressSanitizer its shadow
// memory and the quarantine of freed blocks weigh far more than the program itself, and only gross growth shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxResidentKiB = 256 * 1024;
#else
constexpr long kMaxResidentKiB = 16 * 1024;
#endif

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

std::string Tail(std::string_view bytes, std::size_t count = 160) {
    return Escaped(bytes.substr(bytes.size() > count ? bytes.size() - count : 0));
}

// --- Output that cannot be written --------------------------------------------------------------------------------

// An input stream of the given bytes, read through a descriptor whose offset the test can read afterwards.
int InputOf(std::string_view bytes) {
    const int fd = ::memfd_create("chill-input", MFD_CLOEXEC);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string Repeated(std::string_view part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

constexpr int kPasses = 100'000;
const std::string kPassesAnsweringR = Repeated("15\r20\rr\r", kPasses);

// A standard output that rejects writes: the descriptor the program gets.
struct FailingOutput {
    const char* name;
    int (*open)();
};

int DevFull() { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }
int PipeWithoutReader() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    ::close(ends[0]);
    return ends[1];
}

// Writes that fail (no space, a reader that has gone) end the program at once, before it has read its input through,
// with a failure status and one line on standard error; the program is not killed by SIGPIPE.
TEST(Robustness, OutputThatCannotBeWrittenEndsTheProgram) {
    const FailingOutput cases[] = {{"/dev/full", DevFull}, {"a pipe whose reader has gone", PipeWithoutReader}};
    for (const FailingOutput& c : cases) {
        SCOPED_TRACE(c.name);
        const int input = InputOf(kPassesAnsweringR);
        const int output = c.open();
        ASSERT_GE(output, 0);
        const StreamRun run = testing::RunWithStreams(kProgram, input, output, kLongDeadline);
        ::close(output);
        const off_t read = ::lseek(input, 0, SEEK_CUR);
        ::close(input);
        ASSERT_TRUE(run.ended) << "still running";
        EXPECT_TRUE(WIFEXITED(run.end.status) && WEXITSTATUS(run.end.status) != 0) << StatusText(run.end.status);
        EXPECT_LT(read, static_cast<off_t>(kPassesAnsweringR.size())) << "the input was read to its end";
        EXPECT_TRUE(run.errors.size() > 1 && run.errors.find('\n') == run.errors.size() - 1)
            << "standard error: \"" << Escaped(run.errors) << "\"";
    }
}

// --- Input that cannot be read -----------------------------------------------------------------------------------

struct UnreadableCase {
    enum class Input { Directory, WriteOnly, FailingRead };
    const char* name;
    Input input;
    const char* reason;  // what standard error says after "read error: "
};

// A standard input that cannot be read (a directory; /dev/null open for writing only, as nohup leaves a terminal;
// a read that fails with EIO, through strace) is a failure, not the end of the input: status 1 and one line on
// standard error that names the error, and no "Input past end of file".
TEST(Robustness, InputThatCannotBeReadIsAFailure) {
    using Input = UnreadableCase::Input;
    const UnreadableCase cases[] = {{"standard input a directory", Input::Directory, "Is a directory"},
                                    {"standard input open for writing only", Input::WriteOnly, "Bad file descriptor"},
                                    {"a read that fails with EIO", Input::FailingRead, "Input/output error"}};
    std::string skipped;
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempDir directory("chill-unreadable");
        ASSERT_FALSE(directory.path().empty());
        testing::ChildCommand command{{kProgram}};
        std::string path = c.input == Input::WriteOnly ? "/dev/null" : directory.path().string();
        if (c.input == Input::FailingRead) {
            const testing::Tracer& tracer = testing::FindTracer();
            if (tracer.path.empty()) {
                skipped += std::string(c.name) + ": " + tracer.unavailable;
                continue;
            }
            path = directory.File("keys.txt");
            ASSERT_TRUE(testing::WriteFile(path, "15\r20\rx\r"));
            // Only the reads of the input file are traced, and the first of them fails.
            command = testing::Traced(
                tracer, {"-o", "/dev/null", "-P", path, "-e", "trace=read", "-e", "inject=read:error=EIO:when=1"},
                kProgram);
        }
        const int input = ::open(path.c_str(), (c.input == Input::WriteOnly ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const StreamRun run =
            testing::RunToEnd(command, input, testing::kCollectOutput, testing::kCollect, kLongDeadline);
        ::close(input);
        ASSERT_TRUE(run.ended) << "still running";
        EXPECT_TRUE(ExitedWith(run.end.status, 1)) << StatusText(run.end.status);
        EXPECT_EQ(Escaped(run.errors), Escaped(kProgram + ": read error: " + c.reason + "\n"));
        EXPECT_EQ(run.outputTail.find("Input past end of file"), std::string::npos) << Tail(run.outputTail);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A standard output that another process has made non-blocking fills up (EAGAIN) while its reader is slow: the
// program waits for room instead of failing, and writes exactly what it writes to a blocking pipe.
TEST(Robustness, NonBlockingOutputIsWaitedForNotTakenForAFailure) {
    const std::string passes = Repeated("15\r20\rr\r", 1000);
    StreamRun runs[2];
    for (bool nonBlocking : {false, true}) {
        const int input = InputOf(passes);
        runs[nonBlocking] =
            testing::RunWithStreams(kProgram, input, testing::kCollectOutput, kLongDeadline, nonBlocking);
        ::close(input);
    }
    const StreamRun& run = runs[1];
    ASSERT_TRUE(runs[0].ended && run.ended);
    EXPECT_TRUE(ExitedWith(run.end.status, 0)) << StatusText(run.end.status);
    EXPECT_EQ(Escaped(run.errors), "");
    EXPECT_EQ(run.outputBytes, runs[0].outputBytes);
}

// --- Hostile redirected input -------------------------------------------------------------------------------------

std::string RandomBytes(std::size_t count, bool withBreakByte) {
    std::mt19937 generator(20240917);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& b : bytes) {
        int value = byte(generator);
        if (!withBreakByte && value == 3) value = 4;
        b = static_cast<char>(value);
    }
    return bytes;
}

std::string EveryByte(bool withEndingBytes) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        if (!withEndingBytes && (value == 3 || value == 13)) continue;
        bytes += static_cast<char>(value);
    }
    return bytes + "\r";
}

struct HostileCase {
    const char* name;
    enum class Input { Bytes, DevNull, Closed } kind;
    std::string bytes;
    std::string_view outputEnd;  // what the output ends with ("": anything)
};

// With no terminal at all: however hostile the input, the program ends by itself with status 0, within
// 16 MiB (kMaxResidentKiB), and writes nothing to standard error.
TEST(Robustness, HostileRedirectedInputEndsCleanly) {
    using Input = HostileCase::Input;
    const HostileCase cases[] = {
        {"a megabyte of random bytes", Input::Bytes, RandomBytes(1 << 20, true), ""},
        {"a megabyte of random bytes without the break byte", Input::Bytes, RandomBytes(1 << 20, false), ""},
        {"a single line of 100,000 digits", Input::Bytes, std::string(100'000, '7') + "\r", kInputPastEnd},
        {"every byte value in order, ended by the break byte", Input::Bytes, EveryByte(true), "*Break*"},
        {"every byte value but the break and Enter in one entry", Input::Bytes, EveryByte(false), kInputPastEnd},
        {"100,000 passes answering r", Input::Bytes, kPassesAnsweringR, kInputPastEnd},
        {"standard input /dev/null", Input::DevNull, "", kInputPastEnd},
        {"standard input closed", Input::Closed, "", kInputPastEnd},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        int input = ChildStreams::kClosed;
        if (c.kind == Input::Bytes) input = InputOf(c.bytes);
        if (c.kind == Input::DevNull) input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const StreamRun run = testing::RunWithStreams(kProgram, input, testing::kCollectOutput, kLongDeadline);
        if (input >= 0) ::close(input);
        ASSERT_TRUE(run.ended) << "still running";
        EXPECT_TRUE(ExitedWith(run.end.status, 0)) << StatusText(run.end.status);
        EXPECT_LT(run.end.maxRssKiB, kMaxResidentKiB) << "peak resident set, KiB";
        EXPECT_EQ(Escaped(run.errors), "");
        EXPECT_TRUE(std::string_view(run.outputTail).ends_with(c.outputEnd))
            << "the output ends with \"" << Tail(run.outputTail) << "\"";
    }
}

}  // namespace
}  // namespace chill
