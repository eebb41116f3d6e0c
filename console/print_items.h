// Print items: a text or a whole number, then a separator, written through the text screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace chill {

enum class Separator { Semicolon, LineEnd };

// The characters a whole number prints as: its sign place (a blank or "-"), its digits, one trailing blank.
std::string WholeNumberItemText(std::int16_t value);

void PrintText(TextScreen& screen, std::string_view text, Separator separator);
void PrintWholeNumber(TextScreen& screen, std::int16_t value, Separator separator);

}  // namespace chill
