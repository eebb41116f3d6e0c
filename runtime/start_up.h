// Start-up and every end of the program: the console flags, the NO87 entry, the calculator loop, the error report
// and the exit prompt, and the one place where every end arrives and the console is put back.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "errors/errors.h"
#include "runtime/host.h"

namespace chill {

// The segment that error reports give as the first half of the address: the calculator's code unit. The offset
// is the number of the pass step that called the failing operation.
inline constexpr std::uint16_t kCodeSegment = 0x0001;

// The exit statuses.
inline constexpr int kExitNormal = 0;        // the normal end, a reported run-time error, a break
inline constexpr int kExitHostFailure = 1;   // output could not be written, the terminal went away
inline constexpr int kExitFatalError = 255;  // a fatal system error

// How the process ends: the exit status, or a signal to die of once the console is put back.
struct ProcessOutcome {
    int status = kExitNormal;
    int signal = 0;
    std::string failure;  // one line for standard error when the host failed (the terminal went away, ...)
};

// The process entry: runs the calculator until an end and returns how the process must end. Every end has put
// the console back when this returns.
ProcessOutcome StartUp(Host& host, TextScreen& screen);

// The report and exit-prompt steps, in the form of the run-time frame; exposed for tests.
class RunTimeFrame {
public:
    RunTimeFrame(Host& host, Console& console);

    // Writes bytes with plain output, through the console's output router.
    void PlainOutput(std::string_view bytes);
    // The text of a code or key ("Unprintable error" when there is none).
    void WriteMessage(ErrorCode code);
    void ReportError(ErrorCode code, std::uint16_t offset);
    void WriteFatalError(ErrorCode code);
    void WaitForExitKey();

private:
    Host& host_;
    Console& console_;
};

}  // namespace chill
