// POSIX host: terminal modes, the display, and the signals that concern them.
#include "posix/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <csignal>
#include <utility>

#include "errors/errors.h"
#include "posix/signals.h"

namespace chill::posix {
namespace {

// tcsetattr from a process that is not in the foreground would stop it with SIGTTOU; block it meanwhile.
bool SetModes(int fd, const termios& modes) {
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &modes);
    } while (result != 0 && errno == EINTR);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return result == 0;
}

bool InForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

}  // namespace

Terminal::Terminal(int keyboardFd, OutputChannel* display, TextScreen& screen, terminal::Capabilities capabilities)
    : keyboardFd_(keyboardFd), display_(display), screen_(screen), renderer_(std::move(capabilities)) {
    if (keyboardFd_ >= 0) {
        termios modes{};
        if (::tcgetattr(keyboardFd_, &modes) == 0) saved_ = modes;
    }
}

Terminal::~Terminal() { PutBack(); }

void Terminal::ReadSize() {
    winsize size{};
    if (display_ != nullptr && ::ioctl(display_->fd(), TIOCGWINSZ, &size) == 0) {
        renderer_.SetSize(size.ws_row, size.ws_col);
    } else {
        renderer_.SetSize(0, 0);
    }
}

void Terminal::EnterRawMode() {
    if (raw_ || !saved_ || !InForeground(keyboardFd_)) return;
    termios raw = *saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = SetModes(keyboardFd_, raw);
}

void Terminal::LeaveRawMode() {
    if (!raw_) return;
    SetModes(keyboardFd_, *saved_);
    raw_ = false;
}

void Terminal::TakeOver() {
    takenOver_ = true;
    SetEmergencyRestore(keyboardFd_, saved_ ? &*saved_ : nullptr, display_ ? display_->fd() : -1,
                        renderer_.EmergencyGiveBack());
    Take();
}

void Terminal::PutBack(bool endedBySignal) {
    if (!takenOver_) return;
    takenOver_ = false;
    GiveBack(endedBySignal ? terminal::Renderer::EndPlace::FreshLine : terminal::Renderer::EndPlace::AtCursor);
    ClearEmergencyRestore();
}

// The one pair that changes the terminal's modes and gives them back: the keyboard's raw mode (its inverse is the
// saved modes) and the display's modes (their inverses are the renderer's record).
void Terminal::Take() {
    EnterRawMode();
    if (display_ != nullptr) {
        ReadSize();
        renderer_.Begin(display_->buffer());
    }
}

void Terminal::GiveBack(terminal::Renderer::EndPlace place) {
    if (display_ != nullptr) {
        renderer_.End(screen_, screen_.cursorRow(), screen_.cursorColumn(), display_->buffer(), place);
        display_->FlushQuietly();
    }
    LeaveRawMode();
}

void Terminal::Present(CursorShape shape) {
    if (display_ == nullptr) return;
    if (!raw_) EnterRawMode();  // back in the foreground after a stop
    renderer_.Present(screen_, shape, display_->buffer());
    display_->Flush();
}

void Terminal::Resume() {
    if (!takenOver_) return;
    Take();
}

void Terminal::HandleSignals() {
    if (!SignalsPending()) return;
    const SignalEvents events = TakeSignalEvents();
    if (events.termination != 0) throw ProgramEnd{ProgramEnd::Kind::Signal, events.termination};
    if (events.stop && takenOver_) {
        GiveBack();
        StopProcess();
        const SignalEvents meanwhile = TakeSignalEvents();  // the SIGCONT that woke us, and what came while stopped
        Resume();
        if (meanwhile.termination != 0) throw ProgramEnd{ProgramEnd::Kind::Signal, meanwhile.termination};
        return;
    }
    if (events.resumed) {
        // Continued after a stop we did not see (SIGSTOP): the shell may have reset the modes meanwhile.
        raw_ = false;
        Resume();
        return;
    }
    if (events.resized && display_ != nullptr) {
        ReadSize();
        renderer_.Invalidate();
    }
}

}  // namespace chill::posix
