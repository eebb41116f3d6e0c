// Robustness of the real program on a private pseudo-terminal (shown through the fake terminal of the renderer's
// tests): every end puts the terminal back, signals end it at once and honestly, a terminal that goes away ends it,
// resizes and stops are survived and repainted. The program runs under a supervisor that reports its states.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "tests/fake_terminal.h"
#include "tests/support/child.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

namespace chill {
namespace {

using namespace std::string_literals;
using std::chrono::seconds;
using testing::AsRow;
using testing::ChildEvent;
using testing::Clock;
using testing::Escaped;
using testing::FakeCell;
using testing::FakeTerminal;
using testing::kTemperatureColumn;
using testing::kTemperatureRow;
using testing::kVelocityColumn;
using testing::kVelocityRow;
using testing::ModesText;
using testing::PtyProgram;
using testing::StatusText;
using testing::Utf8;
using testing::WholeUnits;

const std::string kProgram = CHILL_BINARY;

// How long a run may take before the test gives up on it: enough for a loaded two-core machine and a sanitizer
// build. A wait that succeeds returns as soon as it does; how fast the program is, bench/ measures.
constexpr seconds kDeadline{30};
constexpr seconds kLongDeadline{120};  // a paste of 100,000 keys

constexpr int kRows = 25;
constexpr int kColumns = 80;
const std::string kVelocityPrompt = AsRow(testing::kVelocityPrompt);
const std::string kTemperaturePrompt = AsRow(testing::kTemperaturePrompt);

std::string Tail(std::string_view bytes, std::size_t count = 160) {
    return Escaped(bytes.substr(bytes.size() > count ? bytes.size() - count : 0));
}

// What a terminal shows: every cell and the cursor.
struct Picture {
    std::vector<FakeCell> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = false;
};

Picture PictureOf(const FakeTerminal& terminal) {
    Picture picture;
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) picture.cells.push_back(terminal.at(row, column));
    }
    picture.cursorRow = terminal.cursorRow();
    picture.cursorColumn = terminal.cursorColumn();
    picture.cursorVisible = terminal.cursorVisible();
    return picture;
}

// Whether two cells look the same: of a blank only the background shows.
bool SameCell(const FakeCell& a, const FakeCell& b) {
    const auto blank = [](char32_t c) { return c == U' ' || c == U'\u00A0'; };
    if (blank(a.codePoint) && blank(b.codePoint)) return a.background == b.background;
    return a.codePoint == b.codePoint && a.foreground == b.foreground && a.background == b.background &&
           a.blink == b.blink;
}

// The cells of `terminal` that differ from the top-left corner of `picture` (a picture of 80 by 25), as text.
// A smaller terminal shows the part of the picture whose top-left cell is (top, left).
std::string Differences(const FakeTerminal& terminal, const Picture& picture, int top = 1, int left = 1) {
    std::string text;
    int shown = 0;
    for (int row = 1; row <= std::min(terminal.rows(), kRows); ++row) {
        for (int column = 1; column <= std::min(terminal.columns(), kColumns); ++column) {
            const FakeCell& want =
                picture.cells[static_cast<std::size_t>((row + top - 2) * kColumns + column + left - 2)];
            const FakeCell& got = terminal.at(row, column);
            if (SameCell(want, got)) continue;
            if (++shown > 8) return text + " ...";
            text += " (" + std::to_string(row) + "," + std::to_string(column) + "): '" + Utf8(got.codePoint) + "' " +
                    std::to_string(got.foreground) + "/" + std::to_string(got.background) + " instead of '" +
                    Utf8(want.codePoint) + "' " + std::to_string(want.foreground) + "/" +
                    std::to_string(want.background);
        }
    }
    return text;
}

// The program on a pseudo-terminal, shown on a fake terminal of the same size that is kept up to date while waiting.
// What the fake terminal answers to the take-over's questions, and whether it answers as soon as it is asked (or
// only when the test sends the answers).
struct Answers {
    testing::EmulatorProfile profile;
    bool atOnce = true;
};

