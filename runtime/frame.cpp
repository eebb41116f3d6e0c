// The run-time frame: start-up, the run-time error report, the exit prompt and the termination sequence.
#include "runtime/frame.h"

#include <cstdio>
#include <new>

#include "console/screen_output.h"
#include "errors/message_table.h"

namespace chill {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNo87Entry = "NO87=";
constexpr ErrorCode kOutOfMemory = 7;

std::string Address(std::uint16_t segment, std::uint16_t offset) {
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
        return;
    }
}

}  // namespace

RunTimeFrame::RunTimeFrame(Host& host, ProgramIo& io, std::string_view moduleName)
    : host_(host), io_(io), moduleName_(moduleName) {}

void RunTimeFrame::PlainOutput(std::string_view bytes) { io_.output.WritePlain(bytes); }

void RunTimeFrame::WriteMessage(ErrorCode code) {
    auto text = FindMessage(MessageKeyOf(code));
    PlainOutput(text ? *text : *FindMessage(kUnprintableError));
}

void RunTimeFrame::ReportError(ErrorCode code, std::uint16_t offset) {
    PlainOutput(kLineEnd);
    WriteMessage(code);
    if (code >= kFirstStartUpFailure) return;
    if (code < kNoLineNumber) PlainOutput(*FindMessage(kInFragment));
    PlainOutput(*FindMessage(kModuleFragment));
    PlainOutput(moduleName_);
    PlainOutput(*FindMessage(kAtAddressFragment));
    PlainOutput(Address(kCodeSegment, offset));
    PlainOutput(kLineEnd);
}

void RunTimeFrame::WriteFatalError(ErrorCode code) {
    WriteMessage(kRunTimeErrorPrefix);
    WriteMessage(code);
}

void RunTimeFrame::WaitForExitKey() {
    if (!io_.inputIsConsole || !io_.outputIsConsole()) return;
    PlainOutput(kLineEnd);
    WriteMessage(kHitAnyKey);
    ExitPause();
    host_.Keys().DiscardTypeAhead();
    host_.Keys().ReadKey(CursorShape::Hidden);
    PlainOutput(kLineEnd);
}

void RunTimeFrame::ExitPause() {
    const auto end = std::chrono::steady_clock::now() + kExitPause;
    for (;;) {
        host_.Update();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        host_.WaitForEvent(left);
    }
}

namespace {

// The termination sequence's record of how the run ended.
struct Ending {
    ErrorCode pendingError = 0;  // the error (or break) that the exit prompt follows; 0 when none
    ProcessOutcome outcome;
    bool interrupted() const { return outcome.signal != 0 || !outcome.failure.empty(); }
};

ProcessOutcome OutcomeOf(const ProgramEnd& end) {
    ProcessOutcome outcome;
    outcome.status = end.kind == ProgramEnd::Kind::HostFailure ? kExitHostFailure : kExitNormal;
    outcome.signal = end.signal;
    outcome.failure = end.message;
    return outcome;
}

// Runs one step of an end. A signal or a host failure interrupts it, and becomes how the process ends.
template <typename Step>
void Guarded(Ending& ending, Step&& step) {
    try {
        step();
    } catch (const ProgramEnd& end) {
        ending.outcome = OutcomeOf(end);
    }
}

// The run from the NO87 notice to the first end; never returns normally.
[[noreturn]] void Run(const Program& program, Host& host, ProgramIo& io) {
    WriteNo87Notice(host);
    host.TakeOver(io.screen);
    try {
        program.run(io);
    } catch (const std::bad_alloc&) {
        RaiseError(kOutOfMemory);
    }
    NormalEnd();
}

void ReportRaised(RunTimeFrame& frame, const RunTimeError& raised, Ending& ending) {
    Guarded(ending, [&] {
        if (raised.code >= kFirstFatalCode) {
            frame.WriteFatalError(raised.code);
            ending.outcome.status = kExitFatalError;
        } else {
            ending.pendingError = raised.code;
            frame.ReportError(raised.code, raised.offset);
        }
    });
}

void ReportEnd(Host& host, RunTimeFrame& frame, const ProgramEnd& end, Ending& ending) {
    switch (end.kind) {
        case ProgramEnd::Kind::Normal:
            return;
        case ProgramEnd::Kind::Break:
            Guarded(ending, [&] {
                host.Keys().DiscardTypeAhead();
                ending.pendingError = kBreakCode;
                frame.WriteMessage(kBreakNotice);
            });
            return;
        case ProgramEnd::Kind::Signal:
        case ProgramEnd::Kind::HostFailure:
            ending.outcome = OutcomeOf(end);
            return;
    }
}

}  // namespace

ProcessOutcome RunInFrame(const Program& program, Host& host, TextScreen& screen) {
    SetErrorPlace(0);
    ScreenOutput output(screen);
    if (!host.StandardOutputIsConsole()) output.RedirectTo(&host.StandardOutput());
    ProgramIo io{screen, output, host.Keys(), host.StandardInputIsConsole()};
    RunTimeFrame frame(host, io, program.moduleName);

    Ending ending;
    try {
        Run(program, host, io);
    } catch (const RunTimeError& raised) {
        ReportRaised(frame, raised, ending);
    } catch (const ProgramEnd& end) {
        ReportEnd(host, frame, end, ending);
    }

    // The termination sequence: the exit prompt after a reported error or a break, then the console given back.
    if (!ending.interrupted() && ending.pendingError != 0 && ending.pendingError < kFirstStartUpFailure) {
        Guarded(ending, [&] { frame.WaitForExitKey(); });
    }
    screen.EndScreen();
    host.GiveBack(ending.outcome.signal != 0 ? EndPlace::FreshLine : EndPlace::AtCursor);
    return ending.outcome;
}

}  // namespace chill
