// Windows host: the crash path, giving the console back from what was recorded in advance.
#include "windows/crash_handler.h"

#include <atomic>
#include <csignal>

namespace chill::windows {
namespace {

struct CursorRecord {
    HANDLE output = nullptr;
    CONSOLE_CURSOR_INFO cursor{};
};
struct SpotRecord {
    HANDLE output = nullptr;
    COORD spot{0, 0};
    bool scrolls = false;
};
struct ModeRecord {
    HANDLE input = nullptr;
    DWORD mode = 0;
};

// Each record is written while its flag is off, then published; the handler reads a record only when published.
CursorRecord cursorRecord;
ModeRecord modeRecord;
SpotRecord spotRecord;
std::atomic<bool> spotRecorded{false};
std::atomic<bool> cursorRecorded{false};
std::atomic<bool> modeRecorded{false};
std::atomic<bool> installed{false};

void GiveBackRecorded() {
    if (modeRecorded.exchange(false)) SetConsoleMode(modeRecord.input, modeRecord.mode);
    if (spotRecorded.exchange(false)) {
        SetConsoleCursorPosition(spotRecord.output, spotRecord.spot);
        DWORD written = 0;
        if (spotRecord.scrolls) WriteConsoleW(spotRecord.output, L"\n", 1, &written, nullptr);
    }
    if (cursorRecorded.exchange(false)) SetConsoleCursorInfo(cursorRecord.output, &cursorRecord.cursor);
}

// An abort (std::terminate, a failed check of the C run-time): the C run-time ends the process with status 3
// once this returns.
void OnAbort(int) { GiveBackRecorded(); }

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    GiveBackRecorded();
    const DWORD code = exception != nullptr && exception->ExceptionRecord != nullptr
                           ? exception->ExceptionRecord->ExceptionCode
                           : static_cast<DWORD>(EXCEPTION_NONCONTINUABLE_EXCEPTION);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashHandler() {
    if (installed.exchange(true)) return;
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
}

void RecordCursorFound(HANDLE output, const CONSOLE_CURSOR_INFO& cursor) {
    cursorRecorded.store(false);
    cursorRecord = CursorRecord{output, cursor};
    cursorRecorded.store(true);
}

void RecordInputModeFound(HANDLE input, DWORD mode) {
    modeRecorded.store(false);
    modeRecord = ModeRecord{input, mode};
    modeRecorded.store(true);
}

void RecordCrashSpot(HANDLE output, COORD spot, bool scrolls) {
    spotRecorded.store(false);
    spotRecord = SpotRecord{output, spot, scrolls};
    spotRecorded.store(true);
}

void ForgetCrashSpot() { spotRecorded.store(false); }

void ForgetCursorFound() { cursorRecorded.store(false); }
void ForgetInputModeFound() { modeRecorded.store(false); }

}  // namespace chill::windows
