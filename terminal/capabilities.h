// Terminal protocol: what the terminal that shows the screen can do, as far as the renderer cares. The host fills
// it in once at start (from the terminal description named by TERM); the built-in value is an xterm-compatible
// terminal, for a TERM that is unset or has no description.
#pragma once

#include <string>
#include <vector>

#include "host/key_meanings.h"
#include "terminal/escape_sequences.h"

namespace chill::terminal {

struct Capabilities {
    // Background-colour erase: erasing (ED) and scrolling (IND) fill cells with the colours in force. Without it
    // they fill cells with the terminal's default colours, so blanks are written as blanks in their colours.
    bool backgroundColourErase = true;
    // The cursor shapes the program shows (DECSCUSR 1 and 3) and the sequence that gives the terminal its own
    // shape back; all empty on a terminal that has no cursor shapes.
    std::string blockCursor{vt::kDecscusrBlock};
    std::string underlineCursor{vt::kDecscusrUnderline};
    std::string cursorShapeReset{vt::kDecscusrSteadyBlock};
    // xterm's own sequence: the private mode 1036 (metaSendsEscape) that makes Alt keys arrive as Escape-prefixed
    // keys, saved and restored with XTSAVE and XTRESTORE.
    bool xtermExtensions = true;
    // The keypad in transmit mode and back (the description's smkx and rmkx): the keys then send the strings the
    // description gives for them. Empty where the terminal has no such mode (and for the built-in terminal, whose
    // keys the decoder knows in both modes).
    std::string keypadTransmit;
    std::string keypadLocal;
    // The terminal draws its cursor in a colour that can vanish on the program's black cells (rxvt-unicode draws
    // it in its default foreground, black): the cursor is set to the light grey of the program's text.
    bool cursorColourVanishes = false;
    // GNU screen hands the cursor-shape question (DECRQSS) on to the terminal around it as text, which that
    // terminal then shows: it is not asked there.
    bool cursorShapeQuestionShowsAsText = false;
    // The strings the description gives for the keys, decoded before the built-in table.
    struct DescribedKey {
        std::string bytes;
        NamedKey key;
        Modifiers modifiers;
    };
    std::vector<DescribedKey> keys;

    bool hasCursorShapes() const { return !blockCursor.empty() && !underlineCursor.empty(); }
};

}  // namespace chill::terminal
