// One table of chords, run through every host's mapping: the bytes a terminal sends (through the key decoder),
// the key event records of the Windows console, and the browser's keyboard events as the page hands them over.
// Each chord means the same on every host that can send it; the meanings themselves are the shared table's
// (host_test.cpp), what is tested here is that no host's mapping reaches another entry of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_meanings.h"
#include "terminal/key_decoder.h"
#include "web/browser_keys.h"
#include "windows/key_events.h"

namespace chill {
namespace {

using windows::ConsoleKeyRecord;
namespace vk = windows::vk;
namespace state = windows::state;
using web::BrowserEvent;

constexpr std::uint32_t kLeftCtrl = state::kLeftCtrl;
constexpr std::uint32_t kLeftAlt = state::kLeftAlt;
constexpr std::uint32_t kRightAlt = state::kRightAlt;
constexpr std::uint32_t kShiftKey = state::kShift;
constexpr std::uint16_t kVkA = 'A';
constexpr std::uint16_t kVkOem1 = 0xBA;  // the ';' key of a US keyboard

ConsoleKeyRecord Down(std::uint16_t key, char16_t character = 0, std::uint32_t held = 0) {
    return {true, key, character, held};
}
ConsoleKeyRecord Up(std::uint16_t key, char16_t character = 0, std::uint32_t held = 0) {
    return {false, key, character, held};
}

BrowserEvent Named(std::string_view key, Modifiers modifiers = 0) { return {key, {}, 0, modifiers}; }
BrowserEvent Typed(char32_t character, std::string_view code = {}, Modifiers modifiers = 0, bool altGraph = false) {
    return {{}, code, character, modifiers, altGraph};
}

struct Chord {
    std::string_view what;
    std::vector<KeyCode> keys;              // what the editor gets
    std::optional<std::string> terminal;    // the bytes a terminal sends (none: it sends nothing of its own)
    std::vector<ConsoleKeyRecord> console;  // the console's records, in order (empty: none)
    std::optional<BrowserEvent> browser;
};

std::vector<KeyCode> FromTerminal(const std::string& bytes) {
    terminal::KeyDecoder decoder;
    std::vector<KeyCode> keys;
    for (const char byte : bytes) decoder.Feed(static_cast<std::uint8_t>(byte), keys);
    decoder.Expire(keys);
    return keys;
}

std::vector<KeyCode> FromConsole(const std::vector<ConsoleKeyRecord>& records) {
    windows::ConsoleKeyMapping mapping;
    std::vector<KeyCode> keys;
    for (const ConsoleKeyRecord& record : records) {
        if (const std::optional<KeyCode> key = mapping.KeyOf(record)) keys.push_back(*key);
    }
    return keys;
}

std::vector<KeyCode> FromBrowser(const BrowserEvent& event) {
    const std::optional<KeyCode> key = web::KeyOfBrowserEvent(event);
    return key ? std::vector<KeyCode>{*key} : std::vector<KeyCode>{};
}

std::string E(std::string_view rest) { return "\x1b" + std::string(rest); }

TEST(KeyChords, MeanTheSameOnEveryHost) {
    const std::vector<KeyCode> none;
    const std::vector<KeyCode> bell{kKeyBell};
    const Chord chords[] = {
        {"a", {'a'}, "a", {Down(kVkA, 'a'), Up(kVkA, 'a')}, Typed('a', "KeyA")},
        {"Shift-A",
         {'A'},
         "A",
         {Down(vk::kShift, 0, kShiftKey), Down(kVkA, 'A', kShiftKey)},
         Typed('A', "KeyA", kShift)},
        {"Ctrl-A",
         {1},
         "\x01",
         {Down(vk::kControl, 0, kLeftCtrl), Down(kVkA, 1, kLeftCtrl)},
         Typed('a', "KeyA", kCtrl)},
        {"Ctrl-Shift-A", {1}, "\x01", {Down(kVkA, 1, kLeftCtrl | kShiftKey)}, Typed('A', "KeyA", kCtrl | kShift)},
        {"Ctrl-C, the break", {kKeyBreak}, "\x03", {Down('C', 3, kLeftCtrl)}, Typed('c', "KeyC", kCtrl)},
        {"Ctrl-2, the character 0", bell, std::string(1, '\0'), {Down('2', 0, kLeftCtrl)}, Typed('2', "Digit2", kCtrl)},
        {"Ctrl-6", {30}, "\x1e", {Down('6', 30, kLeftCtrl)}, Typed('6', "Digit6", kCtrl)},
        {"Ctrl with a key that makes no control character",
         none,
         std::nullopt,
         {Down(kVkOem1, 0, kLeftCtrl)},
         Typed(';', "Semicolon", kCtrl)},
        // Alt: the console window of Wine hands the last character over again with the release of Alt.
        {"Alt-A",
         bell,
         E("a"),
         {Down(vk::kMenu, 0, kLeftAlt), Down(kVkA, 'a', kLeftAlt), Up(kVkA, 'a', kLeftAlt), Up(vk::kMenu, 'a')},
         Typed('a', "KeyA", kAlt)},
        {"Alt-Shift-A",
         bell,
         E("A"),
         {Down(vk::kMenu, 0, kLeftAlt), Down(kVkA, 'A', kLeftAlt | kShiftKey)},
         Typed('A', "KeyA", kAlt | kShift)},
        {"Alt-A where the layout makes another character of it",
         bell,
         E("a"),
         {Down(kVkA, U'å', kLeftAlt)},
         Typed(U'å', "KeyA", kAlt)},
        {"Alt-1", bell, E("1"), {Down('1', '1', kLeftAlt), Up(vk::kMenu, '1')}, Typed('1', "Digit1", kAlt)},
        {"Alt-minus",
         bell,
         E("-"),
         {Down(vk::kOemMinus, '-', kLeftAlt), Up(vk::kMenu, '-')},
         Typed('-', "Minus", kAlt)},
        {"Alt-equals",
         bell,
         E("="),
         {Down(vk::kOemPlus, '=', kLeftAlt), Up(vk::kMenu, '=')},
         Typed('=', "Equal", kAlt)},
        {"Alt-comma",
         {kKeyNoAction},
         E(","),
         {Down(0xBC, ',', kLeftAlt), Up(vk::kMenu, ',')},
         Typed(',', "Comma", kAlt)},
        // Ctrl-Alt with a letter is Alt with it.
        {"Ctrl-Alt-A",
         bell,
         E("\x01"),
         {Down(vk::kControl, 0, kLeftCtrl), Down(vk::kMenu, 0, kLeftCtrl | kLeftAlt),
          Down(kVkA, 0, kLeftCtrl | kLeftAlt), Up(vk::kMenu, 0, kLeftCtrl)},
         Typed('a', "KeyA", kCtrl | kAlt)},
        {"Ctrl-Alt-Shift-Z",
         bell,
         E("\x1a"),
         {Down('Z', 26, kLeftCtrl | kLeftAlt | kShiftKey)},
         Typed('Z', "KeyZ", kCtrl | kAlt | kShift)},
        {"Ctrl-Alt-J", bell, E("\n"), {Down('J', 10, kLeftCtrl | kLeftAlt)}, Typed('j', "KeyJ", kCtrl | kAlt)},
        // AltGr (Ctrl with the right Alt on Windows) types what it makes: AltGr-Q of a German keyboard.
        {"AltGr-Q",
         {'@'},
         "@",
         {Down('Q', '@', kLeftCtrl | kRightAlt), Up(vk::kMenu, 0, kLeftCtrl)},
         Typed('@', "KeyQ", kCtrl | kAlt, true)},
        {"AltGr-Q where the browser gives Ctrl-Alt alone",
         {'@'},
         "@",
         {Down('Q', '@', kLeftCtrl | kLeftAlt)},
         Typed('@', "KeyQ", kCtrl | kAlt)},
        {"AltGr-Q where the browser gives neither",
         {'@'},
         "@",
         {Down('Q', '@', kLeftCtrl | kRightAlt)},
         Typed('@', "KeyQ", 0, true)},
        // Alt with the keypad's digits: the character composed, with the release of Alt.
        {"Alt with the keypad's 1 3 0",
         {130},
         "\xc3\xa9",
         {Down(vk::kMenu, 0, kLeftAlt), Down(vk::kNumpad0 + 1, 0, kLeftAlt), Up(vk::kNumpad0 + 1, 0, kLeftAlt),
          Down(vk::kNumpad0 + 3, 0, kLeftAlt), Up(vk::kNumpad0 + 3, 0, kLeftAlt), Down(vk::kNumpad0, 0, kLeftAlt),
          Up(vk::kNumpad0, 0, kLeftAlt), Up(vk::kMenu, U'é')},
         Typed(U'é')},
        {"Alt with the keypad's 6 5, Num Lock off",
         {'A'},
         "A",
         {Down(vk::kMenu, 0, kLeftAlt), Down(vk::kRight, 0, kLeftAlt), Up(vk::kRight, 0, kLeftAlt),
          Down(vk::kClear, 0, kLeftAlt), Up(vk::kClear, 0, kLeftAlt), Up(vk::kMenu, 'A')},
         Typed('A')},
        {"Alt alone", none, std::nullopt, {Down(vk::kMenu, 0, kLeftAlt), Up(vk::kMenu)}, std::nullopt},
        // Named keys.
        {"Left", {kKeyLeft}, E("[D"), {Down(vk::kLeft, 0, state::kEnhancedKey)}, Named("ArrowLeft")},
        {"Ctrl-Left",
         {kKeyWordLeft},
         E("[1;5D"),
         {Down(vk::kLeft, 0, kLeftCtrl | state::kEnhancedKey)},
         Named("ArrowLeft", kCtrl)},
        {"Alt-Left",
         {kKeyNoAction},
         E("[1;3D"),
         {Down(vk::kLeft, 0, kLeftAlt | state::kEnhancedKey)},
         Named("ArrowLeft", kAlt)},
        {"Ctrl-End",
         {kKeyEraseToEnd},
         E("[1;5F"),
         {Down(vk::kEnd, 0, kLeftCtrl | state::kEnhancedKey)},
         Named("End", kCtrl)},
        {"Shift-Tab", bell, E("[Z"), {Down(vk::kTab, 9, kShiftKey)}, Named("Tab", kShift)},
        {"Esc", {kKeyEscape}, E(""), {Down(vk::kEscape, 27)}, Named("Escape")},
        {"Backspace", {kKeyBackspace}, "\x7f", {Down(vk::kBack, 8)}, Named("Backspace")},
        {"Enter", {kKeyEnter}, "\r", {Down(vk::kReturn, 13)}, Named("Enter")},
        {"F1", {kKeyNoAction}, E("OP"), {Down(vk::kF1)}, Named("F1")},
        {"Shift-F1", bell, E("[1;2P"), {Down(vk::kF1, 0, kShiftKey)}, Named("F1", kShift)},
        {"Alt-F1", bell, E("[1;3P"), {Down(vk::kF1, 0, kLeftAlt)}, Named("F1", kAlt)},
        {"Ctrl-Break",
         {kKeyBreak},
         std::nullopt,
         {Down(vk::kCancel, 0, kLeftCtrl | state::kEnhancedKey)},
         Named("Cancel", kCtrl)},
    };
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.what);
        if (chord.terminal) {
            EXPECT_EQ(FromTerminal(*chord.terminal), chord.keys) << "on a terminal";
        }
        if (!chord.console.empty()) {
            EXPECT_EQ(FromConsole(chord.console), chord.keys) << "on the Windows console";
        }
        if (chord.browser) {
            EXPECT_EQ(FromBrowser(*chord.browser), chord.keys) << "on the web page";
        }
    }
}

// A terminal sends Ctrl-Alt with C, H, I or M as Esc and then Ctrl-C, Backspace, Tab or Enter, which it cannot tell
// from those keys typed at once after Esc: those stay Esc and the key, so that no break and no Enter is lost.
TEST(KeyChords, TheTerminalKeepsEscAndTheKeysOfTheirOwnControlBytes) {
    EXPECT_EQ(FromTerminal(E("\x03")), (std::vector<KeyCode>{kKeyEscape, kKeyBreak}));
    EXPECT_EQ(FromTerminal(E("\r")), (std::vector<KeyCode>{kKeyEscape, kKeyEnter}));
    EXPECT_EQ(FromTerminal(E("\t")), (std::vector<KeyCode>{kKeyEscape, kKeyTab}));
    EXPECT_EQ(FromTerminal(E("\x1f")), (std::vector<KeyCode>{kKeyEscape, 31}));
}

}  // namespace
}  // namespace chill
