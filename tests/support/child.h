// Test support shared by the tests and the benchmarks: the one way to start a program as a child. A small
// supervisor plays the shell: a session of its own (with the terminal, when there is one, as its controlling
// terminal), the program its foreground job in a process group of its own, and every stop, continue and end of the
// program reported through a pipe together with the program's resource use. The program gets the descriptors, the
// whole environment and the ignored signals it is given. Every wait polls the collected descriptors and that pipe
// against a deadline; nothing sleeps blind.
#pragma once

#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;

namespace chill::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long starting, stopping and draining a child may take on a loaded machine with a sanitizer build; every
// wait returns as soon as its condition holds.
inline constexpr std::chrono::seconds kChildDeadline{30};

// CLOCK_MONOTONIC (the clock of Clock) in nanoseconds: also what a child writes just before its exec.
std::int64_t NowNs();

// What the supervisor reports about the program.
struct ChildEvent {
    enum Kind : int { Started, Stopped, Continued, Ended };
    Kind kind = Started;
    int pid = 0;
    int status = 0;      // the wait status
    long cpuMicros = 0;  // Ended: user plus system time
    long maxRssKiB = 0;  // Ended: the peak resident set
    rusage usage{};      // Ended: all of the program's resource use
};

// What to start: the arguments (the first looked up in PATH when it has no slash) and the whole environment.
struct ChildCommand {
    std::vector<std::string> arguments;
    std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C"};
    bool stampExec = false;  // the program's process writes NowNs() just before its exec (see execNs())
};

// This process's environment, for a command that should run as it would from the developer's shell.
std::vector<std::string> InheritedEnvironment();

// The path of a program found in PATH, or nothing.
std::optional<std::string> FindInPath(const std::string& name);

// How the program's standard descriptors are set up: descriptors of the test process, or kClosed.
struct ChildStreams {
    static constexpr int kClosed = -1;
    int input = kClosed;
    int output = kClosed;
    int error = kClosed;
    int controllingTerminal = kClosed;  // made the session's controlling terminal, the program its foreground job
    std::vector<int> ignoredSignals;    // ignored when the program starts (SIGHUP for a terminal that goes away)
};

// strace, for injecting system-call faults, where it is installed and can trace (ptrace may be forbidden, as in
// some containers); otherwise its path is empty and `unavailable` says why.
struct Tracer {
    std::string path;
    std::string unavailable;
};
const Tracer& FindTracer();
// The program run under strace with its options (quiet, and whatever else is given), in the default environment
// and without leak checking (a sanitizer build's leak checker cannot work under ptrace).
ChildCommand Traced(const Tracer& tracer, std::vector<std::string> options, const std::string& program);

// A signal's name ("SIGTERM"; "signal 34" for one without a name), and a wait status as text, for failure
// messages.
std::string SignalName(int signal);
std::string StatusText(int status);

// Terminal modes in the form of `stty -g`, so that two of them compare as text and show in failure messages.
std::string ModesText(const termios& modes);

// The program, run by the supervisor. The descriptors given to Collect are read into their sinks while waiting.
class SupervisedProgram {
public:
    SupervisedProgram(const ChildCommand& command, const ChildStreams& streams);
    // The program of this build, with the default environment.
    SupervisedProgram(const std::string& binary, const ChildStreams& streams)
        : SupervisedProgram(ChildCommand{{binary}}, streams) {}
    ~SupervisedProgram();
    SupervisedProgram(const SupervisedProgram&) = delete;
    SupervisedProgram& operator=(const SupervisedProgram&) = delete;

    // The program's process id (0 when it could not be started).
    int pid() const { return pid_; }
    // With ChildCommand::stampExec, the time just before the exec (0 otherwise).
    std::int64_t execNs() const;
    // When the first collected byte was read (0 before).
    std::int64_t firstByteNs() const { return firstByteNs_; }

    // Reads fd into sink while waiting, keeping at most `keep` of its last bytes (and counting all of them).
    void Collect(int fd, std::string& sink, std::size_t* total = nullptr, std::size_t keep = std::string::npos);
    bool collecting(int fd) const;
    void StopCollecting(int fd);

