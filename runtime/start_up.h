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

// How the process ends: the exit status, or a signal to die of once the console is put back.
struct ProcessOutcome {
    int status = 0;
    int signal = 0;
    std::string failure;  // one line for standard error when the host failed (the terminal went away, ...)
};

// The process entry: runs the calculator until an end and returns how the process must end. Every end has put
// the console back when this returns.
ProcessOutcome StartUp(Host& host, TextScreen& screen);

// The report and exit-prompt steps, in the form of the run-time frame; exposed for tests.
class RunTimeFrame {
public:
    RunTimeFrame(Host& host, TextScreen& screen, bool inputIsConsole, bool outputIsConsole);

    // Writes bytes with plain output: to standard output, with each line end also moving the screen's cursor.
    void PlainOutput(std::string_view bytes);
    // The text of a code or key ("Unprintable error" when there is none).
    void WriteMessage(ErrorCode code);
    void ReportError(ErrorCode code, std::uint16_t offset);
    void WriteFatalError(ErrorCode code);
    void WaitForExitKey();

private:
    Host& host_;
    TextScreen& screen_;
    bool inputIsConsole_;
    bool outputIsConsole_;
};

}  // namespace chill
