// Test support: the real program started on a pseudo-terminal or with redirected streams, under a small supervisor
// that plays the shell: a session of its own (with the terminal, when there is one, as its controlling terminal),
// the program its foreground job in a process group of its own, and every stop, continue and end of the program
// reported through a pipe together with the program's resource use. Every wait polls the collected descriptors and
// that pipe against a deadline; nothing sleeps blind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chill::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long starting, stopping and draining a child may take on a loaded machine with a sanitizer build; every
// wait returns as soon as its condition holds.
inline constexpr std::chrono::seconds kChildDeadline{30};

// What the supervisor reports about the program.
struct ChildEvent {
    enum Kind : int { Started, Stopped, Continued, Ended };
    Kind kind = Started;
    int pid = 0;
    int status = 0;      // the wait status
    long cpuMicros = 0;  // Ended: user plus system time
    long maxRssKiB = 0;  // Ended: the peak resident set
};

// How the program's standard descriptors are set up: descriptors of the test process, or kClosed.
struct ChildStreams {
    static constexpr int kClosed = -1;
    int input = kClosed;
    int output = kClosed;
    int error = kClosed;
    int controllingTerminal = kClosed;  // made the session's controlling terminal, the program its foreground job
    std::vector<int> ignoredSignals;    // ignored when the program starts (SIGHUP for a terminal that goes away)
};

// A wait status as text, for failure messages.
inline std::string StatusText(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by SIG") + ::sigabbrev_np(WTERMSIG(status));
    if (WIFSTOPPED(status)) return std::string("stopped by SIG") + ::sigabbrev_np(WSTOPSIG(status));
    return "status " + std::to_string(status);
}

// Terminal modes in the form of `stty -g`, so that two of them compare as text and show in failure messages.
inline std::string ModesText(const termios& modes) {
    char text[64];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", static_cast<unsigned>(modes.c_iflag),
                  static_cast<unsigned>(modes.c_oflag), static_cast<unsigned>(modes.c_cflag),
                  static_cast<unsigned>(modes.c_lflag));
    std::string result = text;
    for (cc_t c : modes.c_cc) {
        std::snprintf(text, sizeof text, ":%x", static_cast<unsigned>(c));
        result += text;
    }
    std::snprintf(text, sizeof text, ":%x:%x", static_cast<unsigned>(::cfgetispeed(&modes)),
                  static_cast<unsigned>(::cfgetospeed(&modes)));
    return result + text;
}

