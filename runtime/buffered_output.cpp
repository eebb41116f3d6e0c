// A host's buffered standard output: one buffer, failures reported once.
#include "runtime/buffered_output.h"

#include <utility>

#include "errors/errors.h"

namespace chill {
namespace {
// Sink bytes collect in one buffer, handed to the host's WriteAll on a flush or once Accept brings
// it to the threshold. A failure recorded through Fail sticks: WriteBuffer throws it as a
// ProgramEnd once, and later bytes are discarded. FlushQuietly throws nothing itself.
constexpr std::size_t kFlushThreshold = std::size_t{64} * 1024;
}  // namespace

void BufferedOutput::Accept(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushThreshold) WriteBuffer();
}

// The bytes gathered by the sink join the buffer, without writing anything.
void BufferedOutput::TakeGathered() {
    if (!failed_) buffer_.append(gathered());
    Forget();
}

std::string& BufferedOutput::pending() {
    TakeGathered();
    return buffer_;
}

void BufferedOutput::Fail(std::string message) {
    failure_ = std::move(message);
    failed_ = true;
}

void BufferedOutput::Flush() {
    TakeGathered();
    WriteBuffer();
}

void BufferedOutput::WriteBuffer() {
    if (failed_) {
        buffer_.clear();
    } else if (!buffer_.empty() && WriteAll(buffer_, false)) {
        return;
    }
    // Tests the flag again because WriteAll may have set it through Fail just above. An empty
    // buffer with no failure also comes here and passes through.
    if (failed_ && !reported_) {
        reported_ = true;
        throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, failure_};
    }
}

void BufferedOutput::LastAttempt(std::string& bytes) {
    if (!lastAttemptMade_ && !bytes.empty()) {
        // Set before the write, so a second call only clears the bytes.
        lastAttemptMade_ = true;
        WriteOnce(bytes);
    }
    bytes.clear();
}

void BufferedOutput::FlushQuietly() {
    TakeGathered();
    if (failed_) {
        LastAttempt(buffer_);
        return;
    }
    if (!buffer_.empty()) WriteAll(buffer_, true);
}

}  // namespace chill
