// POSIX host: signals. The handlers only record what arrived and wake the main loop through a self-pipe; the
// main loop acts on it (Poll). Crash signals restore the terminal with async-signal-safe calls and re-raise.
#pragma once

#include <termios.h>
#include <csignal>
#include <string_view>

namespace chill::posix {

struct SignalEvents {
    int termination = 0;   // SIGTERM, SIGHUP, SIGINT or SIGQUIT from another process
    bool stop = false;     // SIGTSTP
    bool resumed = false;  // SIGCONT
    bool resized = false;  // SIGWINCH
    bool any() const { return termination != 0 || stop || resumed || resized; }
};

// Installs the handlers (termination signals that were ignored at start stay ignored) and ignores SIGPIPE.
void InstallSignalHandlers(bool withTerminal);

// The read end of the self-pipe, readable once a signal has arrived; -1 before installation.
int SignalWakeFd();

// Whether a signal arrived since the last TakeSignalEvents (no system call: cheap enough for every key).
bool SignalsPending();

// Whether a termination signal has arrived at any time (it stays set once taken).
bool TerminationArrived();

// Empties the self-pipe; called wherever a poll found it readable, so that a wake whose flag was already taken
// cannot keep poll returning at once.
void DrainSignalWake();

// Takes and clears what arrived since the last call.
SignalEvents TakeSignalEvents();

// What a crash handler puts back: the terminal modes of the keyboard, and the give-back bytes for the display.
void SetEmergencyRestore(int keyboardFd, const termios* saved, int displayFd, std::string_view giveBack);
void ClearEmergencyRestore();

// Stops the process with SIGTSTP's default action; returns when it is continued.
void StopProcess();

// Dies of the signal with its default action (falls back to returning 128 + signal).
int DieOfSignal(int signal);

}  // namespace chill::posix
