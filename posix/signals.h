// POSIX host: signals. The handlers only record what arrived and wake the main loop through a self-pipe; the
// main loop acts on it. Every signal whose default action ends the process is either recorded as a termination
// (the program ends of it once the terminal is put back) or, for the crash signals, restores the terminal with
// async-signal-safe calls on an alternate stack and re-raises. SIGXFSZ and SIGPIPE are ignored, so that a write
// past a file-size limit or to a pipe without reader fails as the write error it is.
#pragma once

#include <termios.h>
#include <atomic>
#include <csignal>
#include <string_view>

namespace chill::posix {

struct SignalEvents {
    int termination = 0;   // a signal that ends the process (SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGALRM, ...)
    bool stop = false;     // SIGTSTP
    bool resumed = false;  // SIGCONT
    bool resized = false;  // SIGWINCH
    bool any() const { return termination != 0 || stop || resumed || resized; }
};

// Installs the handlers (termination signals that were ignored at start stay ignored) and ignores SIGPIPE and
// SIGXFSZ.
void InstallSignalHandlers(bool withTerminal);

// The read end of the self-pipe, readable once a signal has arrived; -1 before installation.
int SignalWakeFd();

// Whether a signal arrived since the last TakeSignalEvents: one load, inline, cheap enough for every key.
namespace detail {
inline std::atomic<int> signalArrived{0};  // set by every handler, cleared by TakeSignalEvents
}  // namespace detail
inline bool SignalsPending() { return detail::signalArrived.load(std::memory_order_relaxed) != 0; }

// The termination signal that arrived first, at any time (it stays set once taken); 0 while none has.
int TerminationSignal();
inline bool TerminationArrived() { return TerminationSignal() != 0; }

// How many signals have arrived so far (any of those the program handles): a call interrupted while this stayed
// the same was interrupted by nothing the program can act on.
unsigned SignalsReceived();

// A call retried after it failed: an interruption by a signal that arrived meanwhile is no failure (the signal is
// acted on), but a call that fails any other way (an interruption without a signal among them) kFailuresInARow
// times in a row is given up, so that a call that keeps failing ends the program instead of spinning.
class RetryLimit {
public:
    static constexpr int kFailuresInARow = 100;
    // Before each try.
    void Before() { before_ = SignalsReceived(); }
    // After a try that failed with error: whether it may be tried again.
    bool MayRetry(int error);
    // After a try that worked.
    void Succeeded() { failures_ = 0; }

private:
    unsigned before_ = 0;
    int failures_ = 0;
};

// Empties the self-pipe; called wherever a poll found it readable, so that a wake whose flag was already taken
// cannot keep poll returning at once.
void DrainSignalWake();

// Takes and clears what arrived since the last call.
SignalEvents TakeSignalEvents();

// What a crash handler puts back: the terminal modes of the keyboard, and the give-back bytes for the display.
void SetEmergencyRestore(int keyboardFd, const termios* saved, int displayFd, std::string_view giveBack);
void ClearEmergencyRestore();

// Stops the process with the default action of `signal`: SIGTSTP stops the process (a suspend), SIGTTOU its whole
// process group, as the kernel stops a background job that touches its terminal. Returns when it is continued,
// with whether it was stopped at all (the kernel discards the stop of an orphaned process group).
bool StopProcess(int signal);

// Dies of the signal with its default action (falls back to returning 128 + signal).
int DieOfSignal(int signal);

}  // namespace chill::posix
