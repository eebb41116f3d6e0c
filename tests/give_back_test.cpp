// The terminal given back on the paths a test rarely walks, with the real program on a private pseudo-terminal
// (shown through the fake terminal, whose model of the modes is compared before and after): system-call faults
// injected with strace (an interrupted wait or write, a write or a read that fails, a termios call that fails), and
// continues the program did not cause (a bare SIGCONT, SIGSTOP or SIGTTIN and then SIGCONT) on a window smaller
// than the screen. Every wait is for the screen or the program's state, against a deadline; strace slows the program
// a lot, so the deadlines are long, but a run that works ends in a second or two.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_terminal.h"
#include "tests/support/child.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

namespace chill {
namespace {

using std::chrono::seconds;
using testing::AsRow;
using testing::ChildCommand;
using testing::ChildEvent;
using testing::Clock;
using testing::Escaped;
using testing::FakeTerminal;
using testing::ModesText;
using testing::PtyProgram;
using testing::StatusText;
using testing::TempDir;
using testing::TerminalModes;
using testing::Utf8;
using testing::WholeUnits;

const std::string kProgram = CHILL_BINARY;

// For a whole pass under strace on a loaded machine; a run that works takes a small part of it.
constexpr seconds kDeadline{90};

std::string Tail(std::string_view bytes, std::size_t count = 240) {
    return Escaped(bytes.substr(bytes.size() > count ? bytes.size() - count : 0));
}

std::string SizeOf(int master) {
    winsize size{};
    ::ioctl(master, TIOCGWINSZ, &size);
    return std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col);
}

// The program (or strace running it) on a pseudo-terminal of the given size, shown on a fake terminal. The fake
// terminal answers the take-over's questions at once, as an emulator does, when `answering`; otherwise it answers
// nothing, and the program's system calls are the same in every run.
struct Session {
    Session(const ChildCommand& command, int rows, int columns, bool answering, std::vector<int> ignoredSignals = {})
        : pty(command, rows, columns, std::move(ignoredSignals)), view(rows, columns), answers(answering) {}

