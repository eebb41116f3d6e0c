// Job control and the signals of a real shell: the program started in the background and brought to the
// foreground, killed while stopped, run in a session of its own, on a terminal whose name does not resolve; every
// signal whose default action ends a process; a write that is stuck when a termination arrives; a stack overflow;
// resizes that change nothing; the exit prompt's pause. The job-control cases run an interactive bash on a private
// pseudo-terminal, as a person would type at it; the others run the program under the supervisor of pty_child.h.
// Every wait polls against a deadline; the terminal's modes are compared before and after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fake_terminal.h"
#include "tests/support/child.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

namespace chill {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::AsRow;
using testing::ChildEvent;
using testing::ChildStreams;
using testing::Clock;
using testing::Escaped;
using testing::FakeTerminal;
using testing::FindInPath;
using testing::ModesText;
using testing::PtyProgram;
using testing::SignalName;
using testing::StatusText;
using testing::SupervisedProgram;
using testing::TempDir;
using testing::Utf8;
using testing::WholeUnits;

const std::string kProgram = CHILL_BINARY;

constexpr auto kDeadline = testing::kChildDeadline;

constexpr int kRows = 25;
constexpr int kColumns = 80;
using testing::kTemperatureColumn;
using testing::kTemperatureRow;
using testing::kVelocityColumn;
using testing::kVelocityRow;
constexpr int kResultRow = 20;
constexpr int kExitPromptRow = 21;  // after an error report at the temperature prompt
// As the rows of the screen show them.
const std::string kVelocityPrompt = testing::AsRow(testing::kVelocityPrompt);
const std::string kTemperaturePrompt = testing::AsRow(testing::kTemperaturePrompt);
const std::string kResult(testing::kResultOfFifteenAndTwenty);
const std::string kExitPrompt(testing::kHitAnyKey);
const std::string kShellPrompt = "chill-test$ ";

bool KilledBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

std::string Tail(std::string_view bytes, std::size_t count = 240) {
    return Escaped(bytes.substr(bytes.size() > count ? bytes.size() - count : 0));
}

// --- What the kernel tells about a process --------------------------------------------------------------------

// The state letter of /proc/PID/stat ('R', 'S', 'T', 'Z', ...), or 0 when the process is gone.
char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// The status that a process which has ended but is not yet reaped will be reaped with (its exit_code, the 52nd
// field of /proc/PID/stat, in the form waitpid gives); nothing when the process is not a zombie.
std::optional<int> ZombieStatus(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    constexpr std::size_t kExitCode = 52 - 3;  // the fields after the command's name start with the 3rd, the state
    if (values.empty() || values[0] != "Z" || values.size() <= kExitCode) return std::nullopt;
    return std::stoi(values[kExitCode]);
}

// The session a process belongs to (/proc/PID/stat: state, parent, group, session), or 0 when it is gone.
int SessionOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    int group = 0;
    int session = 0;
    fields >> state >> parent >> group >> session;
    return session;
}

// The system call a sleeping process is blocked in, with its first arguments (from /proc/PID/syscall).
struct BlockedIn {
    long number = -1;  // -1: running, gone, or unreadable
    long arguments[3] = {0, 0, 0};
};

BlockedIn SystemCallOf(int pid) {
    BlockedIn blocked;
    if (ProcessState(pid) != 'S') return blocked;
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    if (!(file >> number) || number == "running") return blocked;
    blocked.number = std::strtol(number.c_str(), nullptr, 10);
    for (long& argument : blocked.arguments) {
        std::string text;
        if (file >> text) argument = static_cast<long>(std::strtoul(text.c_str(), nullptr, 16));
    }
    return blocked;
}

bool IsPoll(const BlockedIn& blocked) {
#if defined(SYS_poll)
    if (blocked.number == SYS_poll) return true;
#endif
    return blocked.number == SYS_ppoll;
}

// The bytes typed at a terminal that nobody has read yet.
int InputQueued(int terminal) {
    int count = 0;
    return ::ioctl(terminal, FIONREAD, &count) == 0 ? count : -1;
}

// --- The program's screen -------------------------------------------------------------------------------------

// What the program draws, shown on a fake terminal: the bytes of `source` from the program's first control
// sequence at or after `from` (before it, the shell's own lines).
struct ProgramScreen {
    ProgramScreen(const std::string& output, std::size_t from) : source(output), fed(from) {}

