// The web host's naming of the browser's keyboard events, in-process on the WebAssembly build: each event as the
// page hands it over, and the key the program gets. (The meanings themselves are the shared table's, tested in
// host_test.cpp; what is tested here is which entry of it an event reaches.)
#include "web/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace chill::web {
namespace {

// Checks KeyOfBrowserEvent against a table: each row pairs a hand-built event with the key
// expected from it, and one loop compares them all. Events come in two shapes, from Named for keys
// known by name and from Typed for keys that produce a character. Rows share no state, so their
// order is free and a new case needs only a new row.
struct Case {
    std::string_view what;
    BrowserEvent event;
    // Empty when the event must give no key at all. That differs from kKeyNoAction, which is a key
    // in its own right: Pause alone expects the first, F1 the second.
    std::optional<KeyCode> key;
};

// The braces fill BrowserEvent by position (name, code, character, modifiers), so this and Typed
// depend on that order. Character 0 stands for no text.
BrowserEvent Named(std::string_view key, Modifiers modifiers = 0) { return {key, {}, 0, modifiers}; }
// The code names the physical key and matters under Alt: U'å' on "KeyA" must give the same key as
// 'a' there.
BrowserEvent Typed(char32_t character, std::string_view code = {}, Modifiers modifiers = 0) {
    return {{}, code, character, modifiers};
}

TEST(BrowserKeys, EventsReachTheirKeys) {
    // Ctrl with a letter or bracket expects the low five bits of the character: 'a' (0x61) and 'A'
    // (0x41) both give 1, '[' (0x5B) gives 27. Digits do not follow this, as '6' (0x36) would give
    // 22 but 30 is expected. Ctrl together with Alt expects the typed character itself, 132 for
    // U'ä', and not a control or Alt key.
    const Case cases[] = {
        {"a letter", Typed('a', "KeyA"), 'a'},
        {"a shifted letter", Typed('A', "KeyA", kShift), 'A'},
        {"a character of the code page's upper half", Typed(U'é', "Quote"), 130},
        {"a character the code page lacks", Typed(U'€', "KeyE"), std::nullopt},
        {"a character beyond the BMP", Typed(U'😀'), std::nullopt},
        {"the character 253, typed", Typed(U'²', "Backquote"), kKeyNoAction},
        {"Ctrl-A", Typed('a', "KeyA", kCtrl), 1},
        {"Ctrl-Shift-A", Typed('A', "KeyA", kCtrl | kShift), 1},
        {"Ctrl-C, the break", Typed('c', "KeyC", kCtrl), kKeyBreak},
        {"Ctrl-T, the key labels", Typed('t', "KeyT", kCtrl), kKeyToggleLabels},
        {"Ctrl-[", Typed('[', "BracketLeft", kCtrl), 27},
        {"Ctrl-2, the character 0", Typed('2', "Digit2", kCtrl), kKeyBell},
        {"Ctrl-6", Typed('6', "Digit6", kCtrl), 30},
        {"Ctrl with a key that makes no control character", Typed(';', "Semicolon", kCtrl), std::nullopt},
        {"Alt-a", Typed('a', "KeyA", kAlt), kKeyBell},
        {"Alt-a where the layout makes another character of it", Typed(U'å', "KeyA", kAlt), kKeyBell},
        {"Alt-comma", Typed(',', "Comma", kAlt), kKeyNoAction},
        {"AltGr as Ctrl with Alt", Typed(U'ä', "KeyQ", kCtrl | kAlt), 132},
        {"Left", Named("ArrowLeft"), kKeyLeft},
        {"Ctrl-Right", Named("ArrowRight", kCtrl), kKeyWordRight},
        {"Ctrl-End", Named("End", kCtrl), kKeyEraseToEnd},
        {"Up", Named("ArrowUp"), kKeyBell},
        {"Insert", Named("Insert"), kKeyInsert},
        {"Delete", Named("Delete"), kKeyDelete},
        {"Shift-Tab", Named("Tab", kShift), kKeyBell},
        {"Ctrl-Enter", Named("Enter", kCtrl), kKeyInsertOff},
        {"Ctrl-Backspace", Named("Backspace", kCtrl), 127},
        {"Alt-Escape", Named("Escape", kAlt), kKeyNoAction},
        {"F1", Named("F1"), kKeyNoAction},
        {"Shift-F12", Named("F12", kShift), kKeyBell},
        {"F24 with Ctrl", Named("F24", kCtrl), kKeyBell},
        {"Ctrl-Break as the browser names it", Named("Cancel", kCtrl), kKeyBreak},
        {"Ctrl-Pause", Named("Pause", kCtrl), kKeyBreak},
        {"Pause alone", Named("Pause"), std::nullopt},
        {"a key the program does not know", Named("AudioVolumeUp"), std::nullopt},
        {"not a function key", Named("Fn"), std::nullopt},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, each by
        // its label.
        EXPECT_EQ(KeyOfBrowserEvent(c.event), c.key) << c.what;
    }
}

}  // namespace
}  // namespace chill::web
