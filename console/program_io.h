// The program's input and output as line input, the line editor and the program itself use them: the one text
// screen, the output router, where keys come from, and whether each standard stream is the console (the keyboard
// and the screen of a person, decided once at start-up).
#pragma once

#include "console/keys.h"
#include "console/screen_output.h"
#include "console/text_screen.h"

namespace chill {

struct ProgramIo {
    TextScreen& screen;
    ScreenOutput& output;
    KeySource& keys;
    bool inputIsConsole = true;
    // Standard output is the console unless the output router sends it elsewhere.
    bool outputIsConsole() const { return !output.redirected(); }
};

}  // namespace chill
