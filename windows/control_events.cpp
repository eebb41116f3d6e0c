// Windows host: console control events, recorded on the system's handler thread.
#include "windows/control_events.h"

#include <atomic>

namespace chill::windows {
namespace {

// How long a close waits for the main thread to put the console back before the system ends the process anyway.
constexpr DWORD kEndWaitMs = 4000;

std::atomic<int> breaks{0};
std::atomic<bool> endRequested{false};
std::atomic<bool> installed{false};
HANDLE wake = nullptr;     // set at every event
HANDLE endDone = nullptr;  // set when the console is put back
HANDLE mainThread = nullptr;

BOOL WINAPI OnControlEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            breaks.fetch_add(1);
            SetEvent(wake);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            endRequested.store(true);
            SetEvent(wake);
            if (mainThread != nullptr) CancelSynchronousIo(mainThread);  // a read of redirected input that blocks
            WaitForSingleObject(endDone, kEndWaitMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void InstallControlHandler() {
    if (installed.load()) return;
    if (wake == nullptr) wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (endDone == nullptr) endDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (mainThread == nullptr) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    installed.store(SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0);
}

void RemoveControlHandler() {
    if (!installed.exchange(false)) return;
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
}

HANDLE ControlWake() { return wake; }

bool TakeBreak() {
    int pending = breaks.load();
    while (pending > 0) {
        if (breaks.compare_exchange_weak(pending, pending - 1)) return true;
    }
    return false;
}

bool BreakPending() { return breaks.load() > 0; }

void DiscardBreaks() { breaks.store(0); }

bool EndRequested() { return endRequested.load(); }

void EndDone() {
    if (endDone != nullptr) SetEvent(endDone);
}

}  // namespace chill::windows
