// POSIX host: what the terminal named by TERM can do, read once at start from its terminfo description.
#pragma once

#include "host/process_end.h"
#include "terminal/capabilities.h"

namespace chill::posix {

struct TerminalDescription {
    enum class Kind : unsigned char {
        BuiltIn,           // TERM unset, or without a description: an xterm-compatible terminal is assumed
        Described,         // the capabilities come from TERM's description
        CannotShowScreen,  // the terminal cannot move its cursor, or not with ANSI sequences (refusal says which)
    };
    Kind kind = Kind::BuiltIn;
    ScreenRefusal refusal = ScreenRefusal::CannotMoveCursor;
    terminal::Capabilities capabilities;
};

// Looks up the terminal named by term (nullptr or empty: unset); fd is the terminal that shows the screen.
TerminalDescription DescribeTerminal(const char* term, int fd);

}  // namespace chill::posix
