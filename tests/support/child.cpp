// Test support: the one way to start a program as a child, under a supervisor that reports its states.
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs a program as the grandchild of the calling process: a forked supervisor forks the program,
// waits on it and writes each state change as a fixed-size record into a pipe. SupervisedProgram
// holds the read end, and its WaitUntil loop is where records are parsed and registered
// descriptors drained, so output moves mainly while some wait is running. PtyProgram puts a
// pseudo-terminal under that, and RunToEnd puts pipes under it and returns once the program has
// ended or the time is up. The tracer helpers are built on RunToEnd.
extern char** environ;

namespace chill::testing {
namespace {

void Report(int fd, const ChildEvent& event) {
    // The record crosses as raw memory, which works because the reader is the process this one was
    // forked from and so shares its layout.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &event, sizeof event);
}

// In the program's process, before exec.
[[noreturn]] void Start(char* const* argv, char* const* envp, const ChildStreams& streams, std::int64_t* stamp) {
    ::setpgid(0, 0);
    // Supervise makes the same setpgid and tcsetpgrp calls. Whichever process runs first, the
    // program has its own foreground group before exec. From a background group tcsetpgrp would
    // raise SIGTTOU, whose default action stops the caller.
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
    // F_DUPFD takes the lowest free number from 10 up, so no copy can land on 0, 1 or 2. With
    // sources {1, 0, 0}, a direct dup2(1, 0) would overwrite descriptor 0 before the next two
    // steps read it. Neither F_DUPFD nor dup2 passes on close-on-exec, so the final three survive
    // exec even when their sources would not.
    for (int i = 0; i < 3; ++i) moved[i] = sources[i] >= 0 ? ::fcntl(sources[i], F_DUPFD, 10) : -1;
    for (int i = 0; i < 3; ++i) {
        if (moved[i] >= 0) {
            ::dup2(moved[i], i);
        } else {
            ::close(i);
        }
    }
    ::close_range(3, ~0U, 0);
    // Ignored signals stay ignored across exec, so those the supervisor ignores must be reset
    // here. The requested ones come second, or this loop would undo them.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    for (int signal : streams.ignoredSignals) ::signal(signal, SIG_IGN);
    // The signal mask also survives exec; emptying it releases the SIGTTOU blocked above.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Resource limits pass through exec, so a crashing program writes no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Taken last, so the stamp leaves out the cost of both forks and the setup. It is written even
    // if exec then fails and the process exits with 127.
    if (stamp != nullptr) *stamp = NowNs();
    ::execvpe(argv[0], argv, envp);
    ::_exit(127);
}

// In the supervisor: the program as its foreground job, then a report for every change of the program's state.
[[noreturn]] void Supervise(char* const* argv, char* const* envp, const ChildStreams& streams, int reports,
                            std::int64_t* stamp) {
    ::setsid();
    const int terminal = streams.controllingTerminal;
    // TIOCSCTTY needs a session leader that has no controlling terminal yet, which is what setsid
    // has just made of this process.
    if (terminal >= 0) ::ioctl(terminal, TIOCSCTTY, 0);
    // The supervisor must outlive whatever the terminal sends in order to report the end. As
    // session leader it gets SIGHUP when the terminal hangs up, and with SIGTTOU ignored it can
    // call tcsetpgrp from the background.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(signal, SIG_IGN);
    const pid_t program = ::fork();
    if (program == 0) Start(argv, envp, streams, stamp);
    ::setpgid(program, program);
    if (terminal >= 0) ::tcsetpgrp(terminal, program);
    // The supervisor keeps no descriptor but its report pipe: no copy of a terminal master or a pipe end.
    if (reports > 0) ::close_range(0, static_cast<unsigned>(reports - 1), 0);
    ::close_range(static_cast<unsigned>(reports + 1), ~0U, 0);
    // Sent before the first wait4, so the process id always arrives ahead of any state change. A
    // program that has already ended stays a zombie until that wait, so its end is not lost.
    Report(reports, ChildEvent{ChildEvent::Started, program, 0, 0, 0, {}});
    for (;;) {
        int status = 0;
        rusage usage{};
        // Without WUNTRACED and WCONTINUED only the end would be returned. A stop or continue
        // leads back into the loop; an end leaves it.
        if (::wait4(program, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
            if (errno == EINTR) continue;
            ::_exit(1);
        }
        if (WIFSTOPPED(status)) {
            Report(reports, ChildEvent{ChildEvent::Stopped, program, status, 0, 0, {}});
        } else if (WIFCONTINUED(status)) {
            Report(reports, ChildEvent{ChildEvent::Continued, program, status, 0, 0, {}});
        } else {
            // User plus system time in microseconds: 1.2 s and 0.3 s give 1 * 1000000 + 200000 +
            // 300000 = 1500000.
            const long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000L + usage.ru_utime.tv_usec +
                             usage.ru_stime.tv_usec;
            Report(reports, ChildEvent{ChildEvent::Ended, program, status, cpu, usage.ru_maxrss, usage});
            ::_exit(0);
        }
    }
}

// The result points into the strings and ends with the null that exec requires. The vector passed
// in must outlive it and stay unchanged, since a reallocation would leave the pointers dangling.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The monotonic clock is shared by all processes on the machine, so a stamp taken in the child can
// be compared with one taken here.
std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::optional<std::string> FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string entries = path != nullptr ? path : "";
    // For "/bin:/usr/bin" the entries are 0 to 4 and 5 to 13; then from becomes 14, past the size,
    // and the loop ends. Empty entries, which a shell takes as the current directory, are skipped.
    for (std::size_t from = 0; from <= entries.size();) {
        const std::size_t end = std::min(entries.find(':', from), entries.size());
        const std::string entry = entries.substr(from, end - from);
        const std::string candidate = entry + "/" + name;
        if (!entry.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = end + 1;
    }
    return std::nullopt;
}

std::string SignalName(int signal) {
    const char* name = ::sigabbrev_np(signal);  // none for the real-time signals
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// Takes a raw wait status: 256 gives "exited with 1" and 9 gives "killed by SIGKILL". A continued
// status matches none of the tests and is printed as a number.
std::string StatusText(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by " + SignalName(WTERMSIG(status));
    if (WIFSTOPPED(status)) return "stopped by " + SignalName(WSTOPSIG(status));
    return "status " + std::to_string(status);
}

// Flattens the flags, control characters and speeds into one hexadecimal string, so two terminal
// states can be compared or printed as text.
std::string ModesText(const termios& modes) {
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

// --- SupervisedProgram ------------------------------------------------------------------------------------------

SupervisedProgram::SupervisedProgram(const ChildCommand& command, const ChildStreams& streams) {
    int events[2];
    if (command.arguments.empty() || ::pipe2(events, O_CLOEXEC) != 0) return;
    if (command.stampExec) {
        // The mapping has to be shared: after fork, a write to ordinary memory would stay in the
        // child's private copy. It starts zeroed, so execNs() gives 0 until the stamp is written.
        void* page = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) execStamp_ = static_cast<std::int64_t*>(page);
    }
    // Everything the children use is prepared before fork.
    std::vector<std::string> arguments = command.arguments;
    std::vector<std::string> environment = command.environment;
    // If the calling process has threads, another one may hold the allocator's lock at the moment
    // of fork, so the child's side must not allocate. The pointed-to strings are locals that stay
    // alive across the fork.
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    supervisor_ = ::fork();
    if (supervisor_ == 0) {
        ::close(events[0]);
        Supervise(argv.data(), envp.data(), streams, events[1], execStamp_);
    }
    ::close(events[1]);
    // With the parent's own write end closed, the supervisor's exit can show up as end of file.
    events_ = events[0];
    if (supervisor_ < 0) return;
    // Returns once the process id is known, which may be before exec has happened.
    WaitUntil([this] { return pid_ != 0 || ended(); }, kChildDeadline);
}

SupervisedProgram::~SupervisedProgram() {
    ReadEvents();  // an end already reported must not be missed: its process id may be reused
    if (pid_ > 0 && !ended()) {
        ::kill(pid_, SIGKILL);
        ::kill(pid_, SIGCONT);
        // The supervisor reaps the program and reports its end. This wait still drains collected
        // descriptors, so their sinks must be alive when the destructor runs.
        WaitUntil([this] { return ended(); }, kChildDeadline);
    }
    if (events_ >= 0) ::close(events_);
    if (supervisor_ > 0) ::waitpid(supervisor_, nullptr, 0);
    if (execStamp_ != nullptr) ::munmap(execStamp_, sizeof(std::int64_t));
}

std::int64_t SupervisedProgram::execNs() const { return execStamp_ != nullptr ? *execStamp_ : 0; }

// Keeps pointers to sink and total, which must outlive the collecting; closing fd stays with the
// caller. Non-blocking mode is needed because ReadCollected reads until nothing is left.
void SupervisedProgram::Collect(int fd, std::string& sink, std::size_t* total, std::size_t keep) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    collected_.push_back(Collected{fd, &sink, total, keep});
}

bool SupervisedProgram::collecting(int fd) const {
    return std::any_of(collected_.begin(), collected_.end(), [fd](const Collected& c) { return c.fd == fd; });
}

// Does not close fd. Call it before closing, or a reused number could have its bytes read into the
// old sink.
void SupervisedProgram::StopCollecting(int fd) {
    std::erase_if(collected_, [fd](const Collected& c) { return c.fd == fd; });
}

// The condition is tested before the first poll, so one that already holds succeeds even with no
// time left. The descriptor in also only wakes the poll; nothing is read from it here.
bool SupervisedProgram::WaitUntil(const std::function<bool()>& done, Clock::duration timeout, const pollfd* also) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        // Rounded up, so a remaining 0.4 ms polls for 1 ms instead of counting as a timeout.
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        std::vector<pollfd> fds;
        if (events_ >= 0) fds.push_back({events_, POLLIN, 0});
        for (const Collected& c : collected_) fds.push_back({c.fd, POLLIN, 0});
        if (also != nullptr) fds.push_back(*also);
        // With nothing left to poll, no new report or output can arrive, so waiting longer is
        // pointless.
        if (fds.empty()) return done();
        if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) return done();
        ReadEvents();
        ReadCollected();
    }
    return true;
}

