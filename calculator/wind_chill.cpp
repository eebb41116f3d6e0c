// The wind-chill computation: binary32 constants widened to double, the steps in their order, each operation
// rounded to nearest with ties to even (the default IEEE mode, never changed by this program).
#include "calculator/wind_chill.h"

#include <bit>
#include <cmath>
#include <version>

#include "errors/errors.h"

namespace chill {
namespace {
// The compiler's own bit cast where the C++ library lacks std::bit_cast (the WebAssembly build's).
constexpr double FromBits(std::uint32_t bits) {
#if defined(__cpp_lib_bit_cast)
    return static_cast<double>(std::bit_cast<float>(bits));
#else
    return static_cast<double>(__builtin_bit_cast(float, bits));
#endif
}
}  // namespace

const double WindChillConstants::rootFactor = FromBits(0x406D70A4);
const double WindChillConstants::offset = FromBits(0x40B9EB85);
const double WindChillConstants::velocityFactor = FromBits(0x3E800000);
const double WindChillConstants::temperatureShift = FromBits(0xC2B6CCCD);
const double WindChillConstants::scale = FromBits(0x3DA75254);
const double WindChillConstants::base = FromBits(0x42B6CCCD);

double WindChillBeforeRounding(std::int16_t velocity, std::int16_t temperature) {
    using C = WindChillConstants;
    const double v = velocity;                           // exact
    const double s = std::sqrt(v);                       // rounded
    const double p = s * C::rootFactor;                  // rounded
    const double q = C::offset - v * C::velocityFactor;  // both exact
    const double a = p + q;                              // rounded
    const double u = temperature + C::temperatureShift;  // exact
    const double b = a * u;                              // rounded
    const double k = b * C::scale;                       // rounded
    return k + C::base;                                  // rounded
}

std::int16_t computeWindChill(std::int16_t velocity, std::int16_t temperature) {
    if (velocity < 0) RaiseError(kIllegalFunctionCall);
    const double rounded = std::nearbyint(WindChillBeforeRounding(velocity, temperature));
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
    return static_cast<std::int16_t>(rounded);
}

}  // namespace chill
