// Windows host: console key events mapped to the editor's keys.
#include "windows/key_events.h"

#include <array>

#include "host/key_meanings.h"

namespace chill::windows {
namespace {

constexpr DWORD kAltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The console's virtual keys that are named keys.
struct VirtualKeyName {
    WORD virtualKey;
    NamedKey key;
};

constexpr std::array kNamedVirtualKeys = {
    VirtualKeyName{VK_UP, NamedKey::Up},          VirtualKeyName{VK_DOWN, NamedKey::Down},
    VirtualKeyName{VK_RIGHT, NamedKey::Right},    VirtualKeyName{VK_LEFT, NamedKey::Left},
    VirtualKeyName{VK_HOME, NamedKey::Home},      VirtualKeyName{VK_END, NamedKey::End},
    VirtualKeyName{VK_INSERT, NamedKey::Insert},  VirtualKeyName{VK_DELETE, NamedKey::Delete},
    VirtualKeyName{VK_PRIOR, NamedKey::PageUp},   VirtualKeyName{VK_NEXT, NamedKey::PageDown},
    VirtualKeyName{VK_CLEAR, NamedKey::Clear},    VirtualKeyName{VK_RETURN, NamedKey::Enter},
    VirtualKeyName{VK_TAB, NamedKey::Tab},        VirtualKeyName{VK_ESCAPE, NamedKey::Escape},
    VirtualKeyName{VK_BACK, NamedKey::Backspace}, VirtualKeyName{VK_CANCEL, NamedKey::Break},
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

Modifiers ModifiersOf(DWORD state) {
    Modifiers modifiers = 0;
    if ((state & SHIFT_PRESSED) != 0) modifiers |= kShift;
    if ((state & kAltKeys) != 0) modifiers |= kAlt;
    if ((state & kCtrlKeys) != 0) modifiers |= kCtrl;
    return modifiers;
}

// The character that a key types without Alt, for the meaning of Alt with it: a letter, a digit, '-' or '='.
char32_t UnshiftedCharacter(WORD virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
    if (virtualKey == VK_OEM_MINUS) return '-';
    if (virtualKey == VK_OEM_PLUS) return '=';
    return 0;
}

// The meaning of a typed UTF-16 unit: the code page has nothing beyond the Basic Multilingual Plane.
std::optional<KeyCode> CharacterMeaning(wchar_t character, Modifiers modifiers = 0) {
    if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;
    return MeaningOfCharacter(static_cast<char32_t>(character), modifiers);
}

std::optional<KeyCode> KeyOfPress(const KEY_EVENT_RECORD& event) {
    const WORD key = event.wVirtualKeyCode;
    const Modifiers modifiers = ModifiersOf(event.dwControlKeyState);
    const wchar_t character = event.uChar.UnicodeChar;

    for (const VirtualKeyName& row : kNamedVirtualKeys) {
        if (row.virtualKey == key) return MeaningOf(row.key, modifiers);
    }
    if (key >= VK_F1 && key <= VK_F24) return MeaningOf(NamedKey::Function, modifiers);
    // AltGr is Ctrl with the right Alt: the characters it types are characters.
    const bool altGr = (modifiers & kAlt) != 0 && (modifiers & kCtrl) != 0;
    if (altGr && character >= 32) return CharacterMeaning(character);
    if ((modifiers & kAlt) != 0) return MeaningOfCharacter(UnshiftedCharacter(key), kAlt);
    // Ctrl-2 types the character 0; any other key that types nothing is no key at all, as on the web page.
    if (character == 0) return (modifiers & kCtrl) != 0 && key == '2' ? MeaningOfCharacter(0) : std::nullopt;
    return CharacterMeaning(character);
}

}  // namespace

std::optional<KeyCode> KeyOfEvent(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown) {
        // A character composed with Alt and the keypad digits comes with the release of Alt.
        if (event.wVirtualKeyCode == VK_MENU && event.uChar.UnicodeChar != 0) {
            return CharacterMeaning(event.uChar.UnicodeChar);
        }
        return std::nullopt;
    }
    if (IsModifierOrLock(event.wVirtualKeyCode)) return std::nullopt;
    return KeyOfPress(event);
}

}  // namespace chill::windows
