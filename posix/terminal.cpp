// POSIX host: terminal modes, the display, and the signals that concern them.
#include "posix/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "errors/errors.h"
#include "host/process_end.h"
#include "posix/signals.h"
#include "terminal/terminal_answers.h"

namespace chill::posix {
namespace {

// tcsetattr (and, with TOSTOP, a write) from a process that is not in the foreground would stop it with SIGTTOU;
// blocked meanwhile, the kernel lets them through.
class TtouBlocked {
public:
    TtouBlocked() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &block, &previous_);
    }
    ~TtouBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    TtouBlocked(const TtouBlocked&) = delete;
    TtouBlocked& operator=(const TtouBlocked&) = delete;

private:
    sigset_t previous_;
};

// A termios call: an interruption retried (within the retry limit where no signal caused it), any other failure
// tried once more; 0, or the error of the last try.
template <typename Call>
int Retried(Call&& call) {
    RetryLimit interruptions;
    int tries = 0;
    for (;;) {
        interruptions.Before();
        if (call() == 0) return 0;
        const int error = errno;
        if (error == EINTR ? !interruptions.MayRetry(error) : ++tries == 2) return error;
    }
}

int SetModes(int fd, const termios& modes) {
    const TtouBlocked blocked;
    return Retried([&] { return ::tcsetattr(fd, TCSANOW, &modes); });
}

// Whether the program may use the terminal: its process group is the terminal's foreground job, or the terminal
// is not its controlling terminal (job control applies to that one only; any other it uses as it is).
bool OwnsTerminal(int fd) {
    if (fd < 0) return true;
    const pid_t foreground = ::tcgetpgrp(fd);
    if (foreground == -1) return true;  // ENOTTY: not the controlling terminal (any other failure: reads will tell)
    return foreground == ::getpgrp();
}

}  // namespace

Terminal::Terminal(int keyboardFd, OutputChannel* display, TextScreen& screen, terminal::Capabilities capabilities)
    : keyboardFd_(keyboardFd),
      display_(display),
      screen_(screen),
      askCursorShape_(!capabilities.cursorShapeQuestionShowsAsText),
      renderer_(std::move(capabilities)) {
    if (keyboardFd_ >= 0) {
        termios modes{};
        if (const int error = Retried([&] { return ::tcgetattr(keyboardFd_, &modes); }); error == 0) {
            saved_ = modes;
        } else {
            failure_ = ModesFailure("read", std::strerror(error));
        }
    }
}

Terminal::~Terminal() { GiveBack(); }

void Terminal::ReadSize() {
    winsize size{};
    if (display_ != nullptr && ::ioctl(display_->fd(), TIOCGWINSZ, &size) == 0) {
        renderer_.SetSize(size.ws_row, size.ws_col);
    } else {
        renderer_.SetSize(0, 0);
    }
}

int Terminal::controlFd() const {
    if (keyboardFd_ >= 0) return keyboardFd_;
    return display_ != nullptr ? display_->fd() : -1;
}

// A keyboard that cannot be made raw ends the program: cooked, no entry would ever end.
void Terminal::EnterRawMode(bool again) {
    if ((raw_ && !again) || !saved_) return;
    termios raw = *saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (const int error = SetModes(keyboardFd_, raw); error != 0) {
        // raw_ as it was: raw, the end restores. A terminal that has hung up (the SIGCONT of a hang-up, with
        // SIGHUP ignored, brings the program here) has gone away, whatever its modes.
        if (HungUp(keyboardFd_)) EndOnHostFailure(std::string(kTerminalWentAway));
        EndOnHostFailure(ModesFailure("set", std::strerror(error)));
    }
    raw_ = true;
}

// A restore that fails is kept for the end of the process to report, but on a terminal that has gone away.
void Terminal::LeaveRawMode() {
    if (!raw_) return;
    raw_ = false;
    const int error = SetModes(keyboardFd_, *saved_);
    restoreFailure_ =
        error != 0 && !HungUp(keyboardFd_) ? ModesFailure("restore", std::strerror(error)) : std::string();
}

