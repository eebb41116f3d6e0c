// Test support: the texts the program shows, as the tests and benchmarks expect them, in one place.
#pragma once

#include <string>
#include <string_view>

namespace chill::testing {

// The prompts, each with the blank after its question mark (where the entry starts).
inline constexpr std::string_view kVelocityPrompt = "      Please enter the present wind velocity? ";
inline constexpr std::string_view kTemperaturePrompt =
    "      Please enter the present temperature in degrees Farenheit? ";
inline constexpr std::string_view kRunAgainPrompt = "                         (R)un again, or (E)xit? ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view kRedoFromStart = "Redo from start";
inline constexpr std::string_view kResultOfFifteenAndTwenty =
    "            The windchill temperature is -4  degrees Farenheit.";

// Where the screen shows the prompts (row, and the column where the entry starts).
inline constexpr int kVelocityRow = 10;
inline constexpr int kVelocityColumn = 47;
inline constexpr int kTemperatureRow = 14;
inline constexpr int kTemperatureColumn = 66;

// A text as a row of the screen shows it: without its trailing blanks.
inline std::string AsRow(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The key-label row, all 80 columns: the numbers 1 to 10, each at the start of its eight columns.
inline std::string KeyLabelRow() {
    std::string row;
    for (int key = 1; key <= 9; ++key) row += std::to_string(key) + std::string(7, ' ');
    return row + "10" + std::string(6, ' ');
}

}  // namespace chill::testing