    void CatchUp() {
        if (!started) {
            const std::size_t first = source.find('\x1b', fed);
            if (first == std::string::npos) return;
            started = true;
            fed = first;
        }
        const std::string_view fresh = std::string_view(source).substr(fed);
        const std::size_t whole = WholeUnits(fresh);
        view.Feed(fresh.substr(0, whole));
        fed += whole;
    }
    std::string Row(int row) const {
        std::string text;
        for (int column = 1; column <= view.columns(); ++column) text += Utf8(view.at(row, column).codePoint);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The text on its row with the cursor shown after it: the program has drawn everything and waits for a key.
    bool Shows(int row, const std::string& text, int column) const {
        return Row(row) == text && view.cursorVisible() && view.cursorRow() == row && view.cursorColumn() == column;
    }
    bool PutBack() const {
        return view.cursorVisible() && view.autowrap() && view.marginTop() == 1 && view.marginBottom() == view.rows() &&
               view.foreground() == FakeTerminal::kDefaultColour && view.background() == FakeTerminal::kDefaultColour;
    }
    std::string Dump() const {
        std::string text = "\nscreen (cursor " + std::to_string(view.cursorRow()) + "," +
                           std::to_string(view.cursorColumn()) + (view.cursorVisible() ? " shown" : " hidden") + "):\n";
        for (int row = 1; row <= view.rows(); ++row) text += "|" + Row(row) + "\n";
        return text;
    }

    const std::string& source;
    std::size_t fed;
    bool started = false;
    FakeTerminal view{kRows, kColumns};
};

// --- An interactive shell on a private pseudo-terminal --------------------------------------------------------

// bash -i as the session leader of a fresh 80x25 pseudo-terminal, with job control, a fixed prompt, no start-up
// files, no line editing (the terminal's own echo) and no history file. The test types at the master.
class ShellOnPty {
public:
    ShellOnPty() {
        const std::optional<std::string> bash = FindInPath("bash");
        if (!bash) return;
        winsize size{};
        size.ws_row = kRows;
        size.ws_col = kColumns;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // Everything the child uses is prepared before fork.
        const char* path = std::getenv("PATH");
        const std::string pathEntry = std::string("PATH=") + (path != nullptr ? path : "");
        const std::string promptEntry = "PS1=" + kShellPrompt;
        const char* const argv[] = {bash->c_str(), "--norc", "--noprofile", "--noediting", "-i", nullptr};
        const char* const envp[] = {pathEntry.c_str(),     promptEntry.c_str(), "HISTFILE=/dev/null",
                                    "TERM=xterm-256color", "LC_ALL=C",          nullptr};
        shell_ = ::fork();
        if (shell_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
            ::close_range(3, ~0U, 0);
            for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
            ::_exit(127);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ready_ = shell_ > 0 && WaitForText(kShellPrompt, 0);
    }

    ~ShellOnPty() {
        // Only a program still in the shell's session is this shell's: an ended one's process id may already
        // belong to another test's process (the shell, the session's leader, is still there to keep the id).
        for (int pid : programs_) {
            if (shell_ <= 0 || SessionOf(pid) != shell_) continue;
            ::kill(pid, SIGKILL);
            ::kill(pid, SIGCONT);
        }
        if (shell_ > 0) {
            ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    ShellOnPty(const ShellOnPty&) = delete;
    ShellOnPty& operator=(const ShellOnPty&) = delete;

    bool ready() const { return ready_; }
    const std::string& output() const { return output_; }
    int slave() const { return slave_; }
    termios modesNow() const {
        termios modes{};
        ::tcgetattr(slave_, &modes);
        return modes;
    }

    void Type(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t written = ::write(master_, keys.data(), keys.size());
            if (written > 0) {
                keys.remove_prefix(static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
                return;
            } else {
                WaitUntil([] { return false; }, milliseconds(10));  // reads what the terminal shows meanwhile
            }
        }
    }

    // Reads the terminal (and, with `screen`, brings it up to date) until `done` holds or the timeout passes.
    bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout, ProgramScreen* screen = nullptr) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            Read();
            if (screen != nullptr) screen->CatchUp();
            if (done()) return true;
            const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            // Not only the terminal's output: also what another process changes (a state, a file) is polled for.
            pollfd readable{master_, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::min<long>(left, 20)));
        }
    }
    bool WaitForText(const std::string& text, std::size_t from) {
        return WaitUntil([&] { return output_.find(text, from) != std::string::npos; }, kDeadline);
    }

