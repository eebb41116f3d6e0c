// How every host ends its process once the run-time frame has returned, and the texts of its failures: one rule
// for the exit status, one form of the line on standard error.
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

// How the process ends: the line for standard error (empty when none), then the exit status, or a signal to die
// of (which a host without signals carries out as its own status for an end requested from outside).
struct ProcessEnd {
    std::string report;
    int status = kExitNormal;
    int signal = 0;
};

// The exit status of an end requested from outside (an interrupt, the console closed, a logoff) on a host without
// signals to die of: the status with which such a system (Windows: STATUS_CONTROL_C_EXIT) ends a process itself on
// Ctrl-C or when its console is closed.
inline constexpr int kExitEndedFromOutside = static_cast<int>(0xC000013AU);

// The end of a run: a failure of the host (or of standard output, found only at the last flush) is reported with
// a status that is never 0; otherwise a signal, or the frame's status.
ProcessEnd EndOf(const ProcessOutcome& outcome, const BufferedOutput& standardOutput, const char* programName);

// The line on standard error for a failure: "<program>: <failure>" and a line feed.
std::string FailureReport(const char* programName, std::string_view failure);

}  // namespace chill
