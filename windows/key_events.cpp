// Windows host: console key events mapped to the editor's keys.
#include "windows/key_events.h"

#include <array>

#include "console/cp437.h"

namespace chill::windows {
namespace {

constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// What each extended key delivers: alone, with Shift alone, with Ctrl (or Ctrl-Shift), with anything holding Alt.
struct KeyActions {
    WORD virtualKey;
    KeyCode plain;
    KeyCode shifted;
    KeyCode withCtrl;
    KeyCode withAlt;
};

constexpr std::array kKeyActions = {
    KeyActions{VK_UP, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    KeyActions{VK_DOWN, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    KeyActions{VK_RIGHT, kKeyRight, kKeyRight, kKeyWordRight, kKeyNoAction},
    KeyActions{VK_LEFT, kKeyLeft, kKeyLeft, kKeyWordLeft, kKeyNoAction},
    KeyActions{VK_HOME, kKeyHome, kKeyHome, kKeyBell, kKeyNoAction},
    KeyActions{VK_END, kKeyEnd, kKeyEnd, kKeyEraseToEnd, kKeyNoAction},
    KeyActions{VK_INSERT, kKeyInsert, kKeyInsert, kKeyNoAction, kKeyNoAction},
    KeyActions{VK_DELETE, kKeyDelete, kKeyDelete, kKeyNoAction, kKeyNoAction},
    KeyActions{VK_PRIOR, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    KeyActions{VK_NEXT, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    KeyActions{VK_CLEAR, kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction},  // keypad 5 without Num Lock
};

bool IsModifierOrLock(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// The key of a typed character: control characters stand for themselves, the others are their code-page byte.
KeyCode CharacterKey(wchar_t character) {
    if (character == 3) return kKeyBreak;
    if (character < 32) return character;
    if (character >= 0xD800 && character <= 0xDFFF) return kKeyNoAction;  // the code page has nothing beyond the BMP
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte || *byte == 253) return kKeyNoAction;
    return *byte;
}

KeyCode WithAlt(WORD virtualKey) {
    const bool letterOrDigit = (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
    return letterOrDigit || virtualKey == VK_OEM_MINUS || virtualKey == VK_OEM_PLUS ? kKeyBell : kKeyNoAction;
}

KeyCode KeyOfPress(const KEY_EVENT_RECORD& event) {
    const WORD key = event.wVirtualKeyCode;
    const DWORD state = event.dwControlKeyState;
    const bool alt = (state & kAlt) != 0;
    const bool ctrl = (state & kCtrl) != 0;
    const bool shift = (state & SHIFT_PRESSED) != 0;
    const wchar_t character = event.uChar.UnicodeChar;

    for (const KeyActions& row : kKeyActions) {
        if (row.virtualKey != key) continue;
        if (alt) return row.withAlt;
        if (ctrl) return row.withCtrl;
        return shift ? row.shifted : row.plain;
    }
    if (key >= VK_F1 && key <= VK_F24) return alt || ctrl || shift ? kKeyBell : kKeyNoAction;
    if (key == VK_CANCEL) return kKeyBreak;  // Ctrl-Break
    // AltGr is Ctrl with the right Alt: the characters it types are characters.
    if (alt && ctrl && character >= 32) return CharacterKey(character);
    switch (key) {
        case VK_RETURN:
            return alt ? kKeyNoAction : ctrl ? kKeyInsertOff : kKeyEnter;
        case VK_BACK:
            return alt ? kKeyNoAction : ctrl ? 127 : kKeyBackspace;
        case VK_TAB:
            if (alt || ctrl) return kKeyNoAction;
            return shift ? kKeyBell : kKeyTab;
        case VK_ESCAPE:
            return alt ? kKeyNoAction : kKeyEscape;
        default:
            break;
    }
    if (alt) return WithAlt(key);
    if (character == 0) return ctrl && key == '2' ? kKeyBell : kKeyNoAction;  // Ctrl-2 types the character 0
    return CharacterKey(character);
}

}  // namespace

std::optional<KeyCode> KeyOfEvent(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown) {
        // A character composed with Alt and the keypad digits comes with the release of Alt.
        if (event.wVirtualKeyCode == VK_MENU && event.uChar.UnicodeChar != 0) {
            return CharacterKey(event.uChar.UnicodeChar);
        }
        return std::nullopt;
    }
    if (IsModifierOrLock(event.wVirtualKeyCode)) return std::nullopt;
    return KeyOfPress(event);
}

}  // namespace chill::windows
