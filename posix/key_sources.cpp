// POSIX host: reading keys from the keyboard terminal and from redirected standard input.
#include "posix/key_sources.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include "errors/errors.h"
#include "posix/signals.h"

namespace chill::posix {
namespace {

[[noreturn]] void TerminalWentAway() { throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, "the terminal went away"}; }

// Waits for fd or the signal pipe; returns whether fd is ready (readable, hung up or in error). A wait does not
// begin while a signal waits to be acted on (its wake may have been drained already).
bool PollInput(int fd, int timeoutMs) {
    if (timeoutMs != 0 && SignalsPending()) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready <= 0) return false;
    if (count == 2 && fds[1].revents != 0) DrainSignalWake();
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

// --- The keyboard terminal -----------------------------------------------------------------------------------

TerminalKeys::TerminalKeys(int fd, Terminal& terminal, OutputChannel& standardOutput)
    : fd_(fd), terminal_(terminal), standardOutput_(standardOutput) {}

bool TerminalKeys::ReadAvailable() {
    if (!PollInput(fd_, 0)) return false;
    std::uint8_t bytes[4096];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
        for (ssize_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], decoded_);
        return true;
    }
    // Interrupted by a signal: back to the loop that acts on signals (a stop, a termination), not into read().
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    TerminalWentAway();  // end of file or an error on a terminal: it has hung up
}

bool TerminalKeys::WaitForInput(int timeoutMs) { return PollInput(fd_, timeoutMs); }

bool TerminalKeys::KeyWaiting() {
    if (next_ < decoded_.size()) return true;
    ReadAvailable();
    return next_ < decoded_.size() || decoder_.Pending();
}

KeyCode TerminalKeys::ReadKey(CursorShape shape) {
    for (;;) {
        terminal_.HandleSignals();
        if (next_ < decoded_.size()) {
            const KeyCode key = decoded_[next_++];
            if (next_ == decoded_.size()) {
                decoded_.clear();
                next_ = 0;
            }
            return key;
        }
        if (ReadAvailable()) continue;
        if (decoder_.Pending()) {
            // The rest of an escape sequence gets a short time to arrive; a lone Esc is the Esc key.
            if (WaitForInput(static_cast<int>(terminal::kEscapeTimeout.count()))) {
                if (!ReadAvailable() && SignalsPending()) continue;
            } else if (!SignalsPending()) {
                decoder_.Expire(decoded_);
            }
            continue;
        }
        standardOutput_.Flush();
        terminal_.Present(shape);
        WaitForInput(-1);
    }
}

void TerminalKeys::DiscardTypeAhead() {
    ::tcflush(fd_, TCIFLUSH);
    while (ReadAvailable()) {
    }
    decoded_.clear();
    next_ = 0;
    decoder_.Reset();
}

// --- Redirected standard input --------------------------------------------------------------------------------

StreamKeys::StreamKeys(int fd, Terminal& terminal, OutputChannel& standardOutput)
    : fd_(fd), terminal_(terminal), standardOutput_(standardOutput) {}

KeyCode StreamKeys::KeyOfByte(std::uint8_t byte) { return KeyOfRedirectedByte(byte); }

bool StreamKeys::Fill(bool wait, CursorShape shape) {
    while (!ended_ && position_ == length_) {
        if (!PollInput(fd_, 0)) {
            if (!wait) return false;
            terminal_.HandleSignals();
            standardOutput_.Flush();
            terminal_.Present(shape);
            PollInput(fd_, -1);
            continue;
        }
        const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
        if (count > 0) {
            position_ = 0;
            length_ = static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            terminal_.HandleSignals();
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait) return false;
            PollInput(fd_, -1);
        } else {
            ended_ = true;  // the end of the input, or an input that cannot be read any further
        }
    }
    return position_ < length_;
}

bool StreamKeys::KeyWaiting() { return position_ < length_ || Fill(false); }

KeyCode StreamKeys::ReadKey(CursorShape shape) {
    terminal_.HandleSignals();
    if (position_ == length_ && !Fill(true, shape)) return kKeyEndOfInput;
    return KeyOfByte(buffer_[position_++]);
}

}  // namespace chill::posix
