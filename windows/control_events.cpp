// Windows host: console control events, recorded on the system's handler thread.
#include "windows/control_events.h"

#include <atomic>

namespace chill::windows {
namespace {

// How long an end waits for the main thread to give the console back before the handler returns (and, for a
// close, the system ends the process anyway), and how often meanwhile it interrupts a read that blocks: the main
// thread may have been just about to begin one when the event came.
constexpr DWORD kGiveBackWaitMs = 4000;
constexpr DWORD kInterruptEveryMs = 20;

std::atomic<int> breaks{0};
std::atomic<bool> breaksAreKeys{true};
std::atomic<bool> interruptRequested{false};
std::atomic<bool> endRequested{false};
std::atomic<bool> installed{false};
std::atomic<bool> reading{false};  // the main thread is in a read that blocks, or just about to begin one
HANDLE wake = nullptr;             // set at every event
HANDLE endDone = nullptr;          // set when the console is given back
HANDLE mainThread = nullptr;

// Wakes the main thread and interrupts its read until it has given the console back (or the time is up). Only a
// read is interrupted, never another call: the main thread says when it reads.
void AwaitEnd() {
    SetEvent(wake);
    for (DWORD waited = 0; waited < kGiveBackWaitMs; waited += kInterruptEveryMs) {
        if (mainThread != nullptr && reading.load()) CancelSynchronousIo(mainThread);
        if (WaitForSingleObject(endDone, kInterruptEveryMs) == WAIT_OBJECT_0) return;
    }
}

BOOL WINAPI OnControlEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (breaksAreKeys.load()) {
                breaks.fetch_add(1);
                SetEvent(wake);
                return TRUE;
            }
            interruptRequested.store(true);
            AwaitEnd();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            endRequested.store(true);
            AwaitEnd();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void InstallControlHandler(bool keys) {
    breaksAreKeys.store(keys);
    if (installed.load()) return;
    if (wake == nullptr) wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (endDone == nullptr) endDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (mainThread == nullptr) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    installed.store(SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0);
}

// The console is given back before the handler is removed: a handler that waits for it returns at once, as it
// must, since the system removes no handler while one runs (the removal would wait for it, and it for the end).
void RemoveControlHandler() {
    if (endDone != nullptr) SetEvent(endDone);
    if (!installed.exchange(false)) return;
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
}

HANDLE ControlWake() { return wake; }

void BeginBlockingRead() { reading.store(true); }
void EndBlockingRead() { reading.store(false); }

bool TakeBreak() {
    int pending = breaks.load();
    while (pending > 0) {
        if (breaks.compare_exchange_weak(pending, pending - 1)) return true;
    }
    return false;
}

bool BreakPending() { return breaks.load() > 0; }

void DiscardBreaks() { breaks.store(0); }

bool InterruptRequested() { return interruptRequested.load(); }

bool EndRequested() { return endRequested.load(); }

}  // namespace chill::windows
