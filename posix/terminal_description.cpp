// POSIX host: the terminfo look-up of the terminal that shows the screen.
#include "posix/terminal_description.h"

#include <cstdint>
#include <string>

// The terminfo interface defines many short macros; it comes last, and this file uses none of their names.
#include <curses.h>
#include <term.h>

namespace chill::posix {
namespace {

// A string capability, or nullptr when the description does not have it.
const char* StringCapability(const char* name) {
    char* value = ::tigetstr(name);
    // tigetstr gives (char*)-1 for a name that is not a string capability.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 || *value == '\0') return nullptr;
    return value;
}

std::string CursorShape(const char* setShape, int shape) {
    const char* expanded = ::tiparm(setShape, shape);
    return expanded != nullptr ? std::string(expanded) : std::string();
}

}  // namespace

TerminalDescription DescribeTerminal(const char* term, int fd) {
    TerminalDescription description;
    if (term == nullptr || *term == '\0') return description;
    int status = 0;
    if (::setupterm(term, fd, &status) != OK) {
        // No description (status 0), or no terminfo database (-1); a hard-copy terminal also ends up here.
        if (status == 1) description.kind = TerminalDescription::Kind::CannotShowScreen;
        return description;
    }
    if (::tigetflag("hc") > 0 || StringCapability("cup") == nullptr) {
        description.kind = TerminalDescription::Kind::CannotShowScreen;
    } else {
        description.kind = TerminalDescription::Kind::Described;
        terminal::Capabilities& capabilities = description.capabilities;
        capabilities.backgroundColourErase = ::tigetflag("bce") > 0;
        const char* setShape = StringCapability("Ss");
        const char* resetShape = StringCapability("Se");
        if (setShape != nullptr && resetShape != nullptr) {
            capabilities.blockCursor = CursorShape(setShape, 1);
            capabilities.underlineCursor = CursorShape(setShape, 3);
            capabilities.cursorShapeReset = resetShape;
        } else {
            capabilities.blockCursor.clear();
            capabilities.underlineCursor.clear();
            capabilities.cursorShapeReset.clear();
        }
        capabilities.xtermExtensions = ::tigetflag("XT") > 0;
    }
    ::del_curterm(cur_term);
    return description;
}

}  // namespace chill::posix
