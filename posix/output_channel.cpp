// POSIX host: buffered output on one descriptor, with short writes continued and failures reported once.
#include "posix/output_channel.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "posix/signals.h"

#include "errors/errors.h"

namespace chill::posix {
namespace {
constexpr std::size_t kFlushThreshold = std::size_t{64} * 1024;
// How long the end of the program waits for a terminal that takes no output.
constexpr int kEndWaitMs = 1000;
}  // namespace

OutputChannel::OutputChannel(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

void OutputChannel::Accept(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushThreshold) WriteBuffer();
}

// The bytes gathered by the sink join the buffer, without writing anything.
void OutputChannel::TakeGathered() {
    if (!failed_) buffer_.append(gathered());
    Forget();
}

std::string& OutputChannel::buffer() {
    TakeGathered();
    return buffer_;
}

bool OutputChannel::WriteAll(bool ending) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        if (ending && (terminal_ || TerminationArrived())) {
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, TerminationArrived() ? 0 : kEndWaitMs) <= 0) break;  // it takes no output
        }
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            // A termination signal ends a write that is stuck; the program then ends of it.
            if (!ending && TerminationArrived()) {
                buffer_.erase(0, done);
                throw ProgramEnd{ProgramEnd::Kind::Signal, TakeSignalEvents().termination};
            }
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by someone else: wait until it takes more.
            pollfd writable{fd_, POLLOUT, 0};
            ::poll(&writable, 1, ending ? kEndWaitMs : -1);
            if (ending && TerminationArrived()) break;
        } else {
            failure_ = std::string("write error: ") + (written == 0 ? "nothing written" : std::strerror(errno));
            failed_ = true;
            buffer_.clear();
            return false;
        }
    }
    buffer_.clear();
    return true;
}

void OutputChannel::Flush() {
    TakeGathered();
    WriteBuffer();
}

void OutputChannel::WriteBuffer() {
    if (failed_) {
        buffer_.clear();
    } else if (!buffer_.empty() && WriteAll(false)) {
        return;
    }
    if (failed_ && !reported_) {
        reported_ = true;
        throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, failure_};
    }
}

void OutputChannel::FlushQuietly() {
    TakeGathered();
    if (failed_) {
        buffer_.clear();
        return;
    }
    if (!buffer_.empty()) WriteAll(true);
}

}  // namespace chill::posix