    void CatchUp() {
        const std::string_view fresh = std::string_view(pty.output()).substr(fed);
        const std::size_t whole = WholeUnits(fresh);
        view.Feed(fresh.substr(0, whole));
        fed += whole;
        if (const std::string answered = view.TakeAnswers(); answers && !answered.empty()) pty.Type(answered);
    }
    bool WaitFor(const std::function<bool()>& done, Clock::duration timeout = kDeadline) {
        return pty.WaitUntil(
            [&] {
                CatchUp();
                return done();
            },
            timeout);
    }
    std::string Row(int row) const {
        std::string text;
        for (int column = 1; column <= view.columns(); ++column) text += Utf8(view.at(row, column).codePoint);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // Whether some row shows the text.
    bool Shows(const std::string& text) const {
        for (int row = 1; row <= view.rows(); ++row) {
            if (Row(row) == text) return true;
        }
        return false;
    }
    // The prompt and the entry typed so far, with the cursor shown after them: the program waits for a key.
    bool ShowsEntry(std::string_view prompt, std::string_view entry) const {
        const std::string line = std::string(prompt) + std::string(entry);
        const int row = view.cursorRow();
        return view.cursorVisible() && Row(row) == AsRow(line) &&
               view.cursorColumn() == static_cast<int>(line.size()) + 1;
    }
    bool ended() const { return pty.process().ended(); }
    // Every cell drawn since the terminal was made or scrambled (a fake terminal fills them with a mark that the
    // program never shows).
    bool Repainted() const {
        for (int row = 1; row <= view.rows(); ++row) {
            for (int column = 1; column <= view.columns(); ++column) {
                if (view.at(row, column).codePoint == U'#') return false;
            }
        }
        return true;
    }

    std::string Dump() const {
        std::string text = "\nscreen (" + std::to_string(view.rows()) + "x" + std::to_string(view.columns()) +
                           ", cursor " + std::to_string(view.cursorRow()) + "," + std::to_string(view.cursorColumn()) +
                           (view.cursorVisible() ? " shown" : " hidden") + "):\n";
        for (int row = 1; row <= view.rows(); ++row) text += "|" + Row(row) + "\n";
        text += "program:";
        for (const ChildEvent& event : pty.process().events()) {
            static const char* const kKinds[] = {"started", "stopped", "continued", "ended"};
            text += std::string(" ") + kKinds[event.kind];
            if (event.kind != ChildEvent::Started) text += " (" + StatusText(event.status) + ")";
        }
        return text + "\nmodes: " + view.Modes().Text() + "\nlast bytes: " + Tail(pty.output());
    }

    PtyProgram pty;
    FakeTerminal view;
    bool answers;
    std::size_t fed = 0;
};

// One step of a pass: the prompt and the entry it waits with, and the key typed then.
struct Step {
    std::string_view prompt;
    std::string_view entry;
    std::string_view key;
};
constexpr Step kPass[] = {
    {testing::kVelocityPrompt, "", "1"},     {testing::kVelocityPrompt, "1", "5"},
    {testing::kVelocityPrompt, "15", "\r"},  {testing::kTemperaturePrompt, "", "2"},
    {testing::kTemperaturePrompt, "2", "0"}, {testing::kTemperaturePrompt, "20", "\r"},
    {testing::kRunAgainPrompt, "", "x"},     {testing::kRunAgainPrompt, "x", "\r"},
};

// Types a whole pass one key at a time, each once the screen shows the one before it (so that every run makes the
// same system calls), until the program ends. Whether every step was reached.
// `atStep`, when given, runs at each step before its key is typed.
bool TypePass(Session& session, const std::function<void(const Step&)>& atStep = nullptr) {
    for (const Step& step : kPass) {
        if (!session.WaitFor([&] { return session.ended() || session.ShowsEntry(step.prompt, step.entry); })) {
            ADD_FAILURE() << "no prompt \"" << step.prompt << step.entry << "\"" << session.Dump();
            return false;
        }
        if (session.ended()) return false;
        if (atStep) atStep(step);
        session.pty.Type(step.key);
    }
    return true;
}

// What a whole pass shows when it worked.
bool ShowsWholePass(const Session& session) {
    return session.Shows(AsRow(std::string(testing::kVelocityPrompt) + "15")) &&
           session.Shows(AsRow(std::string(testing::kTemperaturePrompt) + "20")) &&
           session.Shows(std::string(testing::kResultOfFifteenAndTwenty));
}

// The modes of a fresh terminal of the session's size, which the program found.
TerminalModes ModesFound(int rows, int columns) { return FakeTerminal(rows, columns).Modes(); }

// --- System-call faults -----------------------------------------------------------------------------------------

// A system call of a run, as strace shows it: its name and its arguments and result.
struct Call {
    std::string name;
    std::string rest;
};
using Trace = std::vector<Call>;

Trace ParseTrace(const std::string& text) {
    Trace trace;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        const std::size_t open = line.find('(');
        if (open == std::string::npos || line.starts_with("---") || line.starts_with("+++")) continue;
        trace.push_back(Call{line.substr(0, open), line.substr(open + 1)});
    }
    return trace;
}

// The calls a fault is injected at: strace's `when=` (1-based among the calls of that name: N, N+ for N and every
// one after it, N+S for every S-th from N on), or nothing when the run made no such call.
using Selector = std::function<std::optional<std::string>(const Trace&)>;

// The ordinal among the calls of `name` of the first (or last) of them that `matches`, after the first call
// (of any name) that `after` matches.
std::optional<int> Ordinal(const Trace& trace, const std::string& name, const std::function<bool(const Call&)>& matches,
                           bool last, const std::function<bool(const Call&)>& after = nullptr) {
    int ordinal = 0;
    std::optional<int> found;
    bool started = after == nullptr;
    for (const Call& call : trace) {
        if (!started && after(call)) started = true;
        if (call.name != name) continue;
        ++ordinal;
        if (started && matches(call)) {
            found = ordinal;
            if (!last) break;
        }
    }
    return found;
}

Selector Every(int first, int step) {
    return [=](const Trace&) { return std::to_string(first) + "+" + std::to_string(step); };
}
Selector Nth(const std::string& name, std::function<bool(const Call&)> matches, bool last,
             std::function<bool(const Call&)> after = nullptr, const char* suffix = "") {
    return [=](const Trace& trace) -> std::optional<std::string> {
        const std::optional<int> ordinal = Ordinal(trace, name, matches, last, after);
        if (!ordinal) return std::nullopt;
        return std::to_string(*ordinal) + suffix;
    };
}
std::function<bool(const Call&)> Has(std::string part) {
    return [part](const Call& call) { return call.rest.find(part) != std::string::npos; };
}
// The calls on one descriptor, with what follows it.
std::function<bool(const Call&)> On(std::string descriptorAndMore) {
    return [part = std::move(descriptorAndMore)](const Call& call) { return call.rest.starts_with(part); };
}
const auto kKeyboardRead = [](const Call& call) { return call.name == "read" && call.rest.starts_with("0,"); };
const auto kModesSet = [](const Call& call) {
    return call.name == "ioctl" && call.rest.find("TCSETS") != call.rest.npos;
};
const auto kOwnershipAsked = [](const Call& call) {
    return call.name == "ioctl" && call.rest.find("TIOCGPGRP") != call.rest.npos;
};

// The modes read to be saved: the last read of the keyboard's modes before the take-over asks whose terminal it is.
std::optional<std::string> SavedModesRead(const Trace& trace, const char* suffix) {
    int ordinal = 0;
    std::optional<int> found;
    for (const Call& call : trace) {
        if (kOwnershipAsked(call)) break;
        if (call.name != "ioctl") continue;
        ++ordinal;
        if (call.rest.starts_with("0, TCGETS")) found = ordinal;
    }
    if (!found) return std::nullopt;
    return std::to_string(*found) + suffix;
}

enum class Outcome {
    Completes,        // the pass completes, status 0
    Ends,             // the program ends with the message and status 1
    EndsBeforeDrawn,  // the same, and nothing was drawn
    KilledBySigterm,  // the pass completes, and the program dies of SIGTERM
};

struct Fault {
    const char* name;
    const char* call;   // the system call
    const char* error;  // what it fails with (an errno name), or the signal delivered as it is entered (SIGTERM)
    Selector which;
    Outcome outcome;
    const char* message = "";  // Ends: what standard error says after "chill: "
    bool keyboardBack = true;  // whether the keyboard's modes can be given back at all
};

std::string DescribeFault(const ::testing::TestParamInfo<Fault>& info) { return info.param.name; }
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

constexpr int kRows = 25;
constexpr int kColumns = 80;

class FaultInjection : public ::testing::TestWithParam<Fault> {};

// The fault injected into one call (or a series of calls) of a run that types a whole pass: the pass completes, or
// the program ends with a message that says what failed and status 1; either way the terminal's modes (termios,
// the private modes and their saves, the keypad, the margins, the colours, the cursor's shape, the window size)
// are as the program found them. Where the calls are named by what they do, a run without faults finds them first.
TEST_P(FaultInjection, TheTerminalIsGivenBackAndNoFailureIsASuccess) {
    const Fault& fault = GetParam();
    const testing::Tracer& tracer = testing::FindTracer();
    if (tracer.path.empty()) GTEST_SKIP() << tracer.unavailable;

    const TempDir directory("chill-fault");
    ASSERT_FALSE(directory.path().empty());
    const std::string traceFile = directory.File("trace.txt");
    Trace trace;
    {
        Session dry(
            testing::Traced(tracer, {"-o", traceFile, "-e", "trace=poll,write,read,ioctl,fcntl,pipe,pipe2"}, kProgram),
            kRows, kColumns, false);
        ASSERT_TRUE(TypePass(dry));
        ASSERT_TRUE(dry.pty.process().WaitForEnd(kDeadline)) << dry.Dump();
        ASSERT_TRUE(WIFEXITED(dry.pty.process().end().status) && WEXITSTATUS(dry.pty.process().end().status) == 0)
            << dry.Dump();
        trace = ParseTrace(testing::ReadFile(traceFile));
    }
    const std::optional<std::string> when = fault.which(trace);
    ASSERT_TRUE(when.has_value()) << "the run without faults made no such call";
    SCOPED_TRACE(std::string(fault.call) + " fails with " + fault.error + " at when=" + *when);
    RecordProperty("when", *when);

    const bool signal = std::string_view(fault.error).starts_with("SIG");
    const std::string inject =
        std::string("inject=") + fault.call + (signal ? ":signal=" : ":error=") + fault.error + ":when=" + *when;
    Session session(
        testing::Traced(tracer, {"-o", "/dev/null", "-e", std::string("trace=") + fault.call, "-e", inject}, kProgram),
        kRows, kColumns, false);
    const TerminalModes found = session.view.Modes();
    TypePass(session);
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
    const int status = session.pty.process().end().status;
    // The give-back's last bytes and the message may still be on their way.
    const bool givenBack = session.WaitFor([&] {
        return session.view.Modes() == found &&
               (fault.outcome == Outcome::Completes || fault.outcome == Outcome::KilledBySigterm ||
                session.pty.output().find(fault.message) != std::string::npos);
    });
    EXPECT_TRUE(givenBack) << "found: " << found.Text() << session.Dump();
    if (fault.outcome == Outcome::Completes) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << session.Dump();
        EXPECT_TRUE(ShowsWholePass(session)) << session.Dump();
    } else if (fault.outcome == Outcome::KilledBySigterm) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << StatusText(status) << session.Dump();
        EXPECT_TRUE(ShowsWholePass(session)) << session.Dump();
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << session.Dump();
        EXPECT_NE(session.pty.output().find("chill: " + std::string(fault.message)), std::string::npos)
            << session.Dump();
    }
    if (fault.outcome == Outcome::EndsBeforeDrawn) {
        EXPECT_EQ(session.pty.output().find('\x1b'), std::string::npos) << "drawn before the end" << session.Dump();
    }
    // Saved once at most, and restored once at most (a take-over whose write failed may still restore its save).
    for (const auto& [mode, value] : session.view.saved()) {
        EXPECT_EQ(session.view.count("XTSAVE " + std::to_string(mode)), 1) << mode << session.Dump();
        EXPECT_LE(session.view.count("XTRESTORE " + std::to_string(mode)), 1) << mode << session.Dump();
    }
    if (fault.keyboardBack) {
        EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
    } else {
        EXPECT_NE(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore())) << "restored after all?";
    }
    EXPECT_EQ(SizeOf(session.pty.master()), std::to_string(kRows) + "x" + std::to_string(kColumns));
}

