// Fuzz target (the whole program, in-process): the input is a redirected standard input and standard output is
// redirected too; every run must end with status 0, put the console back once, and write no escape byte, since
// the Esc byte of the input erases the entry and is never written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calculator/calculator_loop.h"
#include "console/keys.h"
#include "runtime/frame.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/test_support.h"

namespace chill {
namespace {

// Bounds on the work per input: 600 carriage returns are 200 passes.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxEntries = 600;

// The bytes of a redirected standard input, with its byte rules; all of them are waiting from the start.
class RedirectedBytes : public KeySource {
public:
    explicit RedirectedBytes(std::string_view bytes) : bytes_(bytes) {}
    bool KeyWaiting() override { return next_ < bytes_.size(); }
    KeyCode ReadKey(CursorShape shape) override {
        FUZZ_CHECK(shape == CursorShape::Hidden);  // neither stream is the console: the cursor is never shown
        if (next_ == bytes_.size()) {
            ++readsAtEnd;
            return kKeyEndOfInput;
        }
        lastKey = KeyOfRedirectedByte(static_cast<std::uint8_t>(bytes_[next_++]));
        return lastKey;
    }
    void DiscardTypeAhead() override {}

    int readsAtEnd = 0;
    KeyCode lastKey = -1;

private:
    std::string_view bytes_;
    std::size_t next_ = 0;
};

}  // namespace
}  // namespace chill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chill;
    std::string_view input(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
    std::size_t entries = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r' && ++entries == kMaxEntries) {
            input = input.substr(0, i + 1);
            break;
        }
    }

    RedirectedBytes keys(input);
    chill::testing::TestHost host(keys, false, false);
    TextScreen screen;
    const ProcessOutcome outcome = RunInFrame({kModuleName, RunCalculator}, host, screen);
    const std::string& output = host.output.bytes();

    FUZZ_CHECK(outcome.status == 0 && outcome.signal == 0 && outcome.failure.empty());
    FUZZ_CHECK(host.takeOvers == 1 && host.putBacks == 1 && host.pauses == 0);
    FUZZ_CHECK(output.find('\x1B') == std::string::npos);
    FUZZ_CHECK(output.find("Wind-Chill Calculator") != std::string::npos);
    // The end of the input is read at most once, and then it is the error that ends the program; the break byte
    // ends it with the break notice.
    FUZZ_CHECK(keys.readsAtEnd <= 1);
    if (keys.readsAtEnd == 1) {
        const std::size_t report = output.rfind("\r\nInput past end of file in module ");
        FUZZ_CHECK(report != std::string::npos && output.size() - report < 80 && output.ends_with("\r\n"));
    } else if (keys.lastKey == kKeyBreak) {
        FUZZ_CHECK(output.ends_with("*Break*"));
    }
    FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= TextScreen::height);
    FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= TextScreen::pendingWrapColumn);
    FUZZ_CHECK(!screen.keyLabelsOn());
    return 0;
}
