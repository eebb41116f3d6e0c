// How every host ends its process once the run-time frame has returned (runtime/frame.h's ProcessOutcome), and
// the texts of its failures: one rule for the exit status, one form of the line on standard error.
#pragma once

#include <string>
#include <string_view>

#include "runtime/buffered_output.h"
#include "runtime/frame.h"

namespace chill {

// The failures a host meets, as the line on standard error names them.
inline constexpr std::string_view kTerminalWentAway = "the terminal went away";
inline constexpr std::string_view kConsoleWentAway = "the console went away";
inline constexpr std::string_view kTerminalOfAnotherJob = "the terminal belongs to another job";
std::string WriteFailure(std::string_view reason);  // "write error: <reason>"
std::string ReadFailure(std::string_view reason);   // "read error: <reason>"
// A termios call on the terminal that failed: "cannot <action> the terminal's modes: <reason>" (read, set, restore).
std::string ModesFailure(std::string_view action, std::string_view reason);
// Why a terminal cannot show the screen: it cannot move its cursor (TERM=dumb, a hard-copy terminal), or it moves it
// with sequences of its own and does not take the ANSI ones the program writes (TERM=vt52).
enum class ScreenRefusal : unsigned char { CannotMoveCursor, NoAnsiSequences };
// Such a terminal is refused before anything changes.
std::string CannotShowScreenFailure(std::string_view term, ScreenRefusal why);

// Raises the program end of a host failure; never returns.
[[noreturn]] void EndOnHostFailure(std::string failure);

// The exit status of an end requested from outside (an interrupt, the console closed, a logoff) on a host without
// signals to die of: the status with which such a system (Windows: STATUS_CONTROL_C_EXIT) ends a process itself on
// Ctrl-C or when its console is closed.
inline constexpr int kExitEndedFromOutside = static_cast<int>(0xC000013AU);

// How the process ends after a run: a failure of the host (or of standard output, found only at the last flush) is
// reported with a status that is never 0, and no signal; otherwise a signal, or the frame's status.
ProcessOutcome EndOf(ProcessOutcome outcome, const BufferedOutput& standardOutput);

// What standard error gets for the failures (one a line): "<program>: <failure>" and a line feed for each; nothing
// for none.
std::string FailureReport(const char* programName, std::string_view failures);

}  // namespace chill
