// Windows host: the key for one key event of the console input buffer. The event's virtual key is named, or the
// character it types is taken with the character its key types alone, and the chord rules and the meaning come
// from the shared table (host/key_meanings.h). Particular to the console: a character composed on the keypad with
// Alt held arrives as Alt is released; Ctrl-Break is the Break key; Shift, Ctrl, Alt, the Windows keys, the lock
// keys and key releases are no key at all.
//
// The mapping holds no system call: it takes the fields of the console's key event record, with the console's own
// virtual-key codes and control-key bits (checked against the system's header where it is built for Windows), so
// that the one table of chords runs through it on every build.
#pragma once

#include <cstdint>
#include <optional>

#include "console/keys.h"
#include "host/key_meanings.h"

namespace chill::windows {

// The fields of a console key event (KEY_EVENT_RECORD) that name a key.
struct ConsoleKeyRecord {
    bool keyDown = true;
    std::uint16_t virtualKey = 0;
    char16_t character = 0;          // uChar.UnicodeChar
    std::uint32_t controlState = 0;  // dwControlKeyState
};

// The console's virtual keys and control-key bits that the mapping names.
namespace vk {
inline constexpr std::uint16_t kCancel = 0x03, kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D, kShift = 0x10,
                               kControl = 0x11, kMenu = 0x12, kCapital = 0x14, kEscape = 0x1B, kPrior = 0x21,
                               kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
                               kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kLWin = 0x5B, kRWin = 0x5C,
                               kNumpad0 = 0x60, kNumpad9 = 0x69, kF1 = 0x70, kF24 = 0x87, kNumLock = 0x90,
                               kScroll = 0x91, kOemPlus = 0xBB, kOemMinus = 0xBD;
}  // namespace vk
namespace state {
inline constexpr std::uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004, kLeftCtrl = 0x0008,
                               kShift = 0x0010, kEnhancedKey = 0x0100;
}  // namespace state

// The neutral event of a key event; `numpadDigits`: keypad digits were typed since Alt went down.
KeyEvent EventOfRecord(const ConsoleKeyRecord& record, bool numpadDigits);

// The keys of the console's key events in the order they arrive: follows whether keypad digits were typed while
// Alt was held, for the character that the release of Alt brings.
class ConsoleKeyMapping {
public:
    // The key an event stands for, or nothing when it is no key (a release, a modifier alone).
    std::optional<KeyCode> KeyOf(const ConsoleKeyRecord& record);

private:
    bool numpadDigits_ = false;
};

}  // namespace chill::windows
