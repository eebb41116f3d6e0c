// Print items: a text or a whole number, then a separator, written through the output router.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_output.h"

namespace chill {

enum class Separator { Semicolon, LineEnd };

// The characters a whole number prints as: its sign place (a blank or "-"), its digits, one trailing blank.
std::string WholeNumberItemText(std::int16_t value);

void PrintText(ScreenOutput& output, std::string_view text, Separator separator);

// The fit rule: an item with characters, longer than the columns left on a line that has begun, starts on the
// next line. An empty item always fits, also where the redirected output's column has run past the line's end.
inline bool StartsOnNextLine(const ScreenOutput& output, std::size_t length) {
    const int column = output.printColumn();
    return length > 0 && column != 1 && static_cast<int>(length) > ScreenOutput::lineWidth - (column - 1);
}

// A fixed text item (every text of the calculator's pass): inline, as the pass is mostly made of them.
inline void PrintText(ScreenOutput& output, FixedText text, Separator separator) {
    if (StartsOnNextLine(output, text.text().size())) output.WriteLineEnd();
    output.WriteFixed(text);
    if (separator == Separator::LineEnd) output.WriteLineEnd();
}

void PrintWholeNumber(ScreenOutput& output, std::int16_t value, Separator separator);

}  // namespace chill