const auto kEndWait = [](const Call& call) { return call.rest.find("POLLOUT") != std::string::npos; };
const auto kAnyCall = [](const Call&) { return true; };

// Every fcntl from the self-pipe's making on: the ordinal of the first fcntl after the pipe, whether or not the run
// makes one.
std::optional<std::string> FcntlFromThePipeOn(const Trace& trace) {
    int before = 0;
    for (const Call& call : trace) {
        if (call.name == "pipe" || call.name == "pipe2") return std::to_string(before + 1) + "+";
        if (call.name == "fcntl") ++before;
    }
    return std::nullopt;
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, FaultInjection,
    ::testing::Values(
        // Interrupted waits and writes are retried wherever they happen.
        Fault{"PollEintrEverySecondCall", "poll", "EINTR", Every(2, 2), Outcome::Completes},
        Fault{"PollEintrEveryThirdCall", "poll", "EINTR", Every(1, 3), Outcome::Completes},
        Fault{"PollEintrAtTheEndsWait", "poll", "EINTR", Nth("poll", kEndWait, true), Outcome::Completes},
        Fault{"PollEintrAtEveryWaitOfTheEnd", "poll", "EINTR", Nth("poll", kEndWait, false, nullptr, "+2"),
              Outcome::Completes},
        // The end's wait that fails: the give-back is written all the same.
        Fault{"PollEnomemAtTheEndsWait", "poll", "ENOMEM", Nth("poll", kEndWait, true), Outcome::Completes},
        Fault{"PollEinvalAtTheEndsWait", "poll", "EINVAL", Nth("poll", kEndWait, true), Outcome::Completes},
        // A wait for keys that keeps failing ends the program instead of spinning.
        Fault{"PollEnomemFromTheFirstKeyOn", "poll", "ENOMEM", Nth("poll", kAnyCall, false, kKeyboardRead, "+"),
              Outcome::Ends, "read error: Cannot allocate memory"},
        Fault{"PollEintrFromTheFirstKeyOn", "poll", "EINTR", Nth("poll", kAnyCall, false, kKeyboardRead, "+"),
              Outcome::Ends, "read error: Interrupted system call"},
        // The self-pipe needs no fcntl to be non-blocking.
        Fault{"FcntlEinvalFromTheSelfPipeOn", "fcntl", "EINVAL", FcntlFromThePipeOn, Outcome::Completes},
        // A termination that arrives as the give-back is written: the give-back is whole, and the program dies of it.
        Fault{"SigtermAtTheGiveBack", "write", "SIGTERM", Nth("write", On("1, "), true), Outcome::KilledBySigterm},
        Fault{"WriteEintrEverySecondCall", "write", "EINTR", Every(1, 2), Outcome::Completes},
        Fault{"WriteEintrAtTheGiveBack", "write", "EINTR", Nth("write", On("1, "), true), Outcome::Completes},
        // A write that fails: the message and status 1, after one last attempt at the give-back.
        Fault{"WriteEioAtTheTakeOver", "write", "EIO", Nth("write", On("1, "), false), Outcome::Ends,
              "write error: Input/output error"},
        Fault{"WriteEioAtAnEcho", "write", "EIO", Nth("write", On("1, "), false, kKeyboardRead), Outcome::Ends,
              "write error: Input/output error"},
        Fault{"WriteEioAtTheGiveBack", "write", "EIO", Nth("write", On("1, "), true), Outcome::Ends,
              "write error: Input/output error"},
        Fault{"WriteEnospcAtTheTakeOver", "write", "ENOSPC", Nth("write", On("1, "), false), Outcome::Ends,
              "write error: No space left on device"},
        Fault{"WriteEnospcAtAnEcho", "write", "ENOSPC", Nth("write", On("1, "), false, kKeyboardRead), Outcome::Ends,
              "write error: No space left on device"},
        Fault{"WriteEnospcAtTheGiveBack", "write", "ENOSPC", Nth("write", On("1, "), true), Outcome::Ends,
              "write error: No space left on device"},
        // A read of the keyboard that keeps being interrupted with no signal ends the program instead of spinning.
        Fault{"ReadEintrFromTheFirstKeyOn", "read", "EINTR", Nth("read", kKeyboardRead, false, nullptr, "+"),
              Outcome::Ends, "read error: Interrupted system call"},
        // A read of the keyboard that fails: the terminal has gone.
        Fault{"ReadEioAtTheFirstKey", "read", "EIO", Nth("read", kKeyboardRead, false), Outcome::Ends,
              "the terminal went away"},
        // termios: a call that fails once is tried again; one that keeps failing ends the program, before
        // anything is drawn at the take-over, with the report at the end.
        Fault{"IoctlEioAtTheFirstProbeOnce", "ioctl", "EIO", Nth("ioctl", On("0, TCGETS"), false), Outcome::Completes},
        Fault{"IoctlEioFromTheFirstProbeOn", "ioctl", "EIO", Nth("ioctl", On("0, TCGETS"), false, nullptr, "+"),
              Outcome::EndsBeforeDrawn, "cannot read the terminal's modes: Input/output error"},
        Fault{"IoctlEioAtTheSavedModesReadOnce", "ioctl", "EIO",
              [](const Trace& trace) { return SavedModesRead(trace, ""); }, Outcome::Completes},
        Fault{"IoctlEioFromTheSavedModesReadOn", "ioctl", "EIO",
              [](const Trace& trace) { return SavedModesRead(trace, "+"); }, Outcome::EndsBeforeDrawn,
              "cannot read the terminal's modes: Input/output error"},
        Fault{"IoctlEioAtTheRawModeOnce", "ioctl", "EIO", Nth("ioctl", kModesSet, false), Outcome::Completes},
        Fault{"IoctlEioFromTheRawModeOn", "ioctl", "EIO", Nth("ioctl", kModesSet, false, nullptr, "+"),
              Outcome::EndsBeforeDrawn, "cannot set the terminal's modes: Input/output error"},
        Fault{"IoctlEintrFromTheRawModeOn", "ioctl", "EINTR", Nth("ioctl", kModesSet, false, nullptr, "+"),
              Outcome::EndsBeforeDrawn, "cannot set the terminal's modes: Interrupted system call"},
        Fault{"IoctlEioAtTheWindowSize", "ioctl", "EIO", Nth("ioctl", Has("TIOCGWINSZ"), true), Outcome::Completes},
        Fault{"IoctlEioAtTheFinalRestoreOnce", "ioctl", "EIO", Nth("ioctl", kModesSet, true), Outcome::Completes},
        Fault{"IoctlEioFromTheFinalRestoreOn", "ioctl", "EIO", Nth("ioctl", kModesSet, true, nullptr, "+"),
              Outcome::Ends, "cannot restore the terminal's modes: Input/output error", false}),
    DescribeFault);

