// POSIX host: reading keys from the keyboard terminal and from redirected standard input.
#include "posix/key_sources.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "errors/errors.h"
#include "host/process_end.h"
#include "posix/signals.h"

namespace chill::posix {
namespace {

[[noreturn]] void TerminalWentAway() { EndOnHostFailure(std::string(kTerminalWentAway)); }

// The waits for keys, failing in a row: a poll that keeps failing ends the program instead of spinning.
RetryLimit pollRetries;

// Waits for fd or the signal pipe; returns whether fd is ready (readable, hung up or in error). A wait does not
// begin while a signal waits to be acted on (its wake may have been drained already); a wait that a signal
// interrupts goes back to the loop that acts on it, but a look without waiting is simply taken again. A poll that
// fails any other way is taken again by the loop that called it, as long as the retry limit allows.
bool PollInput(int fd, int timeoutMs) {
    if (timeoutMs != 0 && SignalsPending()) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    int ready;
    for (;;) {
        pollRetries.Before();
        ready = ::poll(fds, count, timeoutMs);
        if (ready >= 0) break;
        const int error = errno;
        if (!pollRetries.MayRetry(error)) EndOnHostFailure(ReadFailure(std::strerror(error)));
        if (error != EINTR || timeoutMs != 0) return false;
    }
    pollRetries.Succeeded();
    if (ready == 0) return false;
    if (count == 2 && fds[1].revents != 0) DrainSignalWake();
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

// --- The keyboard terminal -----------------------------------------------------------------------------------

TerminalKeys::TerminalKeys(int fd, Terminal& terminal, OutputChannel& standardOutput, TerminalKeyOptions options)
    : fd_(fd),
      terminal_(terminal),
      standardOutput_(standardOutput),
      decoder_(std::move(options.keys),
               [&terminal](const terminal::TerminalAnswers& answers) { terminal.TakeAnswers(answers); }),
      escapeTimeout_(options.escapeTimeout) {}

bool TerminalKeys::ReadAvailable() {
    if (!PollInput(fd_, 0)) return false;
    std::uint8_t bytes[4096];
    readRetries_.Before();
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
        readRetries_.Succeeded();
        for (ssize_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], decoded_);
        return true;
    }
    // Interrupted by a signal: back to the loop that acts on signals (a stop, a termination), not into read(); a
    // read that keeps failing so ends the program.
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (const int error = errno; !readRetries_.MayRetry(error)) EndOnHostFailure(ReadFailure(std::strerror(error)));
        return false;
    }
    TerminalWentAway();  // end of file or an error on a terminal: it has hung up
}

bool TerminalKeys::WaitForInput(int timeoutMs) { return PollInput(fd_, timeoutMs); }

bool TerminalKeys::KeyWaiting() {
    if (next_ < decoded_.size()) return true;
    ReadAvailable();
    return next_ < decoded_.size() || (decoder_.Pending() && !decoder_.AwaitsEnd());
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
            // The rest of an escape sequence gets a short time to arrive; a lone Esc is the Esc key. The rest of an
            // answer or a paste may take longer, and the screen is brought up to date meanwhile.
            std::chrono::milliseconds wait = escapeTimeout_;
            if (decoder_.AwaitsEnd()) {
                wait = std::max(wait, terminal::kAnswerTimeout);
                standardOutput_.Flush();
                terminal_.Present(shape);
            }
            if (WaitForInput(static_cast<int>(wait.count()))) {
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

RedirectedInput::RedirectedInput(int fd, Terminal& terminal, OutputChannel& standardOutput)
    : fd_(fd), terminal_(terminal), standardOutput_(standardOutput) {}

bool RedirectedInput::Ready() { return PollInput(fd_, 0); }

// A read that keeps being interrupted with no signal, or finding nothing where poll found input, is a failure.
ByteInput::Result RedirectedInput::Read(std::span<std::uint8_t> into) {
    retries_.Before();
    const ssize_t count = ::read(fd_, into.data(), into.size());
    const int error = errno;
    if (count >= 0) retries_.Succeeded();
    if (count > 0) return {Result::Kind::Bytes, static_cast<std::size_t>(count)};
    if (count == 0) return {Result::Kind::End};
    if ((error == EINTR || error == EAGAIN || error == EWOULDBLOCK) && retries_.MayRetry(error)) {
        return {Result::Kind::NotYet};
    }
    return {Result::Kind::Failed, 0, std::strerror(error)};
}

void RedirectedInput::ActOnEvents() { terminal_.HandleSignals(); }

void RedirectedInput::BeforeWait(CursorShape shape) {
    terminal_.HandleSignals();
    standardOutput_.Flush();
    terminal_.Present(shape);
}

bool RedirectedInput::Wait() {
    PollInput(fd_, -1);
    return false;  // look again: the wait may have ended for a signal
}

}  // namespace chill::posix
