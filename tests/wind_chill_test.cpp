// The wind-chill computation: the reference table, the rounding boundaries, and the two errors.
#include "calculator/wind_chill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <optional>

#include "errors/errors.h"

namespace chill {
namespace {

struct Case {
    int velocity;
    int temperature;
    double before;              // W before rounding, where there is one
    std::optional<int> result;  // nothing when an error is raised
    ErrorCode error;            // the error raised, 0 for none
};

std::optional<ErrorCode> Raised(int velocity, int temperature, std::int16_t& result) {
    try {
        result = computeWindChill(static_cast<std::int16_t>(velocity), static_cast<std::int16_t>(temperature));
        return std::nullopt;
    } catch (const RunTimeError& error) {
        return error.code;
    }
}

TEST(WindChill, ReferenceTable) {
    const Case cases[] = {
        {0, 0, 48.0145249, 48, 0},
        {0, 20, 57.5080645, 58, 0},
        {4, 20, 20.0577649, 20, 0},
        {15, 20, -4.4352457, -4, 0},
        {20, 0, -38.5445390, -39, 0},
        {25, 0, -43.8342489, -44, 0},
        {45, -10, -69.7099517, -70, 0},
        {10, 32, 18.4012335, 18, 0},
        {264, 32767, 332.6394843, 333, 0},
        {265, 32767, -30.2669216, -30, 0},
        {32767, 91, 336.9704926, 337, 0},
        {840, -3771, 30594.5000000016, 30595, 0},
        {0, 4147, 2016.4999568, 2016, 0},
        {0, -27662, -13082.5000676, -13083, 0},
        {6, -29929, -32768.4631050, -32768, 0},
        {5, 31202, 32767.4798724, 32767, 0},
        {31536, 36, 32767.4961800, 32767, 0},
        {8, -28028, -32768.7346906, std::nullopt, kOverflow},
        {6, 29944, 32767.5918335, std::nullopt, kOverflow},
        {100, -32768, -47990.0176873, std::nullopt, kOverflow},
        {-1, 0, NAN, std::nullopt, kIllegalFunctionCall},
        {-1, 32767, NAN, std::nullopt, kIllegalFunctionCall},
        {-32768, -32768, NAN, std::nullopt, kIllegalFunctionCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "V=" << c.velocity << " T=" << c.temperature);
        std::int16_t result = 12345;
        const auto error = Raised(c.velocity, c.temperature, result);
        if (c.result) {
            EXPECT_FALSE(error.has_value());
            EXPECT_EQ(result, *c.result);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, c.error);
            EXPECT_EQ(result, 12345) << "nothing is stored when an error is raised";
        }
        if (!std::isnan(c.before)) {
            EXPECT_NEAR(WindChillBeforeRounding(static_cast<std::int16_t>(c.velocity),
                                                static_cast<std::int16_t>(c.temperature)),
                        c.before, 5e-7);
        }
    }
}

// Each constant is the single-precision value of the formula's decimal constant, widened to double (not the double
// nearest the decimal: with those, the rounding boundaries of the reference table above come out otherwise).
TEST(WindChill, ConstantsAreTheSinglePrecisionValuesOfTheFormula) {
    struct Constant {
        const char* name;
        double value;
        float single;
    };
    using C = WindChillConstants;
    const Constant constants[] = {
        {"rootFactor", C::rootFactor, 3.71F},
        {"offset", C::offset, 5.81F},
        {"velocityFactor", C::velocityFactor, 0.25F},
        {"temperatureShift", C::temperatureShift, -91.4F},
        {"scale", C::scale, 0.0817F},
        {"base", C::base, 91.4F},
    };
    for (const Constant& c : constants) {
        EXPECT_EQ(c.value, static_cast<double>(c.single)) << c.name << ": " << std::hexfloat << c.value;
    }
}

// Every temperature at the two velocities where the factor changes sign stays in range; at every velocity
// some temperature (91) does.
TEST(WindChill, VelocitiesWithEveryTemperatureInRange) {
    for (int velocity : {264, 265}) {
        for (int temperature = -32768; temperature <= 32767; temperature += 1) {
            std::int16_t result = 0;
            ASSERT_FALSE(Raised(velocity, temperature, result).has_value()) << velocity << " " << temperature;
            ASSERT_GE(result, -151);
            ASSERT_LE(result, 333);
        }
    }
    for (int velocity = 0; velocity <= 32767; velocity += 97) {
        std::int16_t result = 0;
        EXPECT_FALSE(Raised(velocity, 91, result).has_value()) << velocity;
    }
}

}  // namespace
}  // namespace chill
