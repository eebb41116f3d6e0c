// Windows host: the key for one key event of the console input buffer. The event's virtual key is mapped to a
// named key, or its character to a typed character, and the meaning comes from the shared table
// (host/key_meanings.h). Particular to the console: AltGr (Ctrl with the right Alt) types characters; a character
// composed on the keypad with Alt held arrives as Alt is released; Ctrl-Break is the Break key; Shift, Ctrl, Alt,
// the Windows keys, the lock keys and key releases are no key at all.
#pragma once

#include <windows.h>

#include <optional>

#include "console/keys.h"

namespace chill::windows {

// The key a key event stands for, or nothing when it is no key (a release, a modifier alone).
std::optional<KeyCode> KeyOfEvent(const KEY_EVENT_RECORD& event);

}  // namespace chill::windows
