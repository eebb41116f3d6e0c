// Web host: the program's key for one keyboard event of the browser, as the page hands it over: the event's key
// name (KeyboardEvent.key) when it names a key, otherwise the character it types, with the key's place on the
// keyboard (KeyboardEvent.code) and the modifiers held. The chord rules and the meaning come from the shared table
// (host/key_meanings.h); this only names the browser's keys in its terms.
#pragma once

#include <optional>
#include <string_view>

#include "console/keys.h"
#include "host/key_meanings.h"

namespace chill::web {

struct BrowserEvent {
    std::string_view key;    // the key's name ("ArrowLeft", "F5", "Enter", ...); empty for a typed character
    std::string_view code;   // the key's place ("KeyA", "Digit1", "Minus", ...)
    char32_t character = 0;  // the typed character, when `key` is empty
    Modifiers modifiers = 0;
    bool altGraph = false;  // the character was made with AltGr (getModifierState("AltGraph"))
};

// The neutral key event of a browser event, or nothing when it names a key the program does not know.
std::optional<KeyEvent> EventOfBrowserEvent(const BrowserEvent& event);

// The key an event stands for, or nothing when it is no key (a key the program does not know, a Ctrl
// combination that types no character).
std::optional<KeyCode> KeyOfBrowserEvent(const BrowserEvent& event);

}  // namespace chill::web
