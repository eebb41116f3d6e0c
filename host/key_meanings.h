// What every key means to the program, in one table that every host looks its keys up in. A host maps its native
// input (terminal bytes, console key events, browser keyboard events) to the terminal-neutral names below and to
// typed characters; the meaning, the key code the line editor acts on, comes only from here.
//
//   key        alone        Shift        Ctrl (or Ctrl-Shift)   with Alt or Meta
//   Up, Down   bell         bell         nothing                nothing
//   Right      Right        Right        word right (Ctrl-F)    nothing
//   Left       Left         Left         word left (Ctrl-B)     nothing
//   Home       Home         Home         bell                   nothing
//   End        End          End          erase to end (Ctrl-E)  nothing
//   Insert     Insert       Insert       nothing                nothing
//   Delete     Delete       Delete       nothing                nothing
//   PgUp, PgDn bell         bell         bell                   nothing
//   BackTab    bell         bell         bell                   nothing      (the terminal's Shift-Tab)
//   F1 to F24  nothing      bell         bell                   bell
//   Clear      nothing      nothing      nothing                nothing      (keypad 5 without Num Lock)
//   Enter      Enter        Enter        insert off (Ctrl-J)    nothing
//   Tab        Tab          bell         nothing                nothing
//   Escape     Esc          Esc          Esc                    nothing
//   Backspace  Backspace    Backspace    the character 127      nothing
//   Break      break        break        break                  break        (Ctrl-Break)
//
// Typed characters: the control characters 1 to 31 stand for themselves (3, Ctrl-C, is the break; 0, Ctrl-2, is
// the bell); every other character is its code-page byte, except the byte 253, which does nothing, and a
// character the code page lacks, which is no key at all. With Alt (or Meta), a letter, a digit, '-' or '=' is the
// bell and any other character does nothing.
//
// Chords, the same on every host (KeyEvent below):
//   - Alt (or Meta) with a key means Alt with the character the key types with nothing held (Alt-Shift-A is Alt-a),
//     and Ctrl-Alt with a key is Alt with it: Ctrl-Alt-A rings the bell as Alt-A does;
//   - AltGr types the character it makes, as it is;
//   - Ctrl with a key types the control character a PC keyboard makes of it (the letters and @ [ \ ] ^ _, and 2,
//     6 and - in their places); Ctrl with any other key is no key;
//   - a key that types nothing is no key;
//   - a character composed with Alt and the keypad's digits is typed when Alt is released; a release of Alt after
//     no digit is no key, whatever character the system hands over with it.
#pragma once

#include <cstdint>
#include <optional>

#include "console/keys.h"

namespace chill {

enum class NamedKey : std::uint8_t {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    BackTab,
    Function,
    Clear,
    Enter,
    Tab,
    Escape,
    Backspace,
    Break,
};

// Modifier bits, as xterm's modifier parameter carries them (parameter = 1 + bits).
using Modifiers = unsigned;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kAlt = 2;
inline constexpr Modifiers kCtrl = 4;
inline constexpr Modifiers kMeta = 8;
inline constexpr Modifiers kAllModifiers = kShift | kAlt | kCtrl | kMeta;

// The meaning of a named key with the modifiers held.
KeyCode MeaningOf(NamedKey key, Modifiers modifiers = 0);

// The meaning of a typed character (a Unicode code point) with the modifiers held; nothing when it is no key
// (a character the code page lacks). Only Alt and Meta change a character's meaning: Shift and Ctrl have made the
// character already.
std::optional<KeyCode> MeaningOfCharacter(char32_t character, Modifiers modifiers = 0);

// One key as every host hands it over, before the chord rules: a named key, or a key that typed a character.
struct KeyEvent {
    std::optional<NamedKey> named;
    char32_t character = 0;  // what the key typed with the modifiers held (0: nothing)
    char32_t unshifted = 0;  // what it types with nothing held, where the host knows it (0: not known)
    Modifiers modifiers = 0;
    bool altGr = false;         // the character was made with AltGr
    bool altRelease = false;    // the release of Alt, with the character (if any) the system composed
    bool numpadDigits = false;  // with altRelease: digits of the keypad were typed while Alt was held
};

// The meaning of a key event under the chord rules above; nothing when it is no key.
std::optional<KeyCode> MeaningOfEvent(const KeyEvent& event);

// The control character that Ctrl makes of a character, as a PC keyboard types it; nothing for any other.
std::optional<char32_t> ControlCharacterOf(char32_t character);

}  // namespace chill
