// Keys as the line editor sees them, and the source that delivers them.
//
// A key is a code: 0 to 255 are the character codes that keys deliver (Enter 13, Esc 27, Ctrl-C 3, Left 29,
// Right 28, Home 11, End 14, Ctrl-Left 2, Ctrl-Right 6, Ctrl-End 5, Insert 18, Backspace 8, Tab 9, ...); keys
// that deliver no character have the codes from 256 on. Every key source normalises its input to these codes.
#pragma once

namespace chill {

using KeyCode = int;

inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyInsertOff = 10;  // Ctrl-J, Ctrl-Enter: leaves insert mode
inline constexpr KeyCode kKeyHome = 11;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEnd = 14;
inline constexpr KeyCode kKeyInsert = 18;
inline constexpr KeyCode kKeyToggleLabels = 20;  // Ctrl-T
inline constexpr KeyCode kKeyEraseLine = 21;     // Ctrl-U
inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeyRight = 28;
inline constexpr KeyCode kKeyLeft = 29;
inline constexpr KeyCode kKeyWordLeft = 2;    // Ctrl-Left, Ctrl-B
inline constexpr KeyCode kKeyBreak = 3;       // Ctrl-C, Ctrl-Break
inline constexpr KeyCode kKeyEraseToEnd = 5;  // Ctrl-End, Ctrl-E
inline constexpr KeyCode kKeyWordRight = 6;   // Ctrl-Right, Ctrl-F

inline constexpr KeyCode kKeyDelete = 256;      // deletes the character under the cursor
inline constexpr KeyCode kKeyBell = 257;        // a key that only sounds the bell (Up, PgUp, Alt-x, ...)
inline constexpr KeyCode kKeyNoAction = 258;    // a key that does nothing (F1 to F12, the typed character 253, ...)
inline constexpr KeyCode kKeyEndOfInput = 259;  // redirected standard input has no more bytes

// The control characters that only sound the bell at an entry (Ctrl-G, Ctrl-L, and the codes 30 and 31 that
// Ctrl-6 and Ctrl-minus type), beside kKeyBell itself.
constexpr bool SoundsBell(KeyCode code) {
    return code == kKeyBell || code == 7 || code == 12 || code == 30 || code == 31;
}

// Whether a code is a character that joins the entry: 32 to 255, and the control characters that the editor
// enters as glyphs. (The character 253 typed at the keyboard does nothing; the keyboard source delivers it as
// kKeyNoAction, while the byte 253 of a redirected input is a character.)
constexpr bool IsEntryCharacter(KeyCode code) {
    if (code >= 32 && code <= 255) return true;
    switch (code) {
        case 1:
        case 4:
        case 15:
        case 16:
        case 17:
        case 19:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return true;
        default:
            return false;
    }
}

// The key that a byte of redirected standard input stands for: the byte 0 is entered as the character 254, the
// byte 254 only sounds the bell, and every other byte is the key of its own code.
constexpr KeyCode KeyOfRedirectedByte(unsigned char byte) {
    if (byte == 0) return 254;
    if (byte == 254) return kKeyBell;
    return byte;
}

// How the cursor is shown while a key is awaited.
enum class CursorShape { Hidden, Underline, HalfBlock };

// Where keys come from: the terminal, redirected standard input, or a test's script.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Whether a key can be read without waiting.
    virtual bool KeyWaiting() = 0;
    // Brings the display up to date, shows the cursor at the screen's cursor in the given shape (or keeps it
    // hidden), waits for one key and returns it.
    virtual KeyCode ReadKey(CursorShape shape) = 0;
    // Drops every key typed so far.
    virtual void DiscardTypeAhead() = 0;
};

}  // namespace chill
