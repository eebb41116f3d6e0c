// Windows host: the crash path, giving the console back from what was recorded in advance.
#include "windows/crash_handler.h"

#include <atomic>

namespace chill::windows {
namespace {

struct CursorRecord {
    HANDLE output = nullptr;
    CONSOLE_CURSOR_INFO cursor{};
};
struct ModeRecord {
    HANDLE input = nullptr;
    DWORD mode = 0;
};

// Each record is written while its flag is off, then published; the handler reads a record only when published.
CursorRecord cursorRecord;
ModeRecord modeRecord;
std::atomic<bool> cursorRecorded{false};
std::atomic<bool> modeRecorded{false};
std::atomic<bool> installed{false};

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    if (modeRecorded.exchange(false)) SetConsoleMode(modeRecord.input, modeRecord.mode);
    if (cursorRecorded.exchange(false)) SetConsoleCursorInfo(cursorRecord.output, &cursorRecord.cursor);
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

void ForgetCursorFound() { cursorRecorded.store(false); }
void ForgetInputModeFound() { modeRecorded.store(false); }

}  // namespace chill::windows