// --- The end on a terminal that takes nothing, or has gone away ----------------------------------------------------

// The program with its standard error in a file of its own: on the terminal the line could not be read (the terminal
// takes nothing, or has gone).
ChildCommand ErrorsTo(const std::string& file, std::vector<std::string> environment = ChildCommand{}.environment) {
    return ChildCommand{{"sh", "-c", "exec \"$0\" 2>\"$1\"", kProgram, file}, std::move(environment)};
}

// Output suspended as the last key is typed (as by flow control, or a link that has stopped): the end waits its
// second, tries once more without waiting, and says what it could not give back, with status 1.
TEST(EndWrites, ATerminalThatTakesNoOutputAtTheEndIsAFailure) {
    const TempDir directory("chill-end");
    const std::string errors = directory.File("errors.txt");
    Session session(ErrorsTo(errors), kRows, kColumns, true);
    const bool typed = TypePass(session, [&](const Step& step) {
        if (&step == &kPass[7]) session.pty.SuspendOutput(true);
    });
    ASSERT_TRUE(typed) << session.Dump();
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
    session.pty.SuspendOutput(false);
    const int status = session.pty.process().end().status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << session.Dump();
    const std::string said = testing::ReadFile(errors);
    EXPECT_NE(said.find("chill: write error: the terminal took no output for a second\n"), std::string::npos) << said;
    EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
}

