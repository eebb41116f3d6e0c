// The calculator loop: the screen script of one pass, run again while the answer is "R" or "r".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/program_io.h"

namespace chill {

struct CalculatorVariables {
    std::int16_t exitFlag = 0;
    std::int16_t windVelocity = 0;
    std::int16_t temperature = 0;
    std::int16_t windChill = 0;
    std::string answer;
};

// The banner's first two lines: the maker's name (32 characters) and postal address (30 characters).
inline constexpr std::string_view kMakerName = "Frostline Weather Instruments Co";
inline constexpr std::string_view kMakerAddress = "1200 Harbor Road, Eastvale, ME";
static_assert(kMakerName.size() == 32 && kMakerAddress.size() == 30);

// The module name that error reports give for the calculator's code.
inline constexpr std::string_view kModuleName = "CHILL   ";

// Runs passes until the answer ends the program; never returns.
[[noreturn]] void CalculatorLoop(ProgramIo& io, CalculatorVariables& variables);

// The whole program: the calculator loop with its variables as they are at start.
[[noreturn]] void RunCalculator(ProgramIo& io);

}  // namespace chill