// The program, run by the supervisor. The descriptors given to Collect are read into their sinks while waiting.
class SupervisedProgram {
public:
    SupervisedProgram(const std::string& binary, const ChildStreams& streams) {
        int events[2];
        if (::pipe2(events, O_CLOEXEC) != 0) return;
        // Everything the children use is prepared before fork.
        const char* const argv[] = {binary.c_str(), nullptr};
        const char* const envp[] = {"TERM=xterm-256color", "LC_ALL=C", nullptr};
        supervisor_ = ::fork();
        if (supervisor_ == 0) {
            ::close(events[0]);
            Supervise(binary.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp), streams,
                      events[1]);
        }
        ::close(events[1]);
        events_ = events[0];
        if (supervisor_ < 0) return;
        WaitUntil([this] { return pid_ != 0 || ended(); }, kChildDeadline);
    }

    ~SupervisedProgram() {
        ReadEvents();  // an end already reported must not be missed: its process id may be reused
        if (pid_ > 0 && !ended()) {
            ::kill(pid_, SIGKILL);
            ::kill(pid_, SIGCONT);
            WaitUntil([this] { return ended(); }, kChildDeadline);
        }
        if (events_ >= 0) ::close(events_);
        if (supervisor_ > 0) ::waitpid(supervisor_, nullptr, 0);
    }
    SupervisedProgram(const SupervisedProgram&) = delete;
    SupervisedProgram& operator=(const SupervisedProgram&) = delete;

    // The program's process id (0 when it could not be started).
    int pid() const { return pid_; }

    // Reads fd into sink while waiting, keeping at most `keep` of its last bytes (and counting all of them).
    void Collect(int fd, std::string& sink, std::size_t* total = nullptr, std::size_t keep = std::string::npos) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        collected_.push_back(Collected{fd, &sink, total, keep});
    }
    bool collecting(int fd) const {
        return std::any_of(collected_.begin(), collected_.end(), [fd](const Collected& c) { return c.fd == fd; });
    }
    void StopCollecting(int fd) {
        std::erase_if(collected_, [fd](const Collected& c) { return c.fd == fd; });
    }

    // Polls the collected descriptors, the supervisor's reports (and `also`, when given) until `done` holds or the
    // timeout passes.
    bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout, std::optional<pollfd> also = {}) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!done()) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            std::vector<pollfd> fds;
            if (events_ >= 0) fds.push_back({events_, POLLIN, 0});
            for (const Collected& c : collected_) fds.push_back({c.fd, POLLIN, 0});
            if (also) fds.push_back(*also);
            if (fds.empty()) return done();
            if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) return done();
            ReadEvents();
            ReadCollected();
        }
        return true;
    }

    // The supervisor's reports so far.
    const std::vector<ChildEvent>& events() const { return reports_; }
    bool ended() const { return !reports_.empty() && reports_.back().kind == ChildEvent::Ended; }
    bool stopped() const { return !reports_.empty() && reports_.back().kind == ChildEvent::Stopped; }
    bool everStopped() const {
        return std::any_of(reports_.begin(), reports_.end(),
                           [](const ChildEvent& e) { return e.kind == ChildEvent::Stopped; });
    }
    std::size_t count(ChildEvent::Kind kind) const {
        return static_cast<std::size_t>(
            std::count_if(reports_.begin(), reports_.end(), [kind](const ChildEvent& e) { return e.kind == kind; }));
    }
    const ChildEvent& end() const { return reports_.back(); }

    bool WaitForEnd(Clock::duration timeout) {
        return WaitUntil([this] { return ended(); }, timeout);
    }
    bool WaitForAnother(ChildEvent::Kind kind, Clock::duration timeout) {
        const std::size_t before = count(kind);
        return WaitUntil([&] { return count(kind) > before || ended(); }, timeout) && count(kind) > before;
    }

