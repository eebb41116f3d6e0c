// Web host: browser keyboard events named in the shared table's terms.
#include "web/browser_keys.h"

#include <array>

namespace chill::web {
namespace {

struct BrowserKeyName {
    std::string_view name;
    NamedKey key;
};

constexpr std::array kNamedBrowserKeys = {
    BrowserKeyName{"ArrowUp", NamedKey::Up},
    BrowserKeyName{"ArrowDown", NamedKey::Down},
    BrowserKeyName{"ArrowRight", NamedKey::Right},
    BrowserKeyName{"ArrowLeft", NamedKey::Left},
    BrowserKeyName{"Home", NamedKey::Home},
    BrowserKeyName{"End", NamedKey::End},
    BrowserKeyName{"Insert", NamedKey::Insert},
    BrowserKeyName{"Delete", NamedKey::Delete},
    BrowserKeyName{"PageUp", NamedKey::PageUp},
    BrowserKeyName{"PageDown", NamedKey::PageDown},
    BrowserKeyName{"Clear", NamedKey::Clear},
    BrowserKeyName{"Enter", NamedKey::Enter},
    BrowserKeyName{"Tab", NamedKey::Tab},
    BrowserKeyName{"Escape", NamedKey::Escape},
    BrowserKeyName{"Backspace", NamedKey::Backspace},
    BrowserKeyName{"Cancel", NamedKey::Break},
};

// F1 to F24.
bool IsFunctionKey(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return false;
    for (const char c : name.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The character that the key in this place types with nothing held, for the meaning of Alt with it (the browser
// gives with Alt whatever the layout makes of it): a letter, a digit, '-' or '='; 0 for any other key.
char32_t UnshiftedCharacter(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') return code[3] - 'A' + 'a';
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return code[5];
    if (code == "Minus") return '-';
    if (code == "Equal") return '=';
    return 0;
}

// The control character that Ctrl makes of a character, as a PC keyboard types it: the letters and @ [ \ ] ^ _
// (and 2, 6 and - in their places); nothing for any other.
std::optional<char32_t> ControlCharacter(char32_t character) {
    if (character >= 'a' && character <= 'z') return character - 'a' + 1;
    if (character >= '@' && character <= '_') return character - '@';
    switch (character) {
        case '2':
            return 0;
        case '6':
            return 30;
        case '-':
            return 31;
        default:
            return std::nullopt;
    }
}

std::optional<KeyCode> KeyOfCharacter(const BrowserEvent& event) {
    const Modifiers m = event.modifiers;
    const bool alt = (m & (kAlt | kMeta)) != 0;
    const bool ctrl = (m & kCtrl) != 0;
    // AltGr is Ctrl with Alt on some systems: the characters it types are characters.
    if (alt && ctrl) return MeaningOfCharacter(event.character);
    if (alt) {
        const char32_t unshifted = UnshiftedCharacter(event.code);
        return MeaningOfCharacter(unshifted != 0 ? unshifted : event.character, m);
    }
    if (ctrl) {
        const std::optional<char32_t> control = ControlCharacter(event.character);
        if (!control) return std::nullopt;
        return MeaningOfCharacter(*control);
    }
    return MeaningOfCharacter(event.character);
}

}  // namespace

std::optional<KeyCode> KeyOfBrowserEvent(const BrowserEvent& event) {
    if (event.key.empty()) return KeyOfCharacter(event);
    for (const BrowserKeyName& named : kNamedBrowserKeys) {
        if (named.name == event.key) return MeaningOf(named.key, event.modifiers);
    }
    // Ctrl-Pause is the PC keyboard's Break.
    if (event.key == "Pause" && (event.modifiers & kCtrl) != 0) return MeaningOf(NamedKey::Break, event.modifiers);
    if (IsFunctionKey(event.key)) return MeaningOf(NamedKey::Function, event.modifiers);
    return std::nullopt;
}

}  // namespace chill::web
