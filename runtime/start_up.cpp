// Start-up, the run-time error report, the exit prompt and the termination sequence.
#include "runtime/start_up.h"

#include <cstdio>
#include <new>

#include "calculator/calculator_loop.h"
#include "errors/message_table.h"

namespace chill {
namespace {

// Runs the calculator loop on the console and turns the run-time error or program end it throws
// into a ProcessOutcome. StartUp writes the NO87 notice, takes the console over and runs the loop;
// its handlers let RunTimeFrame print the error or break text. Control then falls into one tail,
// which waits for a key where a prompt is due and puts the console back. The frame's text all goes
// through PlainOutput, which chooses the screen or standard output by the console flag.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNo87Entry = "NO87=";
constexpr ErrorCode kOutOfMemory = 7;

std::string Address(std::uint16_t segment, std::uint16_t offset) {
    // Two 16-bit values take at most four hex digits each, so 4 + 1 + 4 and the terminating null
    // fill the ten bytes exactly: segment 1, offset 18 gives "0001:0012".
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

// The NO87 entry: its value without the blanks that lead it, written with its line end, if anything remains.
void WriteNo87Notice(Host& host) {
    for (std::string_view entry : host.Environment()) {
        if (!entry.starts_with(kNo87Entry)) continue;
        std::string_view value = entry.substr(kNo87Entry.size());
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (!value.empty()) {
            std::string notice(value);
            notice += kLineEnd;
            host.StandardOutput().Write(notice);
        }
        // Only the first NO87 entry counts, even when its value is blank and nothing was written.
        return;
    }
}

}  // namespace

RunTimeFrame::RunTimeFrame(Host& host, TextScreen& screen, bool inputIsConsole, bool outputIsConsole)
    : host_(host), screen_(screen), inputIsConsole_(inputIsConsole), outputIsConsole_(outputIsConsole) {}

void RunTimeFrame::PlainOutput(std::string_view bytes) {
    if (outputIsConsole_) {
        for (char c : bytes) screen_.PlainChar(static_cast<std::uint8_t>(c));
        return;
    }
    host_.StandardOutput().Write(bytes);
    // The bytes have gone to standard output, yet the screen is still told of each line feed;
    // other characters do not reach it.
    for (char c : bytes) {
        if (c == '\n') screen_.PlainLineEndCursor();
    }
}

void RunTimeFrame::WriteMessage(ErrorCode code) {
    auto text = FindMessage(MessageKeyOf(code));
    // The fallback is dereferenced unchecked, so the message table must hold kUnprintableError.
    PlainOutput(text ? *text : *FindMessage(kUnprintableError));
}

void RunTimeFrame::ReportError(ErrorCode code, std::uint16_t offset) {
    PlainOutput(kLineEnd);
    WriteMessage(code);
    if (code >= kFirstStartUpFailure) return;
    if (code < kNoLineNumber) PlainOutput(*FindMessage(kInFragment));
    PlainOutput(*FindMessage(kModuleFragment));
    PlainOutput(kModuleName);
    PlainOutput(*FindMessage(kAtAddressFragment));
    PlainOutput(Address(kCodeSegment, offset));
    PlainOutput(kLineEnd);
}

void RunTimeFrame::WriteFatalError(ErrorCode code) {
    WriteMessage(kRunTimeErrorPrefix);
    WriteMessage(code);
}

void RunTimeFrame::WaitForExitKey() {
    if (!inputIsConsole_ || !outputIsConsole_) return;
    PlainOutput(kLineEnd);
    WriteMessage(kHitAnyKey);
    host_.Pause(screen_);
    // Comes after the pause, so that keys typed before or during it cannot answer the prompt.
    host_.Keys().DiscardTypeAhead();
    host_.Keys().ReadKey(CursorShape::Hidden);
    PlainOutput(kLineEnd);
}

ProcessOutcome StartUp(Host& host, TextScreen& screen) {
    SetErrorPlace(0);
    CalculatorVariables variables;
    ErrorCode currentError = 0;
    const bool inputIsConsole = host.StandardInputIsConsole();
    const bool outputIsConsole = host.StandardOutputIsConsole();
    RunTimeFrame frame(host, screen, inputIsConsole, outputIsConsole);
    ProcessOutcome outcome;

    // A signal or a host failure interrupts whatever step of an end is running; the console is still put back.
    auto guarded = [&](auto&& step) {
        try {
            step();
        } catch (const ProgramEnd& end) {
            // Replaces a status set earlier: a signal that interrupts a step leaves status 0 and
            // its number in signal.
            outcome.status = end.kind == ProgramEnd::Kind::HostFailure ? 1 : 0;
            outcome.signal = end.signal;
            outcome.failure = end.message;
        }
    };
    auto interrupted = [&] { return outcome.signal != 0 || !outcome.failure.empty(); };

    try {
        WriteNo87Notice(host);
        host.TakeOverConsole(screen);
        if (!outputIsConsole) screen.RedirectOutput(&host.StandardOutput());
        Console console{screen, host.Keys(), inputIsConsole, outputIsConsole};
        try {
            CalculatorLoop(console, variables);
        } catch (const std::bad_alloc&) {
            // Raised inside the outer try, so that running out of memory is reported by the same
            // handler as the program's other run-time errors.
            RaiseError(kOutOfMemory);
        }
    } catch (const RunTimeError& raised) {
        guarded([&] {
            if (raised.code >= kFirstFatalCode) {
                frame.WriteFatalError(raised.code);
                // currentError stays 0 here, so a fatal error ends without the exit prompt.
                outcome.status = 255;
            } else {
                currentError = raised.code;
                frame.ReportError(raised.code, raised.offset);
            }
        });
    } catch (const ProgramEnd& end) {
        if (end.kind == ProgramEnd::Kind::Break) {
            guarded([&] {
                host.Keys().DiscardTypeAhead();
                currentError = kBreakCode;
                frame.WriteMessage(kBreakNotice);
            });
        } else if (end.kind != ProgramEnd::Kind::Normal) {
            // Rethrown inside guarded only to reuse its translation of a ProgramEnd into the
            // outcome.
            guarded([&] { throw end; });
        }
    }

    // The termination sequence.
    if (!interrupted() && currentError != 0 && currentError < kFirstStartUpFailure) {
        guarded([&] { frame.WaitForExitKey(); });
    }
    screen.EndScreen();
    host.PutBackConsole(screen);
    return outcome;
}

}  // namespace chill
