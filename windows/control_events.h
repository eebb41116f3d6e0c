// Windows host: the console's control events. While keys come from the console, Ctrl-C and Ctrl-Break are break
// keys; while they come from redirected input, Ctrl-C and Ctrl-Break interrupt the program, which ends with the
// console given back as the system's own Ctrl-C end would end it. Closing the console, logging off and shutting
// down end the program with the console given back. The system calls the handler on a thread of its own: it only
// records the event, wakes the main thread and interrupts a read that blocks; the main thread acts on it.
#pragma once

#include <windows.h>

namespace chill::windows {

// Installs the handler (once), whenever the console is used for keys or for the display, and remembers the main
// thread, so that an end can interrupt a read that blocks. `breaksAreKeys`: keys come from the console.
void InstallControlHandler(bool breaksAreKeys);
// Once the console is given back: removes the handler (and lets a handler that waits for the end return); from
// then on the console's events have their default effect again.
void RemoveControlHandler();

// An event object set whenever a control event arrives; the main thread waits on it beside its input.
HANDLE ControlWake();

// Around a read of redirected input that may block: the main thread says that it reads, then looks for an end
// requested (HandleControlEnd), then reads; an end requested meanwhile interrupts the read.
void BeginBlockingRead();
void EndBlockingRead();

// Takes one break that arrived (Ctrl-C or Ctrl-Break); false when none is pending.
bool TakeBreak();
bool BreakPending();
// Drops the breaks that arrived, with the rest of the keys typed ahead.
void DiscardBreaks();

// Whether Ctrl-C or Ctrl-Break interrupted the program (keys coming from redirected input).
bool InterruptRequested();
// Whether the console is being closed (or the user logs off, or the system shuts down).
bool EndRequested();

}  // namespace chill::windows
