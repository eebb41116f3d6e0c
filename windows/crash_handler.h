// Windows host: the crash path. An exception that nothing handles (an access violation, a stack overflow) gives
// the console back before the process ends with the exception's code: the cursor and the input mode as found at
// the take-over, and the cursor at the start of the line below the screen's cursor, so that what the shell writes
// next starts a line of its own; so does an abort, before the C run-time ends the process with its status 3. What it
// gives back is recorded in advance, so that the handler makes only a few console calls and reads nothing that the
// crash may have damaged.
#pragma once

#include <windows.h>

namespace chill::windows {

// Installs the handler (once); it gives back whatever is recorded when the crash comes.
void InstallCrashHandler();

// The console's cursor and input mode as found, recorded at the take-over; each forgotten at its give-back.
void RecordCursorFound(HANDLE output, const CONSOLE_CURSOR_INFO& cursor);
void RecordInputModeFound(HANDLE input, DWORD mode);
void ForgetCursorFound();
void ForgetInputModeFound();

// Where the cursor goes at a crash (a console cell), and whether a line end is written there to scroll the window
// first; recorded after every update of the console, forgotten at the give-back.
void RecordCrashSpot(HANDLE output, COORD spot, bool scrolls);
void ForgetCrashSpot();

}  // namespace chill::windows
