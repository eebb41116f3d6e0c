// The control codes that the console acts on when they are written, by name.
#pragma once

#include <cstdint>

namespace chill::control {

inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;  // plain output only: the cursor one column back
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kHome = 11;      // the cursor to the top-left of the text window
inline constexpr std::uint8_t kFormFeed = 12;  // clears the screen
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;

// The line end that redirected output and plain output write.
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace chill::control