struct HangUpCase {
    const char* name;
    const Step* place;  // where in the pass the terminal goes away
    bool stopped;       // stopped meanwhile, and continued after: the continue comes first, with the modes to set
};

// With SIGHUP ignored (as under nohup), a terminal that goes away ends the program with status 1 and the one line
// that says so, wherever it happens: at a prompt (the read finds it), or while the program is stopped, so that the
// SIGCONT after it (as a session leader gets one with the hang-up) makes the program set its modes again on a
// terminal that has gone. Nothing is said of the modes it could not set or restore there.
TEST(EndWrites, AHangUpWithSighupIgnoredIsTheTerminalGoingAway) {
    const HangUpCase cases[] = {
        {"at the velocity prompt", &kPass[0], false},
        {"at the run-again prompt", &kPass[6], false},
        {"stopped, and continued after", &kPass[1], true},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir directory("chill-hang-up");
        const std::string errors = directory.File("errors.txt");
        Session session(ErrorsTo(errors), kRows, kColumns, true, {SIGHUP});
        const bool typed = TypePass(session, [&](const Step& step) {
            if (&step != c.place) return;
            if (c.stopped) {
                ::kill(session.pty.pid(), SIGSTOP);
                EXPECT_TRUE(session.pty.process().WaitForAnother(ChildEvent::Stopped, kDeadline)) << session.Dump();
            }
            session.pty.CloseMaster();
            if (c.stopped) ::kill(session.pty.pid(), SIGCONT);
        });
        EXPECT_FALSE(typed);
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
        const int status = session.pty.process().end().status;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status);
        EXPECT_EQ(testing::ReadFile(errors), kProgram + ": the terminal went away\n");
    }
}

