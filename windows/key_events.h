// Windows host: the editor's key for one key event of the console input buffer.
//
// What the console reports and what the editor gets:
//
//   characters      the typed character as its code-page byte (the byte 253 does nothing; a character that the
//                   code page lacks is ignored); the control characters 1 to 31 that Ctrl with a letter types
//                   stand for themselves, and 3 (Ctrl-C) is the break; AltGr characters are characters.
//   Alt             with a letter, a digit, '-' or '=' the bell; with anything else nothing; a character composed
//                   on the keypad with Alt held arrives as Alt is released and is a character.
//   Enter 13, Ctrl-Enter 10, Tab 9, Shift-Tab the bell, Esc 27, Backspace 8, Ctrl-Backspace 127 (a character, as
//                   the PC keyboard delivers it), Ctrl-Break the break, Ctrl-2 (the character 0) the bell.
//   extended keys   Up, Down, PgUp, PgDn the bell; Right 28, Left 29, Home 11, End 14, Insert 18, Delete;
//                   Ctrl-Right 6, Ctrl-Left 2, Ctrl-End 5, Ctrl-Home, Ctrl-PgUp, Ctrl-PgDn the bell; Shift leaves a
//                   key as it is; with Alt nothing. F1 to F24 nothing, with any modifier the bell.
//   Shift, Ctrl, Alt, the Windows keys, the lock keys and key releases are no key at all.
#pragma once

#include <windows.h>

#include <optional>

#include "console/keys.h"

namespace chill::windows {

// The key a key event stands for, or nothing when it is no key (a release, a modifier alone).
std::optional<KeyCode> KeyOfEvent(const KEY_EVENT_RECORD& event);

}  // namespace chill::windows
