// POSIX host: buffered output on one descriptor, with short writes continued and failures reported once.
#include "posix/output_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "posix/signals.h"

#include "errors/errors.h"
#include "host/process_end.h"

namespace chill::posix {
namespace {
// How long the end of the program waits for a terminal that takes no output.
constexpr int kEndWaitMs = 1000;
}  // namespace

OutputChannel::OutputChannel(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

// Every turn of the loop looks for a termination signal first: a signal that arrives while a write is stuck makes
// the write return short (or EINTR, or wakes the wait for a non-blocking descriptor), and the program ends of it
// instead of writing on. At the end, after a termination, nothing waits: the rest goes only as far as the
// descriptor takes it without blocking.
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
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, termination != 0 ? 0 : kEndWaitMs) <= 0) break;  // it takes no output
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
            if (::poll(fds, count, ending ? kEndWaitMs : -1) > 0 && count == 2 && fds[1].revents != 0) {
                DrainSignalWake();  // the flags stay for the loop above and for the main loop
            }
        } else {
            Fail(WriteFailure(written == 0 ? "nothing written" : std::strerror(errno)));
            failed = true;
            break;
        }
    }
    if (restoreFlags != -1) ::fcntl(fd_, F_SETFL, restoreFlags);
    bytes.clear();
    return !failed;
}

}  // namespace chill::posix
