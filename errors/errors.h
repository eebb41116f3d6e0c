// Run-time errors and the ends of the program: the leaf mechanism that every layer may use.
//
// An operation that meets a condition it cannot handle calls RaiseError, which never returns: it throws a
// RunTimeError. Line input catches it around the conversion of one entry item (the error interceptor); the one
// other place that catches it is the top of the program (runtime/frame.cpp), which reports it and ends.
// NormalEnd and EndOnBreak throw a ProgramEnd that only the top of the program catches, so that every end
// unwinds to one place that puts the terminal back.
#pragma once

#include <cstdint>
#include <string>

namespace chill {

using ErrorCode = std::uint16_t;

// Numbered run-time errors raised by this program.
inline constexpr ErrorCode kIllegalFunctionCall = 5;
inline constexpr ErrorCode kOverflow = 6;
inline constexpr ErrorCode kTypeMismatch = 13;
inline constexpr ErrorCode kInputPastEndOfFile = 62;

// The error code pending at a break end.
inline constexpr ErrorCode kBreakCode = 0x800D;

// The first code of the fatal system errors, and of the start-up failures that have their own short report.
inline constexpr ErrorCode kFirstFatalCode = 0x9A00;
inline constexpr ErrorCode kFirstStartUpFailure = 0x9800;

struct RunTimeError {
    ErrorCode code;
    std::uint16_t offset;  // the place: where the calculator's code called the failing operation
};

// Raises a run-time error; never returns.
[[noreturn]] void RaiseError(ErrorCode code);

// The place recorded with a raised error: the calculator sets it before each step of its pass, so a report
// names the step that called the failing operation.
// (Inline: the calculator sets it at every step of every pass.)
namespace detail {
inline std::uint16_t errorPlace = 0;
}  // namespace detail
inline void SetErrorPlace(std::uint16_t offset) { detail::errorPlace = offset; }

// How the program ends when no run-time error is being reported.
struct ProgramEnd {
    enum class Kind {
        Normal,       // the calculator's normal end
        Break,        // Ctrl-C or Ctrl-Break at line input
        Signal,       // a termination signal sent by another process: restore, then die of it
        HostFailure,  // the terminal went away or output could not be written: restore, report, fail
    };
    Kind kind;
    int signal = 0;
    std::string message = {};
};

[[noreturn]] void NormalEnd();
[[noreturn]] void EndOnBreak();

}  // namespace chill
