// POSIX host: signal handlers that record and wake, crash handlers that restore and re-raise.
#include "posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>

namespace chill::posix {
namespace {

// Set by the handlers, taken by the main loop with an atomic exchange, so that no signal is lost between reading
// a flag and clearing it. Lock-free atomics are safe in a signal handler.
std::atomic<int> pendingTermination{0};
std::atomic<int> firstTermination{0};
std::atomic<int> pendingStop{0};
std::atomic<int> pendingResume{0};
std::atomic<int> pendingResize{0};
std::atomic<unsigned> signalsReceived{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
int wakePipe[2] = {-1, -1};

// The signals whose default action ends the process and that another process (or a timer, a resource limit) sends:
// recorded, so that the program ends of them in its main loop. The real-time signals are added at installation.
// Those that POSIX does not name are taken where the system has them.
constexpr std::array kTerminationSignals{
    SIGTERM,   SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};
// The signals of a fault in the program itself (or sent as one): restored and re-raised in the handler.
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The stack the crash handlers run on, so that a stack overflow can still put the terminal back.
constexpr std::size_t kCrashStackSize = std::size_t{64} * 1024;
alignas(16) char crashStack[kCrashStackSize];

// For crash handlers.
volatile sig_atomic_t emergencyKeyboardFd = -1;
volatile sig_atomic_t emergencyDisplayFd = -1;
termios emergencyModes{};
// The give-back bytes, whole, whatever their length: a new copy is published before the one it replaces is freed,
// so that a crash handler (which runs on this same thread) sees either of them complete.
struct EmergencyBytes {
    std::unique_ptr<char[]> data;
    std::size_t length = 0;
};
std::atomic<EmergencyBytes*> emergencyBytes{nullptr};
static_assert(std::atomic<EmergencyBytes*>::is_always_lock_free);
// How long the crash handler waits for a terminal that takes no output, from the last progress on.
constexpr int kCrashWriteWaitMs = 500;

// Writes all of bytes to a non-blocking fd: a short write continued, a full terminal given a short time for each
// step, anything else the end of it. Async-signal-safe.
void WriteInCrash(int fd, const char* bytes, std::size_t length) {
    int interrupted = 0;
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            interrupted = 0;
            continue;
        }
        if (written < 0 && errno == EINTR && ++interrupted < 16) continue;
        if (!(written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) return;
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, kCrashWriteWaitMs) <= 0) return;
    }
}

void Wake() {
    signalsReceived.fetch_add(1);
    detail::signalArrived = 1;
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

void OnTermination(int signal) {
    pendingTermination = signal;
    int none = 0;
    firstTermination.compare_exchange_strong(none, signal);
    Wake();
}

void OnStop(int) {
    pendingStop = 1;
    Wake();
}

void OnResume(int) {
    pendingResume = 1;
    Wake();
}

void OnResize(int) {
    pendingResize = 1;
    Wake();
}

// Only async-signal-safe calls. The modes first; then the reset bytes, with a write that cannot block on a
// terminal that takes no output.
void OnCrash(int signal) {
    if (emergencyKeyboardFd >= 0) ::tcsetattr(emergencyKeyboardFd, TCSANOW, &emergencyModes);
    if (emergencyDisplayFd >= 0) {
        const int flags = ::fcntl(emergencyDisplayFd, F_GETFL);
        if (flags != -1) ::fcntl(emergencyDisplayFd, F_SETFL, flags | O_NONBLOCK);
        if (const EmergencyBytes* bytes = emergencyBytes.load(); bytes != nullptr) {
            WriteInCrash(emergencyDisplayFd, bytes->data.get(), bytes->length);
        }
        if (flags != -1) ::fcntl(emergencyDisplayFd, F_SETFL, flags);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Install(int signal, void (*handler)(int), bool keepIgnored) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    if (keepIgnored && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write blocked on a terminal returns EINTR, so the main loop sees the signal.
    action.sa_flags = handler == OnCrash ? static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK) : 0;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers(bool withTerminal) {
    // Both ends non-blocking from the start: a drain never waits, a handler's wake never blocks. Without the pipe,
    // waits end only by their time or on a signal's interruption.
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = -1;
        wakePipe[1] = -1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signal : kTerminationSignals) Install(signal, OnTermination, true);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, OnTermination, true);
#endif
    if (withTerminal) {
        Install(SIGTSTP, OnStop, true);
        Install(SIGCONT, OnResume, false);
        Install(SIGWINCH, OnResize, false);
        stack_t alternate{};
        alternate.ss_sp = crashStack;
        alternate.ss_size = sizeof crashStack;
        ::sigaltstack(&alternate, nullptr);
        for (int signal : kCrashSignals) Install(signal, OnCrash, false);
    }
}

int SignalWakeFd() { return wakePipe[0]; }

int TerminationSignal() { return firstTermination; }

unsigned SignalsReceived() { return signalsReceived.load(); }

bool RetryLimit::MayRetry(int error) {
    if (error == EINTR && SignalsReceived() != before_) return true;  // a signal really arrived: no failure
    return ++failures_ < kFailuresInARow;
}

void DrainSignalWake() {
    if (wakePipe[0] < 0) return;
    char drain[64];
    while (::read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

SignalEvents TakeSignalEvents() {
    // The pipe first: a signal that comes after this leaves its flag for the exchange below or the next call, and
    // its byte to wake the next poll.
    detail::signalArrived = 0;
    DrainSignalWake();
    SignalEvents events;
    events.termination = pendingTermination.exchange(0);
    events.stop = pendingStop.exchange(0) != 0;
    events.resumed = pendingResume.exchange(0) != 0;
    events.resized = pendingResize.exchange(0) != 0;
    return events;
}

void SetEmergencyRestore(int keyboardFd, const termios* saved, int displayFd, std::string_view giveBack) {
    if (saved != nullptr) emergencyModes = *saved;
    emergencyKeyboardFd = saved != nullptr ? keyboardFd : -1;
    auto bytes = std::make_unique<EmergencyBytes>();
    bytes->data = std::make_unique<char[]>(giveBack.size());
    std::copy_n(giveBack.data(), giveBack.size(), bytes->data.get());
    bytes->length = giveBack.size();
    delete emergencyBytes.exchange(bytes.release());
    emergencyDisplayFd = displayFd;
}

void ClearEmergencyRestore() {
    emergencyKeyboardFd = -1;
    emergencyDisplayFd = -1;
    delete emergencyBytes.exchange(nullptr);
}

bool StopProcess(int signal) {
    struct sigaction previous {};
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, &previous);
    sigset_t unblock;
    sigset_t mask;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, &mask);
    const int resumedBefore = pendingResume.exchange(0);
    // A signal sent to the process itself is delivered before kill returns: the stop happens here.
    if (signal == SIGTTOU) {
        ::kill(0, signal);
    } else {
        ::raise(signal);
    }
    const bool stopped = pendingResume != 0;
    if (resumedBefore != 0) {
        pendingResume = 1;
        detail::signalArrived = 1;
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(signal, &previous, nullptr);
    return stopped;
}

int DieOfSignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    return 128 + signal;
}

}  // namespace chill::posix
