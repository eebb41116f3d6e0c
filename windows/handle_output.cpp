// Windows host: buffered output on one handle, failures reported once.
#include "windows/handle_output.h"

#include "errors/errors.h"

namespace chill::windows {
namespace {
constexpr std::size_t kFlushThreshold = std::size_t{64} * 1024;
constexpr DWORD kLargestWrite = DWORD{1} << 30;

// The system's text for an error code, on one line.
std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "system error " + std::to_string(error) : message;
}
}  // namespace

void HandleOutput::Accept(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushThreshold) WriteBuffer();
}

void HandleOutput::TakeGathered() {
    if (!failed_) buffer_.append(gathered());
    Forget();
}

bool HandleOutput::WriteAll() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const std::size_t left = buffer_.size() - done;
        const DWORD wanted = left < kLargestWrite ? static_cast<DWORD>(left) : kLargestWrite;
        DWORD written = 0;
        const bool wrote = WriteFile(handle_, buffer_.data() + done, wanted, &written, nullptr) != 0;
        if (!wrote || written == 0) {
            failure_ = "write error: " + (wrote ? std::string("nothing written") : SystemMessage(GetLastError()));
            failed_ = true;
            buffer_.clear();
            return false;
        }
        done += written;
    }
    buffer_.clear();
    return true;
}

void HandleOutput::Flush() {
    TakeGathered();
    WriteBuffer();
}

void HandleOutput::WriteBuffer() {
    if (failed_) {
        buffer_.clear();
    } else if (!buffer_.empty() && WriteAll()) {
        return;
    }
    if (failed_ && !reported_) {
        reported_ = true;
        throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, failure_};
    }
}

void HandleOutput::FlushQuietly() {
    TakeGathered();
    if (failed_) {
        buffer_.clear();
        return;
    }
    if (!buffer_.empty()) WriteAll();
}

}  // namespace chill::windows