// The fake terminal answers the take-over's questions only where a test says so, as a terminal that answers nothing
// (a serial line's) does.
struct Session {
    explicit Session(std::vector<int> ignoredSignals = {}, std::string_view typedAhead = {})
        : pty(kProgram, kRows, kColumns, std::move(ignoredSignals), typedAhead), view(kRows, kColumns) {}
    explicit Session(Answers answers)
        : pty(kProgram, kRows, kColumns),
          view(kRows, kColumns, true, std::move(answers.profile)),
          answering(answers.atOnce) {}

    void CatchUp() {
        const std::string_view fresh = std::string_view(pty.output()).substr(fed);
        const std::size_t whole = WholeUnits(fresh);
        view.Feed(fresh.substr(0, whole));
        fed += whole;
        if (answering) {
            const std::string answers = view.TakeAnswers();
            if (!answers.empty()) pty.Type(answers);
        }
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
    // The prompt on its row with the cursor shown after it: the program has drawn everything and waits for a key.
    bool WaitForPrompt(int row, const std::string& text, int column) {
        return WaitFor([&] {
            return Row(row) == text && view.cursorVisible() && view.cursorRow() == row && view.cursorColumn() == column;
        });
    }
    bool WaitForVelocityPrompt() { return WaitForPrompt(kVelocityRow, kVelocityPrompt, kVelocityColumn); }
    // Both the terminal's modes and its display as the program found them (cursor shown, autowrap on, bracketed
    // paste off, margins the whole display, the terminal's own colours).
    bool DisplayPutBack() const {
        return view.cursorVisible() && view.autowrap() && !view.bracketedPaste() && view.marginTop() == 1 &&
               view.marginBottom() == view.rows() && view.foreground() == FakeTerminal::kDefaultColour &&
               view.background() == FakeTerminal::kDefaultColour;
    }
    bool IsRaw() const {
        const termios modes = pty.modesNow();
        return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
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
        return text + "\nlast bytes: " + Tail(pty.output());
    }

    PtyProgram pty;
    FakeTerminal view;
    bool answering = false;
    std::size_t fed = 0;
};

std::string SignalName(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

bool KilledBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// --- Every end puts the terminal back ---------------------------------------------------------------------------

struct EndCase {
    const char* name;
    std::string keys;  // typed at the velocity prompt
    int signal;        // then sent to the program (0: none)
};

// Ends by the program's own keys, by the termination signals another process sends, and by crash signals: never
// stopped on the way, with an honest status, the modes found at start back, and the display tidy (the
// last bytes show the cursor again).
TEST(Robustness, EveryEndPutsTheTerminalBack) {
    const EndCase cases[] = {
        {"its own keys", "15\r20\rx\r", 0},  // the run-again prompt answered x: status 0
        {"SIGTERM", "", SIGTERM},            // termination signals: restore, then die of the signal
        {"SIGHUP", "", SIGHUP},              // as when the terminal's window is closed
        {"SIGINT", "", SIGINT},              // (with ISIG off only another process sends it)
        {"SIGQUIT", "", SIGQUIT},            // (likewise)
        {"SIGSEGV", "", SIGSEGV},            // crash signals: the emergency restore, then the re-raise
        {"SIGABRT", "", SIGABRT},            // as an abort() would raise it
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        ASSERT_TRUE(session.IsRaw()) << ModesText(session.pty.modesNow());
        session.pty.Type(c.keys);
        if (c.signal != 0) ::kill(session.pty.pid(), c.signal);
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
        const int status = session.pty.process().end().status;
        EXPECT_FALSE(session.pty.process().everStopped()) << session.Dump();
        EXPECT_TRUE(c.signal == 0 ? ExitedWith(status, 0) : KilledBy(status, c.signal))
            << StatusText(status) << session.Dump();
        EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
        // The last bytes may still be on their way through the terminal.
        EXPECT_TRUE(session.WaitFor([&] { return session.DisplayPutBack(); })) << session.Dump();
    }
}

// Keys typed before the program took the terminal over are kept (the switch to raw mode discards no input): they
// are the start of the first entry.
TEST(Robustness, KeysTypedBeforeTheStartAreKept) {
    Session session({}, "15");
    ASSERT_TRUE(session.WaitForPrompt(kVelocityRow, kVelocityPrompt + " 15", kVelocityColumn + 2)) << session.Dump();
    session.pty.Type("\r");
    EXPECT_TRUE(session.WaitForPrompt(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn)) << session.Dump();
}

// The terminal's answers to the take-over's questions, in every form and timing, against an empty first entry:
// none of their bytes is typed, and the cursor shape answered (a steady underline, as an xterm configured so) is
// the one given back at the end, however late it came. Each answer is typed in parts, with a pause before each
// (longer than the escape delay where it is not 0).
struct AnswerCase {
    const char* name;
    std::vector<std::pair<int, std::string>> parts;  // a pause in milliseconds, then bytes
    int styleAfter;                                  // the shape given back: 4 where the answer told it
    int endSignal = 0;                               // the end: the run-again prompt answered x, or this crash
};

TEST(Robustness, TheTerminalsAnswersAreNeverKeys) {
    const std::string shape = "\x1bP1$r4 q\x1b\\";
    const std::string kind = "\x1b[>41;379;0c";
    const std::string attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    const AnswerCase cases[] = {
        {"at once, 7-bit", {{0, shape + kind + attributes}}, 4},
        {"8-bit introducers and terminators",
         {{0,
           "\x90"
           "1$r4 q\x9c\x9b>41;379;0c\x9b?64;1c"}},
         4},
        {"a long answer", {{0, "\x1bP1$r" + std::string(60, '0') + "0004 q\x1b\\" + kind}}, 2},
        {"split inside the shape's answer", {{0, "\x1bP1$r4"}, {200, " q\x1b\\" + kind}}, 4},
        {"split inside the kind's answer", {{0, shape + "\x1b[>41;3"}, {200, "79;0c" + attributes}}, 4},
        {"late, in two reads", {{1200, "\x1bP1$"}, {100, "r4 q\x1b\\" + kind + attributes}}, 4},
        {"a nul inside",
         {{0, "\x1bP1$r4\0 q\x1b\\"s + "\x1b[>41;\0"
                                       "379;0c"s}},
         4},
        {"an escape inside", {{0, "\x1bP1$r\x1b[D\x1b\\" + kind}}, 2},
        {"late, then a crash: its give-back knows the answer", {{300, shape + kind}}, 4, SIGSEGV},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(Answers{testing::EmulatorProfile{}, false});
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        EXPECT_EQ(session.view.count("DECRQSS"), 1);
        EXPECT_EQ(session.view.count("DA2"), 1);
        for (const auto& [pause, bytes] : c.parts) {
            if (pause > 0) session.WaitFor([] { return false; }, std::chrono::milliseconds(pause));
            session.pty.Type(bytes);
        }
        session.pty.Type("12");
        if (!session.WaitForPrompt(kVelocityRow, kVelocityPrompt + " 12", kVelocityColumn + 2)) {
            ADD_FAILURE() << "the entry is not just 12" << session.Dump();
            continue;  // the next case
        }
        if (c.endSignal != 0) {
            ::kill(session.pty.pid(), c.endSignal);
        } else {
            session.pty.Type("\r20\rx\r");
        }
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
        const int status = session.pty.process().end().status;
        EXPECT_TRUE(c.endSignal != 0 ? KilledBy(status, c.endSignal) : ExitedWith(status, 0)) << session.Dump();
        EXPECT_TRUE(session.WaitFor([&] { return session.DisplayPutBack(); })) << session.Dump();
        EXPECT_EQ(session.view.cursorStyle(), c.styleAfter) << session.Dump();
    }
}

// A pass pasted whole while bracketed paste is on (as the take-over sets it): its line ends (LF, CR LF) are typed as
// Enter, the brackets are not typed, and the pass runs to its end as if typed.
TEST(Robustness, APastedPassRunsAsTyped) {
    Session session;
    ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
    EXPECT_TRUE(session.view.bracketedPaste());
    session.pty.Type("\x1b[200~15\n20\r\n\x1b[201~");
    ASSERT_TRUE(session.WaitFor([&] {
        return session.Row(20).find("windchill temperature is -4 ") != std::string::npos;
    })) << session.Dump();
    EXPECT_EQ(session.Row(12), "      The wind velocity is  15  miles per hour.");
    session.pty.Type("\x1b[200~x\n\x1b[201~");
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running" << session.Dump();
    EXPECT_TRUE(ExitedWith(session.pty.process().end().status, 0)) << session.Dump();
    EXPECT_TRUE(session.WaitFor([&] { return session.DisplayPutBack(); })) << session.Dump();
}

// Inside GNU screen (on a pseudo-terminal whose output is recorded, as xterm would get it), nothing that screen would
// hand on as text is asked: none of the questions' text reaches the terminal around screen.
TEST(Robustness, InsideGnuScreenNoQuestionShowsAsText) {
    const std::optional<std::string> screen = testing::FindInPath("screen");
    if (!screen) GTEST_SKIP() << "GNU screen is not installed (Debian: apt-get install screen); skipped";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("chill-screen-pty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    const testing::ChildCommand command{{*screen, "-c", "/dev/null", "-q", "-T", "screen", kProgram},
                                        {"TERM=xterm-256color", "LC_ALL=C", "SCREENDIR=" + dir.string()}};
    PtyProgram pty(command, kRows, kColumns);
    EXPECT_TRUE(
        pty.WaitUntil([&] { return testing::TextOf(pty.output()).find("velocity? ") != std::string::npos; }, kDeadline))
        << Tail(pty.output(), 600);
    const std::string text = testing::TextOf(pty.output());
    EXPECT_EQ(text.find("$q"), std::string::npos) << Escaped(text);
    EXPECT_EQ(pty.output().find("\x1bP"), std::string::npos) << Tail(pty.output(), 600);
    EXPECT_NE(text.find("velocity? "), std::string::npos) << Escaped(text);
    pty.Type("15\r20\rx\r");  // the program's end ends screen's one window, and screen
    EXPECT_TRUE(pty.process().WaitForEnd(kDeadline)) << Tail(pty.output(), 600);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Termination signals that were ignored when the program started (as under nohup, or for a job started in the
// background by a shell without job control) stay ignored: the program keeps running and ends normally.
TEST(Robustness, TerminationSignalsIgnoredAtStartStayIgnored) {
    const std::vector<int> ignored = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    Session session(ignored);
    ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
    for (int signal : ignored) ::kill(session.pty.pid(), signal);
    session.pty.Type("15\r");
    EXPECT_TRUE(session.WaitForPrompt(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn)) << session.Dump();
    session.pty.Type("20\rx\r");
    ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << session.Dump();
    EXPECT_TRUE(ExitedWith(session.pty.process().end().status, 0)) << StatusText(session.pty.process().end().status);
    EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
}

struct StalledCase {
    int signal;
    std::string keys;  // typed once the output is suspended, before the signal: a frame waits to be written
};

// A terminal that takes no output (its output suspended, as a terminal that has stopped reading leaves it): a
// termination or crash signal still ends the program, with the modes put back, whether it was waiting
// for a key or writing a frame; only the reset bytes may be lost.
TEST(Robustness, SignalsEndTheProgramWhileTheTerminalTakesNoOutput) {
    const StalledCase cases[] = {{SIGTERM, ""}, {SIGTERM, "15\r"}, {SIGHUP, ""}, {SIGSEGV, ""}};
    for (const StalledCase& c : cases) {
        const int signal = c.signal;
        SCOPED_TRACE(SignalName(signal) + (c.keys.empty() ? " while waiting" : " while writing"));
        Session session;
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        session.pty.SuspendOutput(true);
        session.pty.Type(c.keys);
        ::kill(session.pty.pid(), signal);
        const bool ended = session.pty.process().WaitForEnd(kDeadline);
        EXPECT_TRUE(ended) << "still running after the signal";
        EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
        session.pty.SuspendOutput(false);
        if (ended) {
            EXPECT_TRUE(KilledBy(session.pty.process().end().status, signal))
                << StatusText(session.pty.process().end().status);
        }
    }
}

// A termination signal sent while the program is stopped (a shell's kill of a stopped job, and service managers,
// send SIGTERM and then SIGCONT) ends it as soon as it is continued.
TEST(Robustness, TerminationSentWhileStoppedEndsTheProgramOnResume) {
    for (int stop : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(SignalName(stop));
        Session session;
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        ::kill(session.pty.pid(), stop);
        ASSERT_TRUE(session.pty.process().WaitForAnother(ChildEvent::Stopped, kDeadline)) << session.Dump();
        ::kill(session.pty.pid(), SIGTERM);
        ::kill(session.pty.pid(), SIGCONT);
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running after SIGTERM and SIGCONT";
        EXPECT_TRUE(KilledBy(session.pty.process().end().status, SIGTERM))
            << StatusText(session.pty.process().end().status);
        EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
    }
}

// --- The terminal goes away ---------------------------------------------------------------------------------------

struct HangUpCase {
    const char* name;
    std::string keys;  // typed at the velocity prompt
    int row;           // then awaited on this row, with the cursor at its end or hidden
    std::string text;
};

// With SIGHUP ignored (as under nohup), closing the terminal's master leaves reads that return at once and writes
// that fail: the program must end by itself with a failure status (bench/hang_up_cpu measures the processor time
// it takes to notice).
TEST(Robustness, TerminalThatGoesAwayEndsTheProgramAtOnce) {
    const HangUpCase cases[] = {
        {"waiting for the velocity", "", kVelocityRow, kVelocityPrompt},
        {"at the exit prompt", "-1\r5\r", 21, std::string(testing::kHitAnyKey)},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({SIGHUP});
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        session.pty.Type(c.keys);
        ASSERT_TRUE(session.WaitFor([&] { return session.Row(c.row) == c.text; })) << session.Dump();
        session.pty.CloseMaster();
        ASSERT_TRUE(session.pty.process().WaitForEnd(kDeadline)) << "still running after the hang-up";
        const ChildEvent& end = session.pty.process().end();
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) != 0) << StatusText(end.status);
    }
}

// --- Resize -------------------------------------------------------------------------------------------------------

// Resized to 40x10, to 1x1, back to 80x25 and to an unknown size while it waits for the velocity: at each size the
// program shows the part of its screen that fits (the cursor only where it fits), and back at 80x25 it has repainted
// every cell (the fake terminal fills the cells it gains with garbage); it still takes the velocity afterwards.
TEST(Robustness, ResizesAreSurvivedAndRepainted) {
    Session session;
    ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
    const Picture before = PictureOf(session.view);
    struct Size {
        int rows;
        int columns;
    };
    // The last size is one that the terminal does not know (0x0) while it really is 80x25: the program takes 80x25.
    // A smaller terminal shows the part of the screen that holds the cursor, moved only as far as it must.
    int top = 1;
    int left = 1;
    for (const Size size : {Size{10, 40}, Size{1, 1}, Size{kRows, kColumns}, Size{0, 0}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const std::size_t mark = session.pty.output().size();
        const int rows = size.rows > 0 ? size.rows : kRows;
        const int columns = size.columns > 0 ? size.columns : kColumns;
        session.view.Resize(rows, columns);
        session.pty.Resize(size.rows, size.columns);
        const auto follow = [](int at, int start, int shown, int extent) {
            shown = std::min(shown, extent);
            start = std::clamp(start, at - shown + 1, at);
            return std::clamp(start, 1, extent - shown + 1);
        };
        top = follow(kVelocityRow, top, rows, kRows);
        left = follow(kVelocityColumn, left, columns, kColumns);
        // The whole frame is waited for: a frame may reach the terminal in several reads, and between them the
        // cells can match while the cursor is still on its way.
        const bool repainted = session.WaitFor([&] {
            return session.pty.output().size() > mark && session.fed == session.pty.output().size() &&
                   session.view.cursorVisible() && session.view.cursorRow() == kVelocityRow - top + 1 &&
                   session.view.cursorColumn() == kVelocityColumn - left + 1 &&
                   Differences(session.view, before, top, left).empty();
        });
        EXPECT_TRUE(repainted) << Differences(session.view, before, top, left) << session.Dump();
        EXPECT_EQ(session.view.cursorRow(), kVelocityRow - top + 1);
        EXPECT_EQ(session.view.cursorColumn(), kVelocityColumn - left + 1);
        ASSERT_FALSE(session.pty.process().ended()) << session.Dump();
    }
    session.pty.Type("15\r");
    EXPECT_TRUE(session.WaitForPrompt(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn)) << session.Dump();
}

// --- Stop and resume ------------------------------------------------------------------------------------------------

struct StopCase {
    const char* name;
    int signal;            // SIGTSTP: the program stops itself; SIGSTOP: it is stopped without notice
    bool programPutsBack;  // whether the program gives the terminal back before it stops
};

// Stopped, the terminal is given back (for SIGTSTP); meanwhile the shell puts its own modes back and draws over the
// display; continued, the program is raw again, repaints its whole screen, and takes the velocity.
TEST(Robustness, StopAndResumeGiveTheTerminalBackAndRepaint) {
    const StopCase cases[] = {{"SIGTSTP", SIGTSTP, true}, {"SIGSTOP", SIGSTOP, false}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
        const Picture before = PictureOf(session.view);
        ::kill(session.pty.pid(), c.signal);
        ASSERT_TRUE(session.pty.process().WaitForAnother(ChildEvent::Stopped, kDeadline))
            << "not stopped" << session.Dump();
        if (c.programPutsBack) {
            EXPECT_EQ(ModesText(session.pty.modesNow()), ModesText(session.pty.modesBefore()));
            EXPECT_TRUE(session.WaitFor([&] { return session.DisplayPutBack(); })) << session.Dump();
        }
        // The shell's turn.
        ::tcsetattr(session.pty.slave(), TCSANOW, &session.pty.modesBefore());
        session.CatchUp();
        session.view.Scramble();
        ::kill(session.pty.pid(), SIGCONT);
        ASSERT_TRUE(session.pty.process().WaitForAnother(ChildEvent::Continued, kDeadline)) << session.Dump();
        EXPECT_TRUE(session.WaitFor([&] { return session.IsRaw(); }))
            << "modes after the resume: " << ModesText(session.pty.modesNow());
        const bool repainted = session.WaitFor([&] {
            return session.fed == session.pty.output().size() && session.view.cursorVisible() &&
                   Differences(session.view, before).empty();
        });
        EXPECT_TRUE(repainted) << Differences(session.view, before) << session.Dump();
        session.pty.Type("15\r");
        EXPECT_TRUE(session.WaitForPrompt(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn)) << session.Dump();
        EXPECT_EQ(session.pty.process().count(ChildEvent::Stopped), 1u);
    }
}

// --- A paste ------------------------------------------------------------------------------------------------------

// 100,000 digits pasted at the velocity prompt: the entry fills to its limit, Enter finds it too large, and the
// prompt is asked again. (That the paste is taken at once, not one repaint per byte, bench/paste_time measures.)
TEST(Robustness, PastedKilobytesAreTakenAtOnce) {
    Session session;
    ASSERT_TRUE(session.WaitForVelocityPrompt()) << session.Dump();
    session.pty.Type(std::string(100'000, '7') + "\r");
    const bool askedAgain = session.WaitFor(
        [&] {
            const int row = session.view.cursorRow();
            return row > 1 && session.view.cursorVisible() && session.Row(row - 1) == testing::kRedoFromStart &&
                   session.Row(row) == kVelocityPrompt && session.view.cursorColumn() == kVelocityColumn;
        },
        kLongDeadline);
    EXPECT_TRUE(askedAgain) << session.Dump();
}

}  // namespace
}  // namespace chill
