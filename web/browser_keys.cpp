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
// gives with Alt whatever the layout makes of it): a letter, a digit, '-' or '='; 0 for any other key, or none.
char32_t UnshiftedCharacter(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') return code[3] - 'A' + 'a';
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return code[5];
    if (code == "Minus") return '-';
    if (code == "Equal") return '=';
    return 0;
}

}  // namespace

std::optional<KeyEvent> EventOfBrowserEvent(const BrowserEvent& event) {
    KeyEvent key;
    key.modifiers = event.modifiers & kAllModifiers;
    if (event.key.empty()) {
        key.character = event.character;
        key.unshifted = UnshiftedCharacter(event.code);
        key.altGr = event.altGraph;
        return key;
    }
    for (const BrowserKeyName& named : kNamedBrowserKeys) {
        if (named.name == event.key) key.named = named.key;
    }
    // Ctrl-Pause is the PC keyboard's Break.
    if (event.key == "Pause" && (event.modifiers & kCtrl) != 0) key.named = NamedKey::Break;
    if (IsFunctionKey(event.key)) key.named = NamedKey::Function;
    if (!key.named) return std::nullopt;
    return key;
}

std::optional<KeyCode> KeyOfBrowserEvent(const BrowserEvent& event) {
    const std::optional<KeyEvent> key = EventOfBrowserEvent(event);
    if (!key) return std::nullopt;
    return MeaningOfEvent(*key);
}

}  // namespace chill::web