private:
    struct Collected {
        int fd;
        std::string* sink;
        std::size_t* total;
        std::size_t keep;
    };

    // In the supervisor: the program as its foreground job, then a report for every change of the program's state.
    [[noreturn]] static void Supervise(const char* binary, char* const* argv, char* const* envp,
                                       const ChildStreams& streams, int reports) {
        ::setsid();
        const int terminal = streams.controllingTerminal;
        if (terminal >= 0) ::ioctl(terminal, TIOCSCTTY, 0);
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(signal, SIG_IGN);
        const pid_t program = ::fork();
        if (program == 0) Start(binary, argv, envp, streams);
        ::setpgid(program, program);
        if (terminal >= 0) ::tcsetpgrp(terminal, program);
        // The supervisor keeps no descriptor but its report pipe: no copy of a terminal master or a pipe end.
        if (reports > 0) ::close_range(0, static_cast<unsigned>(reports - 1), 0);
        ::close_range(static_cast<unsigned>(reports + 1), ~0U, 0);
        Report(reports, ChildEvent{ChildEvent::Started, program, 0, 0, 0});
        for (;;) {
            int status = 0;
            rusage usage{};
            if (::wait4(program, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
                if (errno == EINTR) continue;
                ::_exit(1);
            }
            if (WIFSTOPPED(status)) {
                Report(reports, ChildEvent{ChildEvent::Stopped, program, status, 0, 0});
            } else if (WIFCONTINUED(status)) {
                Report(reports, ChildEvent{ChildEvent::Continued, program, status, 0, 0});
            } else {
                const long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000L + usage.ru_utime.tv_usec +
                                 usage.ru_stime.tv_usec;
                Report(reports, ChildEvent{ChildEvent::Ended, program, status, cpu, usage.ru_maxrss});
                ::_exit(0);
            }
        }
    }

    static void Report(int fd, const ChildEvent& event) {
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &event, sizeof event);
    }

    // In the program's process, before exec.
    [[noreturn]] static void Start(const char* binary, char* const* argv, char* const* envp,
                                   const ChildStreams& streams) {
        ::setpgid(0, 0);
        if (streams.controllingTerminal >= 0) {
            // As a shell's child does: take the foreground with SIGTTOU held off.
            sigset_t ttou;
            sigemptyset(&ttou);
            sigaddset(&ttou, SIGTTOU);
            ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
            ::tcsetpgrp(streams.controllingTerminal, ::getpid());
        }
        // The standard descriptors: first out of the way (a source may be 0, 1 or 2 itself), then into place.
        const int sources[3] = {streams.input, streams.output, streams.error};
        int moved[3];
        for (int i = 0; i < 3; ++i) moved[i] = sources[i] >= 0 ? ::fcntl(sources[i], F_DUPFD, 10) : -1;
        for (int i = 0; i < 3; ++i) {
            if (moved[i] >= 0) {
                ::dup2(moved[i], i);
            } else {
                ::close(i);
            }
        }
        ::close_range(3, ~0U, 0);
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        for (int signal : streams.ignoredSignals) ::signal(signal, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execve(binary, argv, envp);
        ::_exit(127);
    }

    void ReadEvents() {
        if (events_ < 0) return;
        pollfd ready{events_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return;
        char bytes[sizeof(ChildEvent) * 8];
        const ssize_t count = ::read(events_, bytes, sizeof bytes);
        if (count <= 0) {
            if (count == 0 || errno != EINTR) {
                ::close(events_);
                events_ = -1;
            }
            return;
        }
        pending_.append(bytes, static_cast<std::size_t>(count));
        while (pending_.size() >= sizeof(ChildEvent)) {
            ChildEvent event;
            std::memcpy(&event, pending_.data(), sizeof event);
            pending_.erase(0, sizeof event);
            if (event.kind == ChildEvent::Started) pid_ = event.pid;
            reports_.push_back(event);
        }
    }

    void ReadCollected() {
        for (std::size_t i = 0; i < collected_.size();) {
            Collected& c = collected_[i];
            char bytes[65536];
            const ssize_t count = ::read(c.fd, bytes, sizeof bytes);
            if (count > 0) {
                c.sink->append(bytes, static_cast<std::size_t>(count));
                if (c.total != nullptr) *c.total += static_cast<std::size_t>(count);
                if (c.sink->size() > c.keep) c.sink->erase(0, c.sink->size() - c.keep);
                continue;  // read it dry
            }
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                ++i;
                continue;
            }
            // The end of a pipe, or a terminal whose master reports an error: nothing more comes.
            collected_.erase(collected_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    pid_t supervisor_ = -1;
    int events_ = -1;
    int pid_ = 0;
    std::string pending_;
    std::vector<ChildEvent> reports_;
    std::vector<Collected> collected_;
};

// The program on a fresh pseudo-terminal of the given size. The test keeps both ends: the master to type and to
// read what the program writes, the slave to read the terminal's modes at any time.
class PtyProgram {
public:
    // `typedAhead` is typed before the program starts (the terminal still in the modes it was made with).
    PtyProgram(const std::string& binary, int rows, int columns, std::vector<int> ignoredSignals = {},
               std::string_view typedAhead = {}) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        ::tcgetattr(slave_, &before_);
        [[maybe_unused]] const ssize_t typed = ::write(master_, typedAhead.data(), typedAhead.size());
        ChildStreams streams;
        streams.input = streams.output = streams.error = slave_;
        streams.controllingTerminal = slave_;
        streams.ignoredSignals = std::move(ignoredSignals);
        program_.emplace(binary, streams);
        program_->Collect(master_, output_);
    }
    ~PtyProgram() {
        program_.reset();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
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
    termios modesNow() const {
        termios modes{};
        ::tcgetattr(slave_, &modes);
        return modes;
    }

    // Types the keys, waiting (while reading what the program writes) whenever the terminal's input is full.
    void Type(std::string_view keys) {
        const pollfd writable{master_, POLLOUT, 0};
        while (!keys.empty()) {
            const ssize_t written = ::write(master_, keys.data(), keys.size());
            if (written > 0) {
                keys.remove_prefix(static_cast<std::size_t>(written));
            } else if (written < 0 && errno == EAGAIN) {
                const auto ready = [&] {
                    pollfd probe = writable;
                    return ::poll(&probe, 1, 0) == 1;
                };
                if (!program_->WaitUntil(ready, kChildDeadline, writable)) return;
            } else if (!(written < 0 && errno == EINTR)) {
                return;
            }
        }
    }

    // A new window size, set as a terminal emulator sets it (the kernel signals the foreground job).
    void Resize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    // The terminal takes no more output (suspended by flow control, as a terminal that has stopped reading), or
    // takes it again.
    void SuspendOutput(bool suspended) const { ::tcflow(slave_, suspended ? TCOOFF : TCOON); }

    // The terminal goes away, as when its window is closed: reads on the slave end, writes fail.
    void CloseMaster() {
        program_->StopCollecting(master_);
        ::close(master_);
        master_ = -1;
    }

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

// A run with redirected standard streams and no terminal at all (the supervisor's session has none).
struct StreamRun {
    bool ended = false;
    ChildEvent end;
    Clock::duration elapsed{};
    std::string outputTail;       // the last kKeptOutput bytes of standard output, when the test collects it
    std::size_t outputBytes = 0;  // how many bytes standard output got, when the test collects it
    std::string errors;           // everything written to standard error
    static constexpr std::size_t kKeptOutput = 64 * 1024;
};

// For RunWithStreams: standard output goes to a pipe that the test reads.
inline constexpr int kCollectOutput = -2;

// Runs the program with `input` and `output` (descriptors of the test process, ChildStreams::kClosed, or
// kCollectOutput) and standard error to a pipe that the test reads, until it ends or the timeout passes.
// With `nonBlockingOutput`, the collected pipe is one page large and non-blocking, as when another process that
// shares it has switched it so: the program meets full pipes and EAGAIN.
inline StreamRun RunWithStreams(const std::string& binary, int input, int output, Clock::duration timeout,
                                bool nonBlockingOutput = false) {
    StreamRun run;
    int errorPipe[2];
    int outputPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return run;
    if (output == kCollectOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) return run;
    if (output == kCollectOutput && nonBlockingOutput) {
        ::fcntl(outputPipe[1], F_SETPIPE_SZ, 4096);
        ::fcntl(outputPipe[1], F_SETFL, ::fcntl(outputPipe[1], F_GETFL) | O_NONBLOCK);
    }
    ChildStreams streams;
    streams.input = input;
    streams.output = output == kCollectOutput ? outputPipe[1] : output;
    streams.error = errorPipe[1];
    const Clock::time_point start = Clock::now();
    SupervisedProgram program(binary, streams);
    // The program has its copies now; the pipes end when it does.
    ::close(errorPipe[1]);
    program.Collect(errorPipe[0], run.errors);
    if (output == kCollectOutput) {
        ::close(outputPipe[1]);
        program.Collect(outputPipe[0], run.outputTail, &run.outputBytes, StreamRun::kKeptOutput);
    }
    run.ended = program.WaitForEnd(timeout);
    run.elapsed = Clock::now() - start;
    if (run.ended) {
        run.end = program.end();
        // What is still in the pipes, up to their ends.
        program.WaitUntil([&] { return !program.collecting(errorPipe[0]) && !program.collecting(outputPipe[0]); },
                          kChildDeadline);
    }
    program.StopCollecting(errorPipe[0]);
    ::close(errorPipe[0]);
    if (outputPipe[0] >= 0) {
        program.StopCollecting(outputPipe[0]);
        ::close(outputPipe[0]);
    }
    return run;
}

}  // namespace chill::testing
