// Windows host: console key events named for the shared table.
#include "windows/key_events.h"

#include <array>

#ifdef _WIN32
#include <windows.h>
#endif

namespace chill::windows {
namespace {

#ifdef _WIN32
static_assert(vk::kCancel == VK_CANCEL && vk::kBack == VK_BACK && vk::kTab == VK_TAB && vk::kClear == VK_CLEAR &&
              vk::kReturn == VK_RETURN && vk::kShift == VK_SHIFT && vk::kControl == VK_CONTROL &&
              vk::kMenu == VK_MENU && vk::kCapital == VK_CAPITAL && vk::kEscape == VK_ESCAPE &&
              vk::kPrior == VK_PRIOR && vk::kNext == VK_NEXT && vk::kEnd == VK_END && vk::kHome == VK_HOME &&
              vk::kLeft == VK_LEFT && vk::kUp == VK_UP && vk::kRight == VK_RIGHT && vk::kDown == VK_DOWN &&
              vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE && vk::kLWin == VK_LWIN && vk::kRWin == VK_RWIN &&
              vk::kNumpad0 == VK_NUMPAD0 && vk::kNumpad9 == VK_NUMPAD9 && vk::kF1 == VK_F1 && vk::kF24 == VK_F24 &&
              vk::kNumLock == VK_NUMLOCK && vk::kScroll == VK_SCROLL && vk::kOemPlus == VK_OEM_PLUS &&
              vk::kOemMinus == VK_OEM_MINUS);
static_assert(state::kRightAlt == RIGHT_ALT_PRESSED && state::kLeftAlt == LEFT_ALT_PRESSED &&
              state::kRightCtrl == RIGHT_CTRL_PRESSED && state::kLeftCtrl == LEFT_CTRL_PRESSED &&
              state::kShift == SHIFT_PRESSED && state::kEnhancedKey == ENHANCED_KEY);
#endif

constexpr std::uint32_t kAltKeys = state::kLeftAlt | state::kRightAlt;
constexpr std::uint32_t kCtrlKeys = state::kLeftCtrl | state::kRightCtrl;

// The console's virtual keys that are named keys.
struct VirtualKeyName {
    std::uint16_t virtualKey;
    NamedKey key;
};

constexpr std::array kNamedVirtualKeys = {
    VirtualKeyName{vk::kUp, NamedKey::Up},          VirtualKeyName{vk::kDown, NamedKey::Down},
    VirtualKeyName{vk::kRight, NamedKey::Right},    VirtualKeyName{vk::kLeft, NamedKey::Left},
    VirtualKeyName{vk::kHome, NamedKey::Home},      VirtualKeyName{vk::kEnd, NamedKey::End},
    VirtualKeyName{vk::kInsert, NamedKey::Insert},  VirtualKeyName{vk::kDelete, NamedKey::Delete},
    VirtualKeyName{vk::kPrior, NamedKey::PageUp},   VirtualKeyName{vk::kNext, NamedKey::PageDown},
    VirtualKeyName{vk::kClear, NamedKey::Clear},    VirtualKeyName{vk::kReturn, NamedKey::Enter},
    VirtualKeyName{vk::kTab, NamedKey::Tab},        VirtualKeyName{vk::kEscape, NamedKey::Escape},
    VirtualKeyName{vk::kBack, NamedKey::Backspace}, VirtualKeyName{vk::kCancel, NamedKey::Break},
};

bool IsModifierOrLock(std::uint16_t virtualKey) {
    switch (virtualKey) {
        case vk::kShift:
        case vk::kControl:
        case vk::kMenu:
        case vk::kLWin:
        case vk::kRWin:
        case vk::kCapital:
        case vk::kNumLock:
        case vk::kScroll:
            return true;
        default:
            return false;
    }
}

// A digit key of the keypad, with Num Lock on (the numpad keys) or off (the editing keys that are not the
// enhanced ones of their own block).
bool IsKeypadDigit(const ConsoleKeyRecord& record) {
    const std::uint16_t key = record.virtualKey;
    if (key >= vk::kNumpad0 && key <= vk::kNumpad9) return true;
    if ((record.controlState & state::kEnhancedKey) != 0) return false;
    switch (key) {
        case vk::kInsert:
        case vk::kEnd:
        case vk::kDown:
        case vk::kNext:
        case vk::kLeft:
        case vk::kClear:
        case vk::kRight:
        case vk::kHome:
        case vk::kUp:
        case vk::kPrior:
            return true;
        default:
            return false;
    }
}

Modifiers ModifiersOf(std::uint32_t state) {
    Modifiers modifiers = 0;
    if ((state & state::kShift) != 0) modifiers |= kShift;
    if ((state & kAltKeys) != 0) modifiers |= kAlt;
    if ((state & kCtrlKeys) != 0) modifiers |= kCtrl;
    return modifiers;
}

// The character that a key types with nothing held, where its virtual key tells it: a letter, a digit, '-', '='.
char32_t UnshiftedCharacter(std::uint16_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 'a';
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
    if (virtualKey == vk::kOemMinus) return '-';
    if (virtualKey == vk::kOemPlus) return '=';
    return 0;
}

// A typed UTF-16 unit: the code page has nothing beyond the Basic Multilingual Plane, so half of a surrogate pair
// types nothing the program knows.
char32_t CharacterOf(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFF : unit; }

}  // namespace

KeyEvent EventOfRecord(const ConsoleKeyRecord& record, bool numpadDigits) {
    KeyEvent event;
    event.modifiers = ModifiersOf(record.controlState);
    event.character = CharacterOf(record.character);
    if (!record.keyDown) {
        event.altRelease = true;
        event.numpadDigits = numpadDigits;
        return event;
    }
    for (const VirtualKeyName& row : kNamedVirtualKeys) {
        if (row.virtualKey == record.virtualKey) event.named = row.key;
    }
    if (record.virtualKey >= vk::kF1 && record.virtualKey <= vk::kF24) event.named = NamedKey::Function;
    event.unshifted = UnshiftedCharacter(record.virtualKey);
    return event;
}

std::optional<KeyCode> ConsoleKeyMapping::KeyOf(const ConsoleKeyRecord& record) {
    const bool altHeld = (record.controlState & kAltKeys) != 0;
    if (record.virtualKey == vk::kMenu) {
        if (record.keyDown) {
            numpadDigits_ = false;
            return std::nullopt;
        }
        const bool digits = numpadDigits_;
        numpadDigits_ = false;
        return MeaningOfEvent(EventOfRecord(record, digits));
    }
    if (!record.keyDown || IsModifierOrLock(record.virtualKey)) return std::nullopt;
    if (altHeld && (record.controlState & kCtrlKeys) == 0 && IsKeypadDigit(record)) {
        numpadDigits_ = true;
        return std::nullopt;  // a digit of the character being composed
    }
    return MeaningOfEvent(EventOfRecord(record, false));
}

}  // namespace chill::windows
