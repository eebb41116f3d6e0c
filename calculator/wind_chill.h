// The wind-chill computation and its arithmetic rules.
#pragma once

#include <cstdint>

namespace chill {

// The six constants of the formula, each a binary32 value given by its bit pattern and widened unchanged.
struct WindChillConstants {
    static const double rootFactor;        // 3.71
    static const double offset;            // 5.81
    static const double velocityFactor;    // 0.25
    static const double temperatureShift;  // -91.4
    static const double scale;             // 0.0817
    static const double base;              // 91.4
};

// The wind chill in degrees Fahrenheit for a velocity in miles per hour and a temperature in degrees Fahrenheit.
// Raises error 5 for a negative velocity (before any arithmetic) and error 6 when the rounded result does not
// fit a whole number.
std::int16_t computeWindChill(std::int16_t velocity, std::int16_t temperature);

// W, the value before the final rounding, for a velocity of 0 or more.
double WindChillBeforeRounding(std::int16_t velocity, std::int16_t temperature);

}  // namespace chill
