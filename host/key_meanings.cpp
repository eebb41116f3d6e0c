// What every key means: the one table.
#include "host/key_meanings.h"

#include <array>

#include "console/cp437.h"

namespace chill {
namespace {

// What a key delivers: alone, with Shift alone, with Ctrl (or Ctrl-Shift), with anything holding Alt or Meta.
struct KeyActions {
    NamedKey key;
    KeyCode plain;
    KeyCode shifted;
    KeyCode withCtrl;
    // This column also serves combinations that include Ctrl or Shift, because MeaningOf tests for
    // Alt and Meta before it falls back to withCtrl.
    KeyCode withAlt;
};

constexpr KeyCode kDelCharacter = 127;

// Each NamedKey needs one row here; a key without a row would silently do nothing, since MeaningOf
// ends with kKeyNoAction. The row order does not matter.
constexpr std::array kKeyActions = {
    KeyActions{NamedKey::Up, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::Down, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::Right, kKeyRight, kKeyRight, kKeyWordRight, kKeyNoAction},
    KeyActions{NamedKey::Left, kKeyLeft, kKeyLeft, kKeyWordLeft, kKeyNoAction},
    KeyActions{NamedKey::Home, kKeyHome, kKeyHome, kKeyBell, kKeyNoAction},
    KeyActions{NamedKey::End, kKeyEnd, kKeyEnd, kKeyEraseToEnd, kKeyNoAction},
    KeyActions{NamedKey::Insert, kKeyInsert, kKeyInsert, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::Delete, kKeyDelete, kKeyDelete, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::PageUp, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    KeyActions{NamedKey::PageDown, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    KeyActions{NamedKey::BackTab, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
    KeyActions{NamedKey::Function, kKeyNoAction, kKeyBell, kKeyBell, kKeyBell},
    KeyActions{NamedKey::Clear, kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::Enter, kKeyEnter, kKeyEnter, kKeyInsertOff, kKeyNoAction},
    KeyActions{NamedKey::Tab, kKeyTab, kKeyBell, kKeyNoAction, kKeyNoAction},
    KeyActions{NamedKey::Escape, kKeyEscape, kKeyEscape, kKeyEscape, kKeyNoAction},
    KeyActions{NamedKey::Backspace, kKeyBackspace, kKeyBackspace, kDelCharacter, kKeyNoAction},
    KeyActions{NamedKey::Break, kKeyBreak, kKeyBreak, kKeyBreak, kKeyBreak},
};

constexpr bool IsAltBellCharacter(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '=';
}

constexpr char32_t kTypedNothing = 253;  // the byte 253 typed at the keyboard does nothing

}  // namespace

KeyCode MeaningOf(NamedKey key, Modifiers modifiers) {
    // Unknown bits are dropped first, because the tests for no modifier and for Shift alone
    // compare the whole value: 17 becomes 1 and still counts as Shift.
    modifiers &= kAllModifiers;
    for (const KeyActions& row : kKeyActions) {
        if (row.key != key) continue;
        if (modifiers == 0) return row.plain;
        if (modifiers == kShift) return row.shifted;
        // Ctrl with Alt, value 6, is caught here. Only Ctrl and Ctrl-Shift, values 4 and 5, are
        // left for the last return.
        if ((modifiers & (kAlt | kMeta)) != 0) return row.withAlt;
        return row.withCtrl;
    }
    return kKeyNoAction;
}

std::optional<KeyCode> MeaningOfCharacter(char32_t character, Modifiers modifiers) {
    // Alt and Meta are decided before any conversion, so a character outside the code page gives
    // kKeyNoAction here, not an empty result, and Alt with a control character does nothing.
    if ((modifiers & (kAlt | kMeta)) != 0) return IsAltBellCharacter(character) ? kKeyBell : kKeyNoAction;
    if (character == 0) return kKeyBell;  // Ctrl-2
    if (character == kKeyBreak) return kKeyBreak;
    if (character < 32) return static_cast<KeyCode>(character);
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte) return std::nullopt;
    // The comparison uses the converted byte, not the code point: superscript two, U+00B2, is byte
    // 253 in code page 437 and so does nothing.
    return *byte == kTypedNothing ? kKeyNoAction : KeyCode{*byte};
}

}  // namespace chill
