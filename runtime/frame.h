// The run-time frame: the NO87 notice, the program's run, the error report and the exit prompt, and the one place
// where every end arrives and the console is given back.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/program_io.h"
#include "errors/errors.h"
#include "runtime/host.h"

namespace chill {

// The segment that error reports give as the first half of the address: the program's code unit. The offset is
// the number of the program's step that called the failing operation.
inline constexpr std::uint16_t kCodeSegment = 0x0001;

// The exit statuses.
inline constexpr int kExitNormal = 0;        // the normal end, a reported run-time error, a break
inline constexpr int kExitHostFailure = 1;   // output could not be written, the terminal went away
inline constexpr int kExitFatalError = 255;  // a fatal system error

// The pause of the exit prompt before its key is read, so that a key typed on at the error is not taken as the
// answer. It lasts its full time whatever events arrive; they are acted on as they come.
inline constexpr std::chrono::milliseconds kExitPause{150};

// How the process ends: the exit status, or a signal to die of once the console is given back, and what failed.
struct ProcessOutcome {
    int status = kExitNormal;
    int signal = 0;
    std::string failure;  // for standard error when the host failed (the terminal went away, ...), one a line
};

// Runs the program from its start to its end and returns how the process must end. Every end has given the
// console back when this returns.
ProcessOutcome RunInFrame(const Program& program, Host& host, TextScreen& screen);

// The report and exit-prompt steps, in the form of the run-time frame; exposed for tests.
class RunTimeFrame {
public:
    RunTimeFrame(Host& host, ProgramIo& io, std::string_view moduleName);

    // Writes bytes with plain output, through the output router.
    void PlainOutput(std::string_view bytes);
    // The text of a code or key ("Unprintable error" when there is none).
    void WriteMessage(ErrorCode code);
    void ReportError(ErrorCode code, std::uint16_t offset);
    void WriteFatalError(ErrorCode code);
    void WaitForExitKey();

private:
    void ExitPause();

    Host& host_;
    ProgramIo& io_;
    std::string_view moduleName_;
};

}  // namespace chill