// In the background the program stops itself (SIGTTOU for its process group, as the kernel would for a read)
// before it changes a mode, draws or reads, and stays stopped until a shell brings it to the foreground; `bg`
// only continues it in the background, where it stops again. What arrives meanwhile is taken here: a termination
// ends the program, and a resize or a stop is covered by the take-over that follows.
void Terminal::WaitForForeground() {
    for (;;) {
        const SignalEvents events = TakeSignalEvents();
        if (events.termination != 0) throw ProgramEnd{ProgramEnd::Kind::Signal, events.termination};
        if (OwnsTerminal(controlFd())) return;
        if (!StopProcess(SIGTTOU)) {
            // An orphaned process group cannot be stopped, and no shell can bring it back to the foreground.
            EndOnHostFailure(std::string(kTerminalOfAnotherJob));
        }
    }
}

// Only from the given-back state: a second take-over while the program holds the terminal changes nothing.
void Terminal::TakeOver() {
    if (takenOver_) return;
    if (!failure_.empty()) EndOnHostFailure(failure_);  // before anything changes or is drawn
    WaitForForeground();
    takenOver_ = true;
    ArmEmergencyRestore();
    ApplyModes();
    AskTerminal();
}

void Terminal::ArmEmergencyRestore() {
    SetEmergencyRestore(keyboardFd_, saved_ ? &*saved_ : nullptr, display_ ? display_->fd() : -1,
                        renderer_.EmergencyGiveBack());
}

void Terminal::AskTerminal() {
    if (asked_ || display_ == nullptr || !raw_) return;
    asked_ = true;
    display_->buffer() += terminal::TakeOverQuestions(askCursorShape_);
}

void Terminal::TakeAnswers(const terminal::TerminalAnswers& answers) {
    renderer_.TakeAnswers(answers);
    if (takenOver_) ArmEmergencyRestore();  // with the cursor shape answered
}

void Terminal::GiveBack(EndPlace place) {
    if (!takenOver_) return;
    takenOver_ = false;
    RestoreModes(place);
    ClearEmergencyRestore();
}

// The one pair that changes the terminal's modes and restores them: the keyboard's raw mode (its inverse is the
// saved modes) and the display's modes (their inverses are the renderer's record).
void Terminal::ApplyModes() {
    EnterRawMode();
    held_ = true;
    if (display_ != nullptr) {
        ReadSize();
        renderer_.Begin(display_->buffer());
    }
}

// After a stop that the program did not cause: its modes are set again, but what the take-over saved (the keyboard's
// modes, metaSendsEscape, the answered cursor shape) stays what the end gives back.
void Terminal::ReapplyModes() {
    EnterRawMode(true);  // the shell may have put its own modes back meanwhile
    if (display_ != nullptr) {
        ReadSize();
        renderer_.Resume(display_->buffer());
        ArmEmergencyRestore();
    }
}

void Terminal::RestoreModes(EndPlace place) {
    if (!held_) return;
    held_ = false;
    // Also from the background, where a stop the program did not cause may have left it with the terminal held.
    const TtouBlocked blocked;
    if (display_ != nullptr) {
        renderer_.End(screen_, screen_.cursorRow(), screen_.cursorColumn(), display_->buffer(), place);
        display_->FlushQuietly();
    }
    LeaveRawMode();
}

void Terminal::Present(CursorShape shape) {
    if (display_ == nullptr || !held_) return;
    renderer_.Present(screen_, shape, display_->buffer());
    display_->Flush();
}

void Terminal::Resume() {
    WaitForForeground();
    if (held_) {
        ReapplyModes();
    } else {
        ApplyModes();
    }
}

void Terminal::ActOnSignals() {
    const SignalEvents events = TakeSignalEvents();
    if (events.termination != 0) throw ProgramEnd{ProgramEnd::Kind::Signal, events.termination};
    if (!takenOver_) return;
    if (events.stop) {
        RestoreModes();
        StopProcess(SIGTSTP);
        Resume();
        return;
    }
    if (events.resumed) {
        // Continued after a stop we did not see (SIGSTOP, SIGTTIN, a debugger), or a SIGCONT without a stop: the
        // terminal is still the program's (nothing was given back), but the shell may have reset its modes and
        // drawn over it meanwhile, and the program may be in the background now, where it waits.
        Resume();
        return;
    }
    // The size is read once for however many resizes arrived; the renderer repaints only when it changed.
    if (events.resized && held_ && display_ != nullptr) ReadSize();
}

}  // namespace chill::posix