    // Runs a command line at the prompt and returns what it printed (the lines between its echo and its end).
    std::string Run(const std::string& command) {
        const std::size_t mark = output_.size();
        Type(command + "; echo @@\"\"end\n");
        const std::string end = "@@end\r\n";
        // The prompt follows the end, maybe after the shell's report of a job's change of state.
        const bool ended = WaitUntil(
            [&] {
                const std::size_t at = output_.find(end, mark);
                return at != std::string::npos && output_.find(kShellPrompt, at) != std::string::npos;
            },
            kDeadline);
        if (!ended) return "(no end) " + Tail(output_.substr(mark));
        const std::size_t echoEnd = output_.find("\r\n", mark);
        const std::size_t printedEnd = output_.find(end, mark);
        return echoEnd + 2 <= printedEnd ? output_.substr(echoEnd + 2, printedEnd - echoEnd - 2) : std::string();
    }

    // The terminal's modes as the shell gives them to a command, in the form of `stty -g` (the last line printed:
    // the shell may report a job's change of state before it).
    std::string SttyModes() {
        std::stringstream printed(Run("stty -g"));
        std::string modes;
        for (std::string line; std::getline(printed, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line.find_first_not_of("0123456789abcdef:") == std::string::npos) modes = line;
        }
        return modes;
    }

    // Starts the program in the background; returns its process id (0 when the shell gave none).
    int StartInBackground() {
        const std::string printed = Run(kProgram + " & echo pid=$!");
        const std::size_t at = printed.find("pid=");
        const int pid = at == std::string::npos ? 0 : std::atoi(printed.c_str() + at + 4);
        if (pid > 0) programs_.push_back(pid);
        return pid;
    }

    // The value N of the last "rc=N" printed after `from`, or -1 (the echo of the command shows "rc=$").
    int StatusPrinted(std::size_t from) const {
        const std::size_t at = output_.rfind("rc=");
        if (at == std::string::npos || at < from || !std::isdigit(static_cast<unsigned char>(output_[at + 3]))) {
            return -1;
        }
        return std::atoi(output_.c_str() + at + 3);
    }

    std::string Dump() const { return "\nlast bytes of the terminal: " + Tail(output_, 600); }

private:
    void Read() {
        char bytes[65536];
        for (;;) {
            const ssize_t count = ::read(master_, bytes, sizeof bytes);
            if (count <= 0) return;
            output_.append(bytes, static_cast<std::size_t>(count));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t shell_ = -1;
    bool ready_ = false;
    std::string output_;
    std::vector<int> programs_;
};

// Brings the job to the foreground and waits for its velocity prompt.
bool BringToForeground(ShellOnPty& shell, ProgramScreen& screen) {
    shell.Type("fg\n");
    return shell.WaitUntil([&] { return screen.Shows(kVelocityRow, kVelocityPrompt, kVelocityColumn); }, kDeadline,
                           &screen);
}

// --- Job control ----------------------------------------------------------------------------------------------

// `chill &` at an interactive shell: the program stops itself before it touches the terminal (nothing drawn, no
// mode changed), `fg` brings it up raw and drawn, and a whole pass typed then shows the right numbers; the modes
// afterwards are those the shell had.
TEST(JobControl, StartedInTheBackgroundItWaitsThenFgTakesAWholePass) {
    ShellOnPty shell;
    ASSERT_TRUE(shell.ready()) << shell.Dump();
    const std::string modes = shell.SttyModes();
    const termios before = shell.modesNow();
    const std::size_t start = shell.output().size();
    const int pid = shell.StartInBackground();
    ASSERT_GT(pid, 0) << shell.Dump();
    ASSERT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 'T'; }, kDeadline))
        << "not stopped in the background" << shell.Dump();
    EXPECT_EQ(shell.output().find('\x1b', start), std::string::npos)
        << "drawn while in the background:" << shell.Dump();
    EXPECT_EQ(ModesText(shell.modesNow()), ModesText(before));
    EXPECT_EQ(shell.SttyModes(), modes);

    ProgramScreen screen(shell.output(), shell.output().size());
    ASSERT_TRUE(BringToForeground(shell, screen)) << screen.Dump() << shell.Dump();
    shell.Type("15\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return screen.Shows(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn); },
                                kDeadline, &screen))
        << screen.Dump();
    EXPECT_EQ(screen.Row(kVelocityRow), kVelocityPrompt + " 15");
    shell.Type("20\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return screen.Row(kResultRow) == kResult; }, kDeadline, &screen))
        << screen.Dump();
    EXPECT_EQ(screen.Row(kTemperatureRow), kTemperaturePrompt + " 20");
    const std::size_t end = shell.output().size();
    shell.Type("x\r");
    ASSERT_TRUE(shell.WaitForText(kShellPrompt, end)) << shell.Dump();
    const std::size_t status = shell.output().size();
    shell.Run("echo rc=$?");
    EXPECT_EQ(shell.StatusPrinted(status), 0) << shell.Dump();
    EXPECT_EQ(ModesText(shell.modesNow()), ModesText(before));
    EXPECT_EQ(shell.SttyModes(), modes);
}

