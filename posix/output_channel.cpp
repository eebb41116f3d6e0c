// POSIX host: buffered output on one descriptor, with short writes continued and failures reported once.
#include "posix/output_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "posix/signals.h"

#include "errors/errors.h"
#include "host/process_end.h"

namespace chill::posix {
namespace {
// How long the end of the program waits for a terminal that takes no output, from the last progress on.
constexpr int kEndWaitMs = 1000;
// How many interrupted writes in a row the last attempt after a failure retries before it gives up.
constexpr int kLastAttemptRetries = 16;
// What the end says of a descriptor that took no output for kEndWaitMs.
constexpr std::string_view kTerminalTookNothing = "the terminal took no output for a second";
constexpr std::string_view kOutputTookNothing = "the output took nothing for a second";
// A write that wrote nothing and said no error.
constexpr int kNothingWritten = -1;

bool IsFull(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until fd takes output, for at most timeoutMs: a wait that a signal interrupts goes on for the rest of its
// time, unless a termination arrived (then the end waits no more). Whether fd takes output; false after the time,
// and after a wait that failed (the write that follows tells what it can).
bool WaitWritable(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, TerminationArrived() ? 0 : left);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR || left == 0) return false;
    }
}

// Makes fd non-blocking for as long as it lives, when it was not.
class NonBlocking {
public:
    explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
        made_ = flags_ != -1 && (flags_ & O_NONBLOCK) == 0 && ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
    }
    ~NonBlocking() {
        if (made_) ::fcntl(fd_, F_SETFL, flags_);
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

private:
    int fd_;
    int flags_;
    bool made_ = false;
};

// Writes bytes from `done` on as far as fd takes them without blocking (fd is non-blocking already): short writes
// continued, a few interruptions retried. 0 when all was written, or the error that stopped it.
int WriteWithoutWaiting(int fd, std::string_view bytes, std::size_t& done) {
    int interrupted = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (!(written < 0 && errno == EINTR && ++interrupted <= kLastAttemptRetries)) {
            return written == 0 ? kNothingWritten : errno;
        }
    }
    return 0;
}

}  // namespace

bool HungUp(int fd) {
    pollfd look{fd, 0, 0};
    return ::poll(&look, 1, 0) == 1 && (look.revents & POLLHUP) != 0;
}

OutputChannel::OutputChannel(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

// Every turn of the loop looks for a termination signal first: a signal that arrives while a write is stuck makes
// the write return short (or EINTR, or wakes the wait for a non-blocking descriptor), and the program ends of it
// instead of writing on. An interrupted wait or write is retried, a bounded number of times where no signal caused
// it; only a real failure, a call that keeps failing, or a termination stops the loop.
bool OutputChannel::WriteAll(std::string& bytes, bool ending) {
    if (ending) return WriteAtTheEnd(bytes);
    std::size_t done = 0;
    RetryLimit retries;
    int error = 0;
    while (done < bytes.size()) {
        if (const int termination = TerminationSignal(); termination != 0) {
            bytes.erase(0, done);
            throw ProgramEnd{ProgramEnd::Kind::Signal, termination};
        }
        retries.Before();
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            retries.Succeeded();
            continue;
        }
        error = written == 0 ? kNothingWritten : errno;
        if (error == EINTR && retries.MayRetry(error)) continue;
        if (!IsFull(error)) break;
        // A descriptor left non-blocking by someone else: wait until it takes more, or a signal arrives.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        retries.Before();
        const int ready = ::poll(fds, count, -1);
        if (ready > 0 && count == 2 && fds[1].revents != 0) DrainSignalWake();  // the flags stay for the loop
        if (ready < 0 && !retries.MayRetry(errno)) {
            error = errno;
            break;
        }
    }
    const bool written = done == bytes.size();
    if (!written) Fail(Failure(error));
    bytes.clear();
    return written;
}

// The end's writes: on a terminal (and after a termination, on any descriptor) they never block. Each waits until
// the descriptor takes output, kEndWaitMs at most (no time at all after a termination); after a wait in vain (or one
// that failed) the rest has one attempt, and what even that could not write is a failure, but after a termination,
// whose end may lose the reset bytes. A real failure leaves the rest its last attempt.
bool OutputChannel::WriteAtTheEnd(std::string& bytes) {
    std::optional<NonBlocking> nonBlocking;
    if (terminal_ || TerminationArrived()) nonBlocking.emplace(fd_);
    std::size_t done = 0;
    RetryLimit retries;
    bool full = false;  // the last write found the descriptor full
    int error = 0;
    while (done < bytes.size()) {
        if (!nonBlocking && TerminationArrived()) nonBlocking.emplace(fd_);
        if ((nonBlocking || full) && !WaitWritable(fd_, kEndWaitMs)) {
            error = WriteWithoutWaiting(fd_, bytes, done);
            break;
        }
        retries.Before();
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            retries.Succeeded();
            full = false;
            continue;
        }
        error = written == 0 ? kNothingWritten : errno;
        full = IsFull(error);
        if (!full && !(error == EINTR && retries.MayRetry(error))) break;
    }
    nonBlocking.reset();
    bool delivered = done == bytes.size();
    if (!delivered && IsFull(error) && TerminationArrived()) {
        delivered = true;  // nothing waits after a termination
    } else if (!delivered) {
        Fail(IsFull(error) ? WriteFailure(terminal_ ? kTerminalTookNothing : kOutputTookNothing) : Failure(error));
        bytes.erase(0, done);
        if (!IsFull(error)) LastAttempt(bytes);  // the failed write was the give-back's own
    }
    bytes.clear();
    return delivered;
}

std::string OutputChannel::Failure(int error) const {
    if (terminal_ && HungUp(fd_)) return std::string(kTerminalWentAway);
    return WriteFailure(error == kNothingWritten ? "nothing written" : std::strerror(error));
}

void OutputChannel::WriteOnce(std::string& bytes) {
    const NonBlocking nonBlocking(fd_);
    std::size_t done = 0;
    WriteWithoutWaiting(fd_, bytes, done);
    bytes.clear();
}

}  // namespace chill::posix
