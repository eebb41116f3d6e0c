// Web host: the program's key for one keyboard event of the browser, as the page hands it over: the event's key
// name (KeyboardEvent.key) when it names a key, or the character it types, with the modifiers held.
#pragma once

#include <optional>
#include <string_view>

#include "console/keys.h"

namespace chill::web {

struct BrowserModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct BrowserEvent {
    std::string_view key;     // the key's name ("ArrowLeft", "F5", "Enter", ...), empty for a typed character
    char32_t character = 0;   // the typed character when `key` is empty
    BrowserModifiers modifiers;
};

// The key an event stands for, or nothing when it is no key (a modifier alone, a key the program does not know).
std::optional<KeyCode> KeyOfBrowserEvent(const BrowserEvent& event);

}  // namespace chill::web