// --- Crafted descriptions -----------------------------------------------------------------------------------------

// The descriptions of tests/fixtures/crafted.terminfo, compiled with tic into a private TERMINFO; empty (and the
// reason in `unavailable`) where tic cannot compile them.
struct CraftedTerminfo {
    CraftedTerminfo() : directory("chill-terminfo") {
        if (!testing::FindInPath("tic")) {
            unavailable = "tic (ncurses-bin) is not installed";
            return;
        }
        // Its input on /dev/null: with descriptor 0 closed, tic reads its source there and writes no entry.
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const testing::StreamRun run =
            testing::RunToEnd(ChildCommand{{"tic", "-x", "-o", directory.path().string(),
                                            std::string(CHILL_SOURCE_DIR) + "/tests/fixtures/crafted.terminfo"},
                                           testing::InheritedEnvironment()},
                              nothing, testing::kCollect, testing::kCollect, testing::kChildDeadline);
        ::close(nothing);
        if (!run.ended || !WIFEXITED(run.end.status) || WEXITSTATUS(run.end.status) != 0 ||
            !std::filesystem::exists(directory.path() / "c" / "chill-ninth")) {
            unavailable = "tic failed: " + testing::EndingText(run) + " " + run.errors;
        }
    }
    // The environment of a program on the terminal `term` of these descriptions.
    std::vector<std::string> Environment(const std::string& term) const {
        return {"TERM=" + term, "LC_ALL=C", "TERMINFO=" + directory.path().string()};
    }

    TempDir directory;
    std::string unavailable;
};

// The cursor shapes (DECSCUSR, CSI Ps SP q) written, in order, as their parameters.
std::vector<std::string> ShapesWritten(std::string_view bytes) {
    std::vector<std::string> shapes;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == '-')) {
            ++end;
        }
        if (bytes.substr(end, 2) == " q") shapes.emplace_back(bytes.substr(at + 2, end - at - 2));
    }
    return shapes;
}

// The control characters written that are neither Esc nor one of those the program writes itself (CR, LF, BEL).
std::string StrayControls(std::string_view bytes) {
    std::string stray;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\x1b' && c != '\r' && c != '\n' && c != '\a') stray += c;
    }
    return stray;
}

struct CraftedCase {
    const char* term;
    Outcome outcome;                  // Completes, or Ends (refused before anything is drawn)
    std::vector<std::string> shapes;  // Completes: the cursor shapes that may be written (all of them written)
};

// A description that would trap in its expansion (the least int divided by -1, or taken modulo -1), read more
// parameters than the program passes, or put a control character into a shape: nothing traps, and nothing but the
// shapes that the description says for the program's parameters (the ninth read as 0) reaches the terminal. A
// cursor shape that cannot be expanded safely, or into escape sequences alone, is not used (the cursor keeps its
// own shape); a cursor address that cannot be checked is refused as any other that
// is not the ANSI one.
TEST(CraftedDescriptions, NoneTrapsOrWritesGarbage) {
    const CraftedTerminfo terminfo;
    if (!terminfo.unavailable.empty()) GTEST_SKIP() << terminfo.unavailable;
    const CraftedCase cases[] = {
        {"chill-shape-divides", Outcome::Completes, {}},
        // Underline for the entries, block for the insert mode, the description's reset at the end.
        {"chill-ninth", Outcome::Completes, {"1", "3", "2"}},
        {"chill-shape-control", Outcome::Completes, {}},
        {"chill-address-divides", Outcome::EndsBeforeDrawn, {}},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.term);
        // Unanswered, so that the shapes are the description's alone (a terminal that answers its shape gets shapes
        // of the program's own).
        Session session(ChildCommand{{kProgram}, terminfo.Environment(c.term)}, kRows, kColumns, false);
        const TerminalModes found = session.view.Modes();
        if (c.outcome == Outcome::Completes) {
            const bool typed = TypePass(session, [&](const Step& step) {
                if (&step == &kPass[1]) session.pty.Type("\x12");  // Ctrl-R: the insert mode and its block cursor
            });
            EXPECT_TRUE(typed) << session.Dump();
        }
        if (!session.pty.process().WaitForEnd(kDeadline)) {
            ADD_FAILURE() << "still running" << session.Dump();
            continue;  // to the next description
        }
        const int status = session.pty.process().end().status;
        if (c.outcome == Outcome::Completes) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << session.Dump();
            EXPECT_TRUE(session.WaitFor([&] { return session.view.Modes() == found; })) << session.Dump();
            EXPECT_TRUE(ShowsWholePass(session)) << session.Dump();
            const std::vector<std::string> shapes = ShapesWritten(session.pty.output());
            for (const std::string& shape : shapes) {
                EXPECT_NE(std::find(c.shapes.begin(), c.shapes.end(), shape), c.shapes.end())
                    << "shape \"" << shape << "\" written" << session.Dump();
            }
            EXPECT_EQ(Escaped(StrayControls(session.pty.output())), "") << session.Dump();
            for (const std::string& shape : c.shapes) {
                EXPECT_NE(std::find(shapes.begin(), shapes.end(), shape), shapes.end())
                    << "shape \"" << shape << "\" never written" << session.Dump();
            }
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << session.Dump();
            EXPECT_TRUE(session.WaitFor([&] {
                return session.pty.output().find("cannot move its cursor") != std::string::npos;
            })) << session.Dump();
            EXPECT_EQ(session.pty.output().find('\x1b'), std::string::npos) << "drawn" << session.Dump();
        }
        EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
    }
}

