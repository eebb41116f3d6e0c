// Host layer: buffered output on one descriptor, with short writes continued and failures reported once.
#include "platform/output_channel.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "runtime/errors.h"

namespace chill::platform {
namespace {
// This is a trigger, not a cap: 65,000 bytes held plus 1,000 new ones make 66,000, which passes
// 65,536 and flushes all of them.
constexpr std::size_t kFlushThreshold = std::size_t{64} * 1024;
}  // namespace

void OutputChannel::Write(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushThreshold) Flush();
}

// If write takes 60 of 100 bytes, the next call starts at offset 60 with 40 left. An interrupted
// call leaves done as it was.
bool OutputChannel::WriteAll() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // A result of 0 sets no errno, hence the fixed text; counting it as a failure keeps
            // the loop from spinning.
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
    if (failed_) {
        buffer_.clear();
    } else if (!buffer_.empty() && WriteAll()) {
        return;
    }
    if (failed_ && !reported_) {
        // Marked before the throw, so later flushes return quietly.
        reported_ = true;
        throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, failure_};
    }
}

// Does not throw ProgramEnd: a failure here stays unreported until the next Flush raises it.
void OutputChannel::FlushQuietly() {
    if (failed_) {
        buffer_.clear();
        return;
    }
    if (!buffer_.empty()) WriteAll();
}

}  // namespace chill::platform