bool SupervisedProgram::everStopped() const {
    return std::any_of(reports_.begin(), reports_.end(),
                       [](const ChildEvent& e) { return e.kind == ChildEvent::Stopped; });
}

std::size_t SupervisedProgram::count(ChildEvent::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(reports_.begin(), reports_.end(), [kind](const ChildEvent& e) { return e.kind == kind; }));
}

bool SupervisedProgram::WaitForAnother(ChildEvent::Kind kind, Clock::duration timeout) {
    // Counts only records already read: a change still sitting in the pipe at the time of the call
    // is taken as new. An end also stops the wait, hence the second comparison in the result.
    const std::size_t before = count(kind);
    return WaitUntil([&] { return count(kind) > before || ended(); }, timeout) && count(kind) > before;
}

void SupervisedProgram::ReadEvents() {
    if (events_ < 0) return;
    pollfd ready{events_, POLLIN, 0};
    // The pipe is in blocking mode, so this zero-timeout poll keeps the read from hanging when no
    // record is there.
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
    // A read may end in the middle of a record; the remainder stays in pending_ for the next call.
    // The memcpy avoids relying on the alignment of the string's bytes.
    while (pending_.size() >= sizeof(ChildEvent)) {
        ChildEvent event;
        std::memcpy(&event, pending_.data(), sizeof event);
        pending_.erase(0, sizeof event);
        if (event.kind == ChildEvent::Started) pid_ = event.pid;
        reports_.push_back(event);
    }
}