struct KillCase {
    const char* name;
    bool suspendedThenBg;  // brought to the foreground, suspended (SIGTSTP), then continued in the background by bg
    const char* command;   // then typed at the shell (bash continues a stopped job after SIGTERM and SIGHUP only)
    int signal;            // the signal the program must die of
};

// A job stopped before it took the terminal (on input, in the background) ends at once when the shell kills it,
// of the signal sent, without drawing anything. So does a job that was suspended and continued in the background
// with `bg`: there it stops again instead of repainting over the shell.
TEST(JobControl, KillOfAStoppedJobEndsItWithoutDrawing) {
    const KillCase cases[] = {
        {"kill of a job stopped in the background", false, "kill %1", SIGTERM},
        {"kill -HUP", false, "kill -HUP %1", SIGHUP},
        {"kill -INT, then bg", false, "kill -INT %1; bg", SIGINT},
        // After `bg` the program stops again at once, and bash can miss that stop and take the job for running
        // (seen about once in a hundred runs under load): its `kill` then sends no SIGCONT, and the signal waits in
        // the stopped program. What a user does then, continuing it, goes with the kill here.
        {"bg after a suspend, then kill", true, "kill %1; kill -CONT %1 2>/dev/null", SIGTERM},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellOnPty shell;
        ASSERT_TRUE(shell.ready()) << shell.Dump();
        const std::string modes = shell.SttyModes();
        const int pid = shell.StartInBackground();
        ASSERT_GT(pid, 0) << shell.Dump();
        ASSERT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 'T'; }, kDeadline)) << shell.Dump();
        std::size_t mark = shell.output().size();
        if (c.suspendedThenBg) {
            ProgramScreen screen(shell.output(), shell.output().size());
            ASSERT_TRUE(BringToForeground(shell, screen)) << screen.Dump() << shell.Dump();
            const std::size_t suspended = shell.output().size();
            ::kill(pid, SIGTSTP);
            ASSERT_TRUE(shell.WaitForText(kShellPrompt, suspended)) << shell.Dump();
            ASSERT_EQ(shell.SttyModes(), modes);
            mark = shell.output().size();
            shell.Run("bg");
            ASSERT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 'T'; }, kDeadline))
                << "not stopped again after bg" << shell.Dump();
        }
        shell.Run(c.command);
        // Ended: gone, or a zombie that bash has not reaped yet (now and then, under load, bash still takes the
        // job for stopped and its `wait` answers with the stop's status; the zombie's own status is the truth).
        EXPECT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 0 || ProcessState(pid) == 'Z'; }, kDeadline))
            << "still there after the kill: state " << ProcessState(pid) << shell.Dump();
        if (const std::optional<int> ended = ZombieStatus(pid)) {
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == c.signal) << StatusText(*ended);
        } else {
            const std::size_t status = shell.output().size();
            shell.Run("wait " + std::to_string(pid) + "; echo rc=$?");
            EXPECT_EQ(shell.StatusPrinted(status), 128 + c.signal) << shell.Dump();
        }
        EXPECT_EQ(shell.output().find('\x1b', mark), std::string::npos) << "drawn over the shell:" << shell.Dump();
        EXPECT_EQ(shell.SttyModes(), modes);
    }
}