    // Polls the collected descriptors, the supervisor's reports (and `also`, when given) until `done` holds or the
    // timeout passes.
    bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout, const pollfd* also = nullptr);

    // The supervisor's reports so far.
    const std::vector<ChildEvent>& events() const { return reports_; }
    bool ended() const { return !reports_.empty() && reports_.back().kind == ChildEvent::Ended; }
    bool stopped() const { return !reports_.empty() && reports_.back().kind == ChildEvent::Stopped; }
    bool everStopped() const;
    std::size_t count(ChildEvent::Kind kind) const;
    const ChildEvent& end() const { return reports_.back(); }

    bool WaitForEnd(Clock::duration timeout) {
        return WaitUntil([this] { return ended(); }, timeout);
    }
    bool WaitForAnother(ChildEvent::Kind kind, Clock::duration timeout);

private:
    struct Collected {
        int fd;
        std::string* sink;
        std::size_t* total;
        std::size_t keep;
    };

    void ReadEvents();
    void ReadCollected();

    int supervisor_ = -1;
    int events_ = -1;
    int pid_ = 0;
    std::int64_t* execStamp_ = nullptr;
    std::int64_t firstByteNs_ = 0;
    std::string pending_;
    std::vector<ChildEvent> reports_;
    std::vector<Collected> collected_;
};

// The program on a fresh pseudo-terminal of the given size. The test keeps both ends: the master to type and to
// read what the program writes, the slave to read the terminal's modes at any time.
class PtyProgram {
public:
    // `typedAhead` is typed before the program starts (the terminal still in the modes it was made with).
    PtyProgram(const ChildCommand& command, int rows, int columns, std::vector<int> ignoredSignals = {},
               std::string_view typedAhead = {});
    PtyProgram(const std::string& binary, int rows, int columns, std::vector<int> ignoredSignals = {},
               std::string_view typedAhead = {})
        : PtyProgram(ChildCommand{{binary}}, rows, columns, std::move(ignoredSignals), typedAhead) {}
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    SupervisedProgram& process() { return *program_; }
    const SupervisedProgram& process() const { return *program_; }
    int pid() const { return program_ ? program_->pid() : 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // Every byte the program has written to the terminal so far.
    const std::string& output() const { return output_; }

    const termios& modesBefore() const { return before_; }
    termios modesNow() const;

    // Types the keys, waiting (while reading what the program writes) whenever the terminal's input is full.
    void Type(std::string_view keys);

    // A new window size, set as a terminal emulator sets it (the kernel signals the foreground job).
    void Resize(int rows, int columns) const;

    // The terminal takes no more output (suspended by flow control, as a terminal that has stopped reading), or
    // takes it again.
    void SuspendOutput(bool suspended) const;

    // The terminal goes away, as when its window is closed: reads on the slave end, writes fail.
    void CloseMaster();

    bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout) {
        return program_->WaitUntil(done, timeout);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    std::string output_;
    std::optional<SupervisedProgram> program_;
};

// A run to its end with no terminal at all (the supervisor's session has none).
struct StreamRun {
    bool ended = false;
    ChildEvent end;
    Clock::duration elapsed{};    // from before the start to the end
    std::string outputTail;       // the last kKeptOutput bytes of standard output, when the test collects it
    std::size_t outputBytes = 0;  // how many bytes standard output got, when the test collects it
    std::string errors;           // everything written to standard error, when the test collects it
    static constexpr std::size_t kKeptOutput = 64 * 1024;
};

// For RunWithStreams: standard output or standard error goes to a pipe that the test reads.
inline constexpr int kCollect = -2;
inline constexpr int kCollectOutput = kCollect;

// Runs the command with `input`, `output` and `error` (descriptors of the test process, ChildStreams::kClosed, or
// kCollect) until it ends or the timeout passes; a run that outlives it is killed. With `nonBlockingOutput`, a
// collected standard output is a pipe of one page that is non-blocking, as when another process that shares it has
// switched it so: the program meets full pipes and EAGAIN.
StreamRun RunToEnd(const ChildCommand& command, int input, int output, int error, Clock::duration timeout,
                   bool nonBlockingOutput = false);

// How a run ended, in short: "exit N", "signal N", or "timeout" when it outlived its deadline.
std::string EndingText(const StreamRun& run);

// The program of this build with the default environment, standard error collected.
inline StreamRun RunWithStreams(const std::string& binary, int input, int output, Clock::duration timeout,
                                bool nonBlockingOutput = false) {
    return RunToEnd(ChildCommand{{binary}}, input, output, kCollect, timeout, nonBlockingOutput);
}

}  // namespace chill::testing