void SupervisedProgram::ReadCollected() {
    // The index moves on only when a descriptor has nothing to give for now. After an erase the
    // next entry has slid into the same place.
    for (std::size_t i = 0; i < collected_.size();) {
        Collected& c = collected_[i];
        char bytes[65536];
        const ssize_t count = ::read(c.fd, bytes, sizeof bytes);
        if (count > 0) {
            if (firstByteNs_ == 0) firstByteNs_ = NowNs();
            c.sink->append(bytes, static_cast<std::size_t>(count));
            if (c.total != nullptr) *c.total += static_cast<std::size_t>(count);
            // Keeps the tail: with keep at 10, a sink of 8 bytes that gains 5 loses its first 3.
            // The total still counts all 13.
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

// --- PtyProgram -------------------------------------------------------------------------------------------------

PtyProgram::PtyProgram(const ChildCommand& command, int rows, int columns, std::vector<int> ignoredSignals,
                       std::string_view typedAhead) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(slave_, &before_);
    // Written before the program exists, so the keys are already queued in the terminal when it
    // first reads. The modes in before_ were saved ahead of this.
    [[maybe_unused]] const ssize_t typed = ::write(master_, typedAhead.data(), typedAhead.size());
    ChildStreams streams;
    // The parent keeps its own slave descriptor open too, so the modes stay readable after the
    // program ends and the master does not report a hangup then.
    streams.input = streams.output = streams.error = slave_;
    streams.controllingTerminal = slave_;
    streams.ignoredSignals = std::move(ignoredSignals);
    program_.emplace(command, streams);
    program_->Collect(master_, output_);
}

PtyProgram::~PtyProgram() {
    // Must come first: ending the program still polls master_ and appends to output_.
    program_.reset();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

termios PtyProgram::modesNow() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
}

void PtyProgram::Type(std::string_view keys) {
    const pollfd writable{master_, POLLOUT, 0};
    while (!keys.empty()) {
        const ssize_t written = ::write(master_, keys.data(), keys.size());
        if (written > 0) {
            keys.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            // Collect made the master non-blocking, so a full input queue gives EAGAIN. Waiting
            // through WaitUntil keeps draining output meanwhile; otherwise a program blocked on
            // writing would never get round to reading these keys.
            const auto ready = [&] {
                pollfd probe = writable;
                return ::poll(&probe, 1, 0) == 1;
            };
            if (!program_->WaitUntil(ready, kChildDeadline, &writable)) return;
        } else if (!(written < 0 && errno == EINTR)) {
            return;
        }
    }
}

// The kernel sends SIGWINCH to the terminal's foreground group when the size really changes.
void PtyProgram::Resize(int rows, int columns) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::SuspendOutput(bool suspended) const { ::tcflow(slave_, suspended ? TCOOFF : TCOON); }

void PtyProgram::CloseMaster() {
    program_->StopCollecting(master_);
    ::close(master_);
    // Tells the destructor that there is nothing left to close.
    master_ = -1;
}

// --- Runs to the end ----------------------------------------------------------------------------------------------

StreamRun RunToEnd(const ChildCommand& command, int input, int output, int error, Clock::duration timeout,
                   bool nonBlockingOutput) {
    StreamRun run;
    int errorPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    if (error == kCollect && ::pipe2(errorPipe, O_CLOEXEC) != 0) return run;
    if (output == kCollect && ::pipe2(outputPipe, O_CLOEXEC) != 0) return run;
    // The non-blocking flag belongs to the open pipe end, so the program inherits it, and the
    // small capacity makes its writes hit EAGAIN early.
    if (output == kCollect && nonBlockingOutput) {
        ::fcntl(outputPipe[1], F_SETPIPE_SZ, 4096);
        ::fcntl(outputPipe[1], F_SETFL, ::fcntl(outputPipe[1], F_GETFL) | O_NONBLOCK);
    }
    ChildStreams streams;
    streams.input = input;
    streams.output = output == kCollect ? outputPipe[1] : output;
    streams.error = error == kCollect ? errorPipe[1] : error;
    const Clock::time_point start = Clock::now();
    SupervisedProgram program(command, streams);
    // The program has its copies now; the pipes end when it does.
    if (errorPipe[1] >= 0) {
        ::close(errorPipe[1]);
        program.Collect(errorPipe[0], run.errors);
    }
    if (outputPipe[1] >= 0) {
        ::close(outputPipe[1]);
        program.Collect(outputPipe[0], run.outputTail, &run.outputBytes, StreamRun::kKeptOutput);
    }
    run.ended = program.WaitForEnd(timeout);
    run.elapsed = Clock::now() - start;
    if (run.ended) {
        // The drain below has its own deadline because a descendant of the program may hold a pipe
        // open after the end. An unused pipe is -1, which is never collected, so it does not delay
        // anything.
        run.end = program.end();
        // What is still in the pipes, up to their ends.
        program.WaitUntil([&] { return !program.collecting(errorPipe[0]) && !program.collecting(outputPipe[0]); },
                          kChildDeadline);
    }
    for (int fd : {errorPipe[0], outputPipe[0]}) {
        if (fd < 0) continue;
        // After a timeout these are still registered, and the destructor of program will poll
        // again while it kills the child, so they are removed before being closed.
        program.StopCollecting(fd);
        ::close(fd);
    }
    return run;
}

const Tracer& FindTracer() {
    // The probe runs once, on the first call, and later calls return the stored result.
    static const Tracer tracer = [] {
        Tracer found;
        const std::optional<std::string> strace = FindInPath("strace");
        const std::optional<std::string> probe = FindInPath("true");
        if (!strace || !probe) {
            found.unavailable = strace ? "no `true` to try strace on" : "strace is not installed";
            return found;
        }
        // Finding strace is not enough, since a system may forbid ptrace; tracing a trivial
        // program shows whether it works here.
        const StreamRun run = RunToEnd(ChildCommand{{*strace, "-qq", "-o", "/dev/null", *probe}}, ChildStreams::kClosed,
                                       ChildStreams::kClosed, kCollect, kChildDeadline);
        if (!run.ended || !WIFEXITED(run.end.status) || WEXITSTATUS(run.end.status) != 0) {
            found.unavailable = "strace cannot trace here (" + EndingText(run) + "): " + run.errors;
            return found;
        }
        found.path = *strace;
        return found;
    }();
    return tracer;
}

ChildCommand Traced(const Tracer& tracer, std::vector<std::string> options, const std::string& program) {
    ChildCommand command;
    command.arguments = {tracer.path, "-qq"};
    command.arguments.insert(command.arguments.end(), options.begin(), options.end());
    command.arguments.push_back(program);
    // LeakSanitizer cannot work in a process that is being traced, so its check is turned off.
    command.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return command;
}

std::string EndingText(const StreamRun& run) {
    // Tested first, because run.end is filled in only when the program has ended.
    if (!run.ended) return "timeout";
    if (WIFEXITED(run.end.status)) return "exit " + std::to_string(WEXITSTATUS(run.end.status));
    if (WIFSIGNALED(run.end.status)) return "signal " + std::to_string(WTERMSIG(run.end.status));
    return StatusText(run.end.status);
}

}  // namespace chill::testing