// `setsid chill` on a terminal: the terminal is not the program's controlling terminal, so job control does not
// apply; the program sets its modes on the descriptor it has, and a whole pass works.
TEST(JobControl, TerminalThatIsNotTheControllingOneIsUsedAsItIs) {
    if (!FindInPath("setsid")) GTEST_SKIP() << "no setsid";
    ShellOnPty shell;
    ASSERT_TRUE(shell.ready()) << shell.Dump();
    const std::string modes = shell.SttyModes();
    const std::size_t start = shell.output().size();
    ProgramScreen screen(shell.output(), start);
    shell.Type("setsid -w " + kProgram + "; echo rc=$?\n");
    ASSERT_TRUE(shell.WaitUntil([&] { return screen.Shows(kVelocityRow, kVelocityPrompt, kVelocityColumn); }, kDeadline,
                                &screen))
        << screen.Dump() << shell.Dump();
    shell.Type("15\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return screen.Shows(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn); },
                                kDeadline, &screen))
        << screen.Dump();
    shell.Type("20\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return screen.Row(kResultRow) == kResult; }, kDeadline, &screen))
        << screen.Dump();
    shell.Type("x\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.StatusPrinted(start) != -1; }, kDeadline)) << shell.Dump();
    EXPECT_EQ(shell.StatusPrinted(start), 0) << shell.Dump();
    ASSERT_TRUE(shell.WaitForText(kShellPrompt, shell.output().rfind("rc="))) << shell.Dump();
    EXPECT_EQ(shell.SttyModes(), modes);
}

struct UnresolvedCase {
    const char* name;
    const char* input;  // the redirection of the program's standard input, inside the namespace
};

// Standard input a terminal whose name does not resolve (a devpts of its own hides it, as in a container) and
// standard output a pipe: the display (where the entries are echoed while the program's text goes to the pipe) is
// reached through the descriptor itself, whether it is open for reading and writing or for reading only.
TEST(JobControl, TerminalWhoseNameDoesNotResolveStillShowsTheEntries) {
    const UnresolvedCase cases[] = {{"open for reading and writing", ""},
                                    {"open for reading only", " 0</proc/self/fd/0"}};
    for (const UnresolvedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellOnPty shell;
        ASSERT_TRUE(shell.ready()) << shell.Dump();
        if (shell.Run("unshare -rm true && echo namespaces") != "namespaces\r\n") {
            GTEST_SKIP() << "no user and mount namespaces here";
        }
        const TempDir directory("chill-unresolved");
        ASSERT_FALSE(directory.path().empty());
        const std::string file = directory.File("out.txt");
        const std::string modes = shell.SttyModes();
        const std::size_t start = shell.output().size();
        ProgramScreen screen(shell.output(), start);
        const auto echoed = [&](const std::string& entry) {
            for (int row = 1; row <= kRows; ++row) {
                if (screen.Row(row).ends_with(entry) && screen.view.cursorRow() == row) return true;
            }
            return false;
        };
        // That the name does not resolve is checked in the command: `tty` fails before the program runs.
        shell.Type("unshare -rm sh -c 'mount -t tmpfs none /dev/pts && ! tty >/dev/null && exec " + kProgram + c.input +
                   "' | cat >" + file + "; echo rc=${PIPESTATUS[0]}\n");
        shell.Type("15");
        EXPECT_TRUE(shell.WaitUntil([&] { return echoed("15"); }, kDeadline, &screen)) << screen.Dump() << shell.Dump();
        shell.Type("\r20");
        EXPECT_TRUE(shell.WaitUntil([&] { return echoed("20"); }, kDeadline, &screen)) << screen.Dump() << shell.Dump();
        shell.Type("\rx\r");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.StatusPrinted(start) != -1; }, kDeadline)) << shell.Dump();
        EXPECT_EQ(shell.StatusPrinted(start), 0) << shell.Dump();
        ASSERT_TRUE(shell.WaitForText(kShellPrompt, shell.output().rfind("rc="))) << shell.Dump();
        const std::string text = testing::ReadFile(file);
        EXPECT_NE(text.find(kResult.substr(12)), std::string::npos) << Escaped(text);
        EXPECT_EQ(shell.SttyModes(), modes);
    }
}

// `ulimit -f 0` with the output to a file: the first write fails as the write error it is (status 1, a message),
// instead of SIGXFSZ killing the program with the terminal raw.
TEST(JobControl, FileSizeLimitIsAWriteError) {
    ShellOnPty shell;
    ASSERT_TRUE(shell.ready()) << shell.Dump();
    const TempDir directory("chill-xfsz");
    ASSERT_FALSE(directory.path().empty());
    const std::string file = directory.File("out.txt");
    const std::string modes = shell.SttyModes();
    const std::string printed = shell.Run("(ulimit -f 0; " + kProgram + " >" + file + "); echo rc=$?");
    EXPECT_NE(printed.find("write error: File too large"), std::string::npos) << Escaped(printed);
    EXPECT_NE(printed.find("rc=1\r\n"), std::string::npos) << Escaped(printed);
    EXPECT_EQ(shell.SttyModes(), modes);
}

struct CrashCase {
    int signal;
    const char* report;  // what bash says of a job that died of it
};

