// The console as line input and the line editor use it: the one text screen, where keys come from, and whether
// each standard stream is the console (decided once at start-up).
#pragma once

#include "console/keys.h"
#include "console/text_screen.h"

namespace chill {

struct Console {
    TextScreen& screen;
    KeySource& keys;
    bool inputIsConsole = true;
    bool outputIsConsole = true;
};

}  // namespace chill
