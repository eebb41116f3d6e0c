// Code page 437: the glyph of every character byte, as Unicode and as UTF-8, and the way back for typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace chill {

// The Unicode code point that shows the glyph of a byte (0 and 255 show as blanks).
char32_t Cp437ToUnicode(std::uint8_t byte);

// The UTF-8 bytes of that glyph.
std::string_view Cp437Utf8(std::uint8_t byte);

// The byte whose glyph a typed code point is, for the bytes 32 to 255 (the symbols of the bytes 1 to 31 are
// not taken back: typing them must not act as control keys). Nothing when the code page has no such glyph.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

}  // namespace chill