// A crash signal while the program waits in an entry at an interactive bash: the program dies of it with the
// terminal put back, and the shell's report starts a line of its own below the program's last text (the
// program's screen stays as it was), with the shell's prompt after it.
TEST(JobControl, CrashSignalLeavesTheShellsReportOnAFreshLine) {
    const CrashCase cases[] = {{SIGSEGV, "Segmentation fault"}, {SIGABRT, "Aborted"}, {SIGBUS, "Bus error"}};
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(SignalName(c.signal));
        ShellOnPty shell;
        ASSERT_TRUE(shell.ready()) << shell.Dump();
        const std::string modes = shell.SttyModes();
        const int pid = shell.StartInBackground();
        ASSERT_GT(pid, 0) << shell.Dump();
        ASSERT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 'T'; }, kDeadline)) << shell.Dump();
        ProgramScreen screen(shell.output(), shell.output().size());
        ASSERT_TRUE(BringToForeground(shell, screen)) << screen.Dump() << shell.Dump();
        shell.Type("15");
        const std::string entry = kVelocityPrompt + " 15";
        ASSERT_TRUE(
            shell.WaitUntil([&] { return screen.Shows(kVelocityRow, entry, kVelocityColumn + 2); }, kDeadline, &screen))
            << screen.Dump();
        ::kill(pid, c.signal);
        const auto reported = [&] {
            for (int row = 1; row < kRows; ++row) {
                if (screen.Row(row).starts_with(c.report) && screen.Row(row + 1) == AsRow(kShellPrompt)) return true;
            }
            return false;
        };
        ASSERT_TRUE(shell.WaitUntil(reported, kDeadline, &screen)) << screen.Dump() << shell.Dump();
        EXPECT_TRUE(screen.Row(kVelocityRow + 1).starts_with(c.report)) << screen.Dump();
        EXPECT_EQ(screen.Row(kVelocityRow), entry) << screen.Dump();
        EXPECT_TRUE(screen.PutBack()) << screen.Dump();
        EXPECT_EQ(shell.SttyModes(), modes);
    }
}

// --- Every fatal signal -----------------------------------------------------------------------------------------

// The program on a private terminal under the supervisor (as its foreground job, through the support library's
// PtyProgram), with its screen.
struct Supervised {
    Supervised() : pty(kProgram, kRows, kColumns), master(pty.master()), slave(pty.slave()), program(&pty.process()) {}
    Supervised(const Supervised&) = delete;
    Supervised& operator=(const Supervised&) = delete;

    bool WaitFor(const std::function<bool()>& done, Clock::duration timeout = kDeadline) {
        return program->WaitUntil(
            [&] {
                screen.CatchUp();
                return done();
            },
            timeout);
    }
    // For what only the kernel tells (a process's state): checked every few milliseconds.
    bool WaitForState(const std::function<bool()>& done, Clock::duration timeout = kDeadline) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() >= deadline) return false;
            program->WaitUntil(done, milliseconds(10));
        }
        return true;
    }
    bool WaitForVelocityPrompt() {
        return pid() > 0 && WaitFor([&] { return screen.Shows(kVelocityRow, kVelocityPrompt, kVelocityColumn); });
    }
    void Type(std::string_view keys) { pty.Type(keys); }
    int pid() const { return program->pid(); }
    // Sends the signal to the program only (never to a process group, as kill would for a pid of 0).
    void Signal(int signal) const {
        if (pid() > 0) ::kill(pid(), signal);
    }
    bool ModesPutBack() const { return ModesText(pty.modesNow()) == ModesText(pty.modesBefore()); }
    std::string Dump() const {
        std::string text = screen.Dump() + "program:";
        for (const ChildEvent& event : program->events()) {
            static const char* const kKinds[] = {"started", "stopped", "continued", "ended"};
            text += std::string(" ") + kKinds[event.kind];
            if (event.kind != ChildEvent::Started) text += " (" + StatusText(event.status) + ")";
        }
        return text + "\nlast bytes: " + Tail(output);
    }

    PtyProgram pty;
    const int master;
    const int slave;
    SupervisedProgram* const program;
    const std::string& output = pty.output();
    ProgramScreen screen{output, 0};
};