// The description that reads the ninth parameter, under valgrind: no uninitialised value is read anywhere.
TEST(CraftedDescriptions, TheNinthParameterReadsNothingUninitialised) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind cannot run a sanitizer build";
#endif
    const std::optional<std::string> valgrind = testing::FindInPath("valgrind");
    if (!valgrind) GTEST_SKIP() << "valgrind is not installed";
    const CraftedTerminfo terminfo;
    if (!terminfo.unavailable.empty()) GTEST_SKIP() << terminfo.unavailable;
    const std::string log = terminfo.directory.File("valgrind.txt");
    Session session(ChildCommand{{*valgrind, "--error-exitcode=99", "--log-file=" + log, kProgram},
                                 terminfo.Environment("chill-ninth")},
                    kRows, kColumns, true);
    EXPECT_TRUE(TypePass(session)) << session.Dump();
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
    const int status = session.pty.process().end().status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << testing::ReadFile(log);
}

// A crash (SIGSEGV) at a prompt on a terminal whose cursor-shape reset is 3,000 bytes: the whole give-back, prepared
// at the take-over, reaches the terminal (the keypad out of transmit mode, metaSendsEscape back, the shape reset),
// and the cursor is at the start of the line below the one it was on, for the shell's message.
TEST(CraftedDescriptions, ACrashGivesBackALongResetWhole) {
    const CraftedTerminfo terminfo;
    if (!terminfo.unavailable.empty()) GTEST_SKIP() << terminfo.unavailable;
    // Unanswered, the program gives back the description's reset rather than the shape the terminal answers.
    Session session(ChildCommand{{kProgram}, terminfo.Environment("chill-long-reset")}, kRows, kColumns, false);
    const TerminalModes found = session.view.Modes();
    ASSERT_TRUE(session.WaitFor([&] { return session.ShowsEntry(testing::kVelocityPrompt, ""); })) << session.Dump();
    const int row = session.view.cursorRow();
    ::kill(session.pty.pid(), SIGSEGV);
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
    const int status = session.pty.process().end().status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << StatusText(status);
    EXPECT_TRUE(session.WaitFor([&] {
        return session.view.Modes() == found && session.view.cursorRow() == row + 1 && session.view.cursorColumn() == 1;
    })) << "found: "
        << found.Text() << session.Dump();
    EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
}

// --- The take-over --------------------------------------------------------------------------------------------

// On a terminal that answers nothing, the take-over's questions and the whole first screen are written before the
// program first waits for anything (a poll with a timeout): nothing waits for an answer.
TEST(TakeOver, TheFirstScreenIsWrittenBeforeAnyWait) {
    const testing::Tracer& tracer = testing::FindTracer();
    if (tracer.path.empty()) GTEST_SKIP() << tracer.unavailable;
    const TempDir directory("chill-take-over");
    ASSERT_FALSE(directory.path().empty());
    const std::string traceFile = directory.File("trace.txt");
    {
        Session session(testing::Traced(tracer, {"-o", traceFile, "-s", "4096", "-e", "trace=poll,write"}, kProgram),
                        kRows, kColumns, false);
        ASSERT_TRUE(TypePass(session));
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << session.Dump();
    }
    std::string writtenBeforeWait;
    for (const Call& call : ParseTrace(testing::ReadFile(traceFile))) {
        if (call.name == "poll" && call.rest.find("], 2, 0)") == std::string::npos) break;
        if (call.name == "write" && call.rest.starts_with("1, ")) writtenBeforeWait += call.rest;
    }
    EXPECT_NE(writtenBeforeWait.find("\\33[>c"), std::string::npos) << writtenBeforeWait;
    EXPECT_NE(writtenBeforeWait.find("wind velocity? "), std::string::npos) << writtenBeforeWait;
}

