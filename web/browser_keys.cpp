// Web host: browser keyboard events mapped to the program's keys.
#include "web/browser_keys.h"

#include <array>
#include <cstdint>

#include "console/cp437.h"

namespace chill::web {
namespace {

struct NamedKey {
    std::string_view name;
    KeyCode plain;
    KeyCode shifted;
    KeyCode withCtrl;
    KeyCode withAlt;
};

constexpr std::array kNamedKeys = {
    NamedKey{"ArrowUp", kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    NamedKey{"ArrowDown", kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    NamedKey{"ArrowRight", kKeyRight, kKeyRight, kKeyWordRight, kKeyNoAction},
    NamedKey{"ArrowLeft", kKeyLeft, kKeyLeft, kKeyWordLeft, kKeyNoAction},
    NamedKey{"Home", kKeyHome, kKeyHome, kKeyBell, kKeyNoAction},
    NamedKey{"End", kKeyEnd, kKeyEnd, kKeyEraseToEnd, kKeyNoAction},
    NamedKey{"Insert", kKeyInsert, kKeyInsert, kKeyNoAction, kKeyNoAction},
    NamedKey{"Delete", kKeyDelete, kKeyDelete, kKeyNoAction, kKeyNoAction},
    NamedKey{"PageUp", kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    NamedKey{"PageDown", kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    NamedKey{"Enter", kKeyEnter, kKeyEnter, kKeyCtrlJ, kKeyNoAction},
    NamedKey{"Backspace", kKeyBackspace, kKeyBackspace, 127, kKeyNoAction},
    NamedKey{"Tab", kKeyTab, kKeyBell, kKeyNoAction, kKeyNoAction},
    NamedKey{"Escape", kKeyEscape, kKeyEscape, kKeyEscape, kKeyNoAction},
    NamedKey{"Cancel", kKeyBreak, kKeyBreak, kKeyBreak, kKeyBreak},
};

bool IsFunctionKey(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return false;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

KeyCode CharacterKey(char32_t character) {
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte || *byte == 253) return kKeyNoAction;
    return *byte;
}

KeyCode KeyOfCharacter(char32_t character, BrowserModifiers modifiers) {
    if (modifiers.ctrl && modifiers.alt) return CharacterKey(character);  // AltGr
    if (modifiers.alt) {
        const bool letterOrDigit = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                                   (character >= '0' && character <= '9');
        return letterOrDigit || character == '-' || character == '=' ? kKeyBell : kKeyNoAction;
    }
    if (modifiers.ctrl) {
        if (character >= 'a' && character <= 'z') return character == 'c' ? kKeyBreak : character - 'a' + 1;
        if (character >= 'A' && character <= 'Z') return character == 'C' ? kKeyBreak : character - 'A' + 1;
        if (character >= '[' && character <= '_') return static_cast<KeyCode>(character - '[' + 27);
        return character == '2' || character == '@' ? kKeyBell : kKeyNoAction;
    }
    return CharacterKey(character);
}

}  // namespace

std::optional<KeyCode> KeyOfBrowserEvent(const BrowserEvent& event) {
    const BrowserModifiers m = event.modifiers;
    if (event.key.empty()) return KeyOfCharacter(event.character, m);
    for (const NamedKey& named : kNamedKeys) {
        if (named.name != event.key) continue;
        if (m.alt) return named.withAlt;
        if (m.ctrl) return named.withCtrl;
        return m.shift ? named.shifted : named.plain;
    }
    if (event.key == "Pause" && m.ctrl) return kKeyBreak;  // Ctrl-Break
    if (IsFunctionKey(event.key)) return m.alt || m.ctrl || m.shift ? kKeyBell : kKeyNoAction;
    return std::nullopt;
}

}  // namespace chill::web