// Every signal whose default action ends a process, sent while the program waits for the velocity: the terminal's
// modes and display are put back and the program dies of that same signal.
TEST(JobControl, EveryFatalSignalPutsTheTerminalBackAndKills) {
    const int signals[] = {SIGALRM, SIGUSR1,   SIGUSR2,  SIGVTALRM,    SIGPROF,      SIGXCPU,
                           SIGPWR,  SIGSTKFLT, SIGIO,    SIGSYS,       SIGTRAP,      SIGBUS,
                           SIGFPE,  SIGILL,    SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX};
    for (const int signal : signals) {
        SCOPED_TRACE(signal >= SIGRTMIN ? "SIGRTMIN+" + std::to_string(signal - SIGRTMIN) : SignalName(signal));
        Supervised run;
        ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
        run.Signal(signal);
        ASSERT_TRUE(run.program->WaitForEnd(kDeadline)) << run.Dump();
        EXPECT_TRUE(KilledBy(run.program->end().status, signal)) << StatusText(run.program->end().status);
        EXPECT_FALSE(run.program->everStopped()) << run.Dump();
        EXPECT_TRUE(run.ModesPutBack());
        EXPECT_TRUE(run.WaitFor([&] { return run.screen.PutBack(); })) << run.Dump();
    }
}

// Makes the program's stack unusable, as an overflow leaves it, and delivers the SIGSEGV of the overflow: the
// program is stopped with ptrace, its stack pointer set below every mapping, and let go with the signal. Only a
// crash handler with a stack of its own can still run then. False where this cannot be done.
bool OverflowStack(int pid) {
#if defined(__x86_64__)
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) return false;
    const auto waitForStop = [pid] {
        int status = 0;
        while (::waitpid(pid, &status, __WALL) < 0) {
            if (errno != EINTR) return 0;
        }
        return WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
    };
    ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
    waitForStop();
    user_regs_struct registers{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) return false;
    registers.rsp = 4096;  // the first page is never mapped
    if (::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) != 0) return false;
    // The signal is taken before any instruction runs; at its delivery the tracer lets it through and goes.
    ::kill(pid, SIGSEGV);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitForStop() != SIGSEGV) {
        if (::ptrace(PTRACE_CONT, pid, nullptr, nullptr) != 0) return false;
    }
    return ::ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(SIGSEGV))) == 0;
#else
    (void)pid;
    return false;
#endif
}

// A stack overflow after the take-over still puts the terminal back: the crash handler runs on a stack of its
// own, and the program dies of SIGSEGV.
TEST(JobControl, StackOverflowPutsTheTerminalBack) {
    Supervised run;
    ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
    if (!OverflowStack(run.pid())) GTEST_SKIP() << "the program cannot be traced here";
    ASSERT_TRUE(run.program->WaitForEnd(kDeadline)) << run.Dump();
    EXPECT_TRUE(KilledBy(run.program->end().status, SIGSEGV)) << StatusText(run.program->end().status);
    EXPECT_TRUE(run.ModesPutBack());
    EXPECT_TRUE(run.WaitFor([&] { return run.screen.PutBack(); })) << run.Dump();
}

// --- A write that is stuck --------------------------------------------------------------------------------------

// Blocked in a write to a terminal whose reader has stopped reading, after the write had moved part of a frame:
// SIGTERM ends the program at once (the write returns short; the loop must not write on).
TEST(JobControl, TerminationEndsAWriteStuckAfterAPartialWrite) {
    Supervised run;
    ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
    run.program->StopCollecting(run.master);  // nobody reads the terminal any more
    // Repaints (each resize changes the size) until a write blocks.
    bool stuck = false;
    const Clock::time_point deadline = Clock::now() + kDeadline;
    for (int resize = 0; !stuck && Clock::now() < deadline; ++resize) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(kRows + 1 + resize % 200);  // a new size every time
        size.ws_col = kColumns;
        ::ioctl(run.master, TIOCSWINSZ, &size);
        run.WaitForState(
            [&] {
                const BlockedIn blocked = SystemCallOf(run.pid());
                stuck = blocked.number == SYS_write;
                return stuck ||
                       (IsPoll(blocked) && blocked.arguments[1] == 2 && static_cast<int>(blocked.arguments[2]) == -1);
            },
            kDeadline);
    }
    ASSERT_TRUE(stuck) << "no write blocked" << run.Dump();
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.program->WaitForEnd(kDeadline)) << "still running after SIGTERM" << run.Dump();
    EXPECT_TRUE(KilledBy(run.program->end().status, SIGTERM)) << StatusText(run.program->end().status);
    EXPECT_TRUE(run.ModesPutBack());
}