// --- Continues the program did not cause ------------------------------------------------------------------------

// A window smaller than 80 by 25, which shows a view of the screen; its size is what it was after the end.
constexpr int kSmallRows = 20;
constexpr int kSmallColumns = 70;

struct ContinueCase {
    const char* name;
    std::vector<int> signals;  // sent in turn; each stop is awaited, and its continue
};

// A SIGCONT without a stop, or a stop the program did not cause (SIGSTOP, as a debugger or a process manager sends
// it; SIGTTIN, as `kill -TTIN` and then `fg`) and SIGCONT, in an entry of each prompt of a pass, the terminal drawn
// over meanwhile: the program repaints and the pass goes on, and after the end the terminal is as the program found
// it: metaSendsEscape as it was (not the program's own setting saved a second time), the keypad out of transmit
// mode, the cursor's own shape, and the window's size as it was.
TEST(ExternalContinue, ChangesNothingAfterTheEnd) {
    const ContinueCase cases[] = {
        {"SIGCONT", {SIGCONT}},
        {"SIGSTOP then SIGCONT", {SIGSTOP, SIGCONT}},
        {"SIGTTIN then SIGCONT", {SIGTTIN, SIGCONT}},
    };
    // Where in the pass: the velocity entry begun, the temperature entry begun, the run-again prompt.
    const Step* const places[] = {&kPass[1], &kPass[4], &kPass[6]};
    for (const ContinueCase& c : cases) {
        for (const Step* place : places) {
            SCOPED_TRACE(std::string(c.name) + " at \"" + std::string(place->prompt) + std::string(place->entry) +
                         "\"");
            Session session(ChildCommand{{kProgram}}, kSmallRows, kSmallColumns, true);
            const TerminalModes found = ModesFound(kSmallRows, kSmallColumns);
            const bool typed = TypePass(session, [&](const Step& step) {
                if (&step != place) return;
                session.CatchUp();
                session.view.Scramble();  // something else draws over the terminal
                for (int signal : c.signals) {
                    ::kill(session.pty.pid(), signal);
                    if (signal != SIGCONT) {
                        EXPECT_TRUE(session.pty.process().WaitForAnother(ChildEvent::Stopped, kDeadline))
                            << session.Dump();
                    }
                }
                // Continued, the program repaints its whole screen.
                EXPECT_TRUE(session.WaitFor([&] {
                    return session.Repainted() && session.ShowsEntry(step.prompt, step.entry);
                })) << session.Dump();
            });
            ASSERT_TRUE(typed) << session.Dump();
            ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << session.Dump();
            const int status = session.pty.process().end().status;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
            EXPECT_TRUE(session.WaitFor([&] { return session.view.Modes() == found; }))
                << "found: " << found.Text() << session.Dump();
            EXPECT_TRUE(ShowsWholePass(session)) << session.Dump();
            EXPECT_EQ(session.view.count("XTSAVE 1036"), 1) << session.Dump();
            EXPECT_EQ(SizeOf(session.pty.master()), std::to_string(kSmallRows) + "x" + std::to_string(kSmallColumns));
            EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
        }
    }
}

// 1,000 SIGCONTs while a whole pass is typed, a burst before every key: no key is lost (the pass shows both
// entries and the result), metaSendsEscape is saved once, and the end gives back what the program found.
TEST(ExternalContinue, AThousandContinuesDuringTypingLoseNoKeyAndMakeOneSave) {
    constexpr std::string_view kKeys = "15\r20\rx\r";
    constexpr int kContinues = 1000;
    Session session(ChildCommand{{kProgram}}, kSmallRows, kSmallColumns, true);
    const TerminalModes found = ModesFound(kSmallRows, kSmallColumns);
    ASSERT_TRUE(session.WaitFor([&] { return session.ShowsEntry(testing::kVelocityPrompt, ""); })) << session.Dump();
    int sent = 0;
    for (std::size_t key = 0; key < kKeys.size(); ++key) {
        const int burst = kContinues * static_cast<int>(key + 1) / static_cast<int>(kKeys.size()) - sent;
        for (int i = 0; i < burst; ++i) ::kill(session.pty.pid(), SIGCONT);
        sent += burst;
        session.pty.Type(kKeys.substr(key, 1));
        session.CatchUp();
    }
    ASSERT_EQ(sent, kContinues);
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << session.Dump();
    const int status = session.pty.process().end().status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
    EXPECT_TRUE(session.WaitFor([&] { return session.view.Modes() == found && ShowsWholePass(session); }))
        << "found: " << found.Text() << session.Dump();
    EXPECT_EQ(session.view.count("XTSAVE 1036"), 1) << session.Dump();
    EXPECT_EQ(SizeOf(session.pty.master()), std::to_string(kSmallRows) + "x" + std::to_string(kSmallColumns));
    EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
}

}  // namespace
}  // namespace chill
