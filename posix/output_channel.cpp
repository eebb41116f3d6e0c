// POSIX host: buffered output on one descriptor, with short writes continued and failures reported once.
#include "posix/output_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "posix/signals.h"

#include "errors/errors.h"
#include "host/process_end.h"

namespace chill::posix {
namespace {
// How long the end of the program waits for a terminal that takes no output, from the last progress on.
constexpr int kEndWaitMs = 1000;
// How many interrupted writes in a row the last attempt after a failure retries before it gives up.
constexpr int kLastAttemptRetries = 16;

// Waits until fd takes output, for at most timeoutMs (-1: no limit): a wait that a signal interrupts goes on for
// the rest of its time, unless a termination arrived (then the end waits no more). Whether fd takes output (or
// reports an error, which the write will tell).
bool WaitWritable(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = timeoutMs;
        if (timeoutMs > 0) {
            left = static_cast<int>(
                std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        }
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, left);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
        if (TerminationArrived()) timeoutMs = 0;
    }
}

}  // namespace

OutputChannel::OutputChannel(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

// Every turn of the loop looks for a termination signal first: a signal that arrives while a write is stuck makes
// the write return short (or EINTR, or wakes the wait for a non-blocking descriptor), and the program ends of it
// instead of writing on. At the end, after a termination, nothing waits: the rest goes only as far as the
// descriptor takes it without blocking. An interrupted wait or write is retried; only a real failure, a terminal
// that takes nothing for kEndWaitMs at the end, or a termination stops the loop.
bool OutputChannel::WriteAll(std::string& bytes, bool ending) {
    std::size_t done = 0;
    bool failed = false;
    int restoreFlags = -1;  // the descriptor's flags, while it is made non-blocking for the end
    while (done < bytes.size()) {
        const int termination = TerminationSignal();
        if (termination != 0 && !ending) {
            bytes.erase(0, done);
            throw ProgramEnd{ProgramEnd::Kind::Signal, termination};
        }
        if (ending && termination != 0 && restoreFlags == -1) {
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags != -1 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0) {
                restoreFlags = flags;
            }
        }
        if (ending && (terminal_ || termination != 0)) {
            if (!WaitWritable(fd_, termination != 0 ? 0 : kEndWaitMs)) break;  // it takes no output
        }
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (ending && termination != 0) break;
            // A descriptor left non-blocking by someone else: wait until it takes more, or a signal arrives.
            pollfd fds[2] = {{fd_, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
            const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
            const int ready = ::poll(fds, count, ending ? kEndWaitMs : -1);
            if (ready > 0 && count == 2 && fds[1].revents != 0) {
                DrainSignalWake();  // the flags stay for the loop above and for the main loop
            } else if (ready == 0 && ending) {
                break;  // it takes no output
            }
        } else {
            Fail(WriteFailure(written == 0 ? "nothing written" : std::strerror(errno)));
            failed = true;
            bytes.erase(0, done);
            if (ending) LastAttempt(bytes);  // the failed write was the give-back's own
            break;
        }
    }
    if (restoreFlags != -1) ::fcntl(fd_, F_SETFL, restoreFlags);
    bytes.clear();
    return !failed;
}

// One pass without blocking: short writes continued while the descriptor takes more, a few interruptions retried,
// anything else the end of it.
void OutputChannel::WriteOnce(std::string& bytes) {
    const int flags = ::fcntl(fd_, F_GETFL);
    const bool madeNonBlocking =
        flags != -1 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
    std::size_t done = 0;
    int interrupted = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (!(written < 0 && errno == EINTR && ++interrupted <= kLastAttemptRetries)) {
            break;
        }
    }
    if (madeNonBlocking) ::fcntl(fd_, F_SETFL, flags);
    bytes.clear();
}

}  // namespace chill::posix
