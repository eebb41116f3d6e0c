// POSIX host: what the terminal named by TERM can do, read once at start from its terminfo description.
#pragma once

#include "host/process_end.h"
#include "terminal/capabilities.h"

namespace chill::posix {

// The capabilities come from TERM's description; with TERM unset, or without a description, an xterm-compatible
// terminal is assumed.
struct TerminalDescription {
    bool cannotShowScreen = false;  // the terminal cannot move its cursor, or not with ANSI sequences
    ScreenRefusal refusal = ScreenRefusal::CannotMoveCursor;  // which, when it cannot
    terminal::Capabilities capabilities;
};

// Looks up the terminal named by term (nullptr or empty: unset); fd is the terminal that shows the screen.
TerminalDescription DescribeTerminal(const char* term, int fd);

}  // namespace chill::posix
