// Windows host: standard output's buffer written to its handle.
#include "windows/handle_output.h"

#include "host/process_end.h"

namespace chill::windows {
namespace {
// Passes buffered bytes to WriteFile in pieces of at most 1 GiB, because a size_t length may not
// fit its DWORD count, and words a failure from the system's error text.
constexpr DWORD kLargestWrite = DWORD{1} << 30;

}  // namespace

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    // FormatMessageA returns 0 when it has no text or the text outgrows the buffer, so error 9999
    // without a text gives "system error 9999".
    return message.empty() ? "system error " + std::to_string(error) : message;
}

bool HandleOutput::WriteAll(std::string& bytes, bool) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD wanted = left < kLargestWrite ? static_cast<DWORD>(left) : kLargestWrite;
        DWORD written = 0;
        const bool wrote = WriteFile(handle_, bytes.data() + done, wanted, &written, nullptr) != 0;
        // Success with no byte written also counts as failure, since done would not advance and
        // the loop could spin forever.
        if (!wrote || written == 0) {
            Fail(WriteFailure(wrote ? std::string("nothing written") : SystemMessage(GetLastError())));
            // What was not written is dropped, so a later call does not send it again.
            bytes.clear();
            return false;
        }
        done += written;
    }
    bytes.clear();
    return true;
}

}  // namespace chill::windows
