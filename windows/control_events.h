// Windows host: the console's control events. Ctrl-C and Ctrl-Break become break keys; closing the console,
// logging off and shutting down end the program with the console put back. The system calls the handler on a
// thread of its own: it only records the event and wakes the main thread, which acts on it.
#pragma once

#include <windows.h>

namespace chill::windows {

// Installs the handler (once) and remembers the main thread, so that a close can interrupt a read that blocks.
void InstallControlHandler();
// Removes the handler: from then on the console's events have their default effect again.
void RemoveControlHandler();

// An event object set whenever a control event arrives; the main thread waits on it beside its input.
HANDLE ControlWake();

// Takes one break that arrived (Ctrl-C or Ctrl-Break); false when none is pending.
bool TakeBreak();
bool BreakPending();
// Drops the breaks that arrived, with the rest of the keys typed ahead.
void DiscardBreaks();

// Whether the console is being closed (or the user logs off, or the system shuts down).
bool EndRequested();

// Called once the console is put back after an end was requested: the handler may let the system end the process.
void EndDone();

}  // namespace chill::windows
