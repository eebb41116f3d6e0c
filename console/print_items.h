// Print items: a text or a whole number, then a separator, written through the output router.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_output.h"

namespace chill {

enum class Separator { Semicolon, LineEnd };

// The characters a whole number prints as: its sign place (a blank or "-"), its digits, one trailing blank.
std::string WholeNumberItemText(std::int16_t value);

void PrintText(ScreenOutput& output, std::string_view text, Separator separator);
void PrintText(ScreenOutput& output, FixedText text, Separator separator);
void PrintWholeNumber(ScreenOutput& output, std::int16_t value, Separator separator);

}  // namespace chill
