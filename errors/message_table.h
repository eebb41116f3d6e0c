// The message table: every fixed text of the run-time frame, looked up by a 16-bit key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "errors/errors.h"

namespace chill {

// High byte: the class; low byte: the number within the class.
using MessageKey = std::uint16_t;

struct MessageEntry {
    MessageKey key;
    std::string_view text;
};

// Keys used by name.
inline constexpr MessageKey kUnprintableError = 0x10FF;
inline constexpr MessageKey kRedoFromStart = 0x8000;
inline constexpr MessageKey kHitAnyKey = 0x8007;
inline constexpr MessageKey kInFragment = 0x8008;
inline constexpr MessageKey kModuleFragment = 0x800B;
inline constexpr MessageKey kAtAddressFragment = 0x800C;
inline constexpr MessageKey kBreakNotice = 0x800D;
inline constexpr MessageKey kNoLineNumber = 0x9400;
inline constexpr MessageKey kRunTimeErrorPrefix = 0x9AFF;
inline constexpr MessageKey kEndMarker = 0xFFFF;

// The table in its order, the end marker last.
std::span<const MessageEntry> MessageTable();

// Scans from the first entry to the end marker; nothing when no entry has the key.
std::optional<std::string_view> FindMessage(MessageKey key);

// The key of an error code: 0x1000 + n for a numbered error n, the code itself otherwise.
constexpr MessageKey MessageKeyOf(ErrorCode code) {
    return (code & 0xFF00) == 0 ? static_cast<MessageKey>(0x1000 + code) : code;
}

}  // namespace chill