// The terminal's file description left non-blocking by another program, and a terminal that takes no output: the
// program waits for it to take more, and one SIGTERM ends that wait.
TEST(JobControl, TerminationEndsTheWaitOfANonBlockingWrite) {
    Supervised run;
    ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
    const int flags = ::fcntl(run.slave, F_GETFL);
    ::fcntl(run.slave, F_SETFL, flags | O_NONBLOCK);  // the same file description as the program's
    ::tcflow(run.slave, TCOOFF);
    run.Type("1");  // its echo cannot be written
    const bool waiting =
        run.WaitForState([&] { return InputQueued(run.slave) == 0 && IsPoll(SystemCallOf(run.pid())); }, kDeadline);
    ASSERT_TRUE(waiting) << run.Dump();
    run.Signal(SIGTERM);
    const bool ended = run.program->WaitForEnd(kDeadline);
    ::tcflow(run.slave, TCOON);
    ::fcntl(run.slave, F_SETFL, flags);
    ASSERT_TRUE(ended) << "still running after SIGTERM" << run.Dump();
    EXPECT_TRUE(KilledBy(run.program->end().status, SIGTERM)) << StatusText(run.program->end().status);
    EXPECT_TRUE(run.ModesPutBack());
}

// --- Resizes and the exit prompt's pause ------------------------------------------------------------------------

// A burst of SIGWINCH that does not change the size repaints nothing: after it, a typed digit is echoed with a few
// bytes, not with whole screens.
TEST(JobControl, ResizeSignalsWithoutAChangeOfSizeRepaintNothing) {
    Supervised run;
    ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
    const std::size_t mark = run.output.size();
    for (int i = 0; i < 500; ++i) run.Signal(SIGWINCH);
    run.Type("1");
    ASSERT_TRUE(run.WaitFor([&] {
        return run.screen.Shows(kVelocityRow, kVelocityPrompt + " 1", kVelocityColumn + 1);
    })) << run.Dump();
    // A repaint of the screen is thousands of bytes; the echo of a digit is a handful.
    EXPECT_LT(run.output.size() - mark, 200u) << Tail(run.output.substr(mark));
}

// What is typed during the exit prompt's pause is discarded, whatever signals arrive meanwhile, and the next key
// ends the program. The terminal takes no output while the program writes the report and the exit prompt, which
// holds the program inside the pause (or before it) however fast or slow the machine is; meanwhile a key is typed
// and the window resized. Once the terminal takes output again, the program finishes the pause, discards the key
// and waits for another. (That the pause lasts its full time is the run-time frame's own, tested in-process.)
TEST(JobControl, ExitPauseDiscardsWhatIsTypedWhateverSignalsArrive) {
    Supervised run;
    ASSERT_TRUE(run.WaitForVelocityPrompt()) << run.Dump();
    run.Type("-1\r");
    ASSERT_TRUE(run.WaitFor([&] { return run.screen.Shows(kTemperatureRow, kTemperaturePrompt, kTemperatureColumn); }))
        << run.Dump();
    const auto waitsForAKey = [&] {
        const BlockedIn blocked = SystemCallOf(run.pid());
        return InputQueued(run.slave) == 0 && IsPoll(blocked) && blocked.arguments[1] == 2 &&
               static_cast<int>(blocked.arguments[2]) == -1;
    };
    ASSERT_TRUE(run.WaitForState(waitsForAKey)) << run.Dump();
    run.pty.SuspendOutput(true);
    run.Type("5\r");  // an illegal function call: the report and the exit prompt, which cannot be written now
    ASSERT_TRUE(run.WaitForState([&] { return SystemCallOf(run.pid()).number == SYS_write; }))
        << "no write blocked" << run.Dump();
    run.Type("k");
    run.pty.Resize(kRows + 1, kColumns);
    run.Signal(SIGCONT);
    run.pty.SuspendOutput(false);
    ASSERT_TRUE(run.WaitForState([&] { return run.program->ended() || waitsForAKey(); })) << run.Dump();
    EXPECT_FALSE(run.program->ended()) << "the key typed during the pause ended the program" << run.Dump();
    EXPECT_TRUE(run.WaitFor([&] { return run.screen.Row(kExitPromptRow) == kExitPrompt; })) << run.Dump();
    run.Type("k");
    ASSERT_TRUE(run.program->WaitForEnd(kDeadline)) << run.Dump();
    EXPECT_TRUE(WIFEXITED(run.program->end().status) && WEXITSTATUS(run.program->end().status) == 0)
        << StatusText(run.program->end().status);
    EXPECT_TRUE(run.ModesPutBack());
}

}  // namespace
}  // namespace chill
