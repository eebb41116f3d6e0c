// Long check of the calculator layer: every input pair of the wind-chill computation against a 64-bit reference.
//
// For every velocity 0..32767 and every temperature -32768..32767 the result of chill::computeWindChill (and of
// chill::WindChillBeforeRounding with the same rounding and range test, for the bulk) is compared with the same ten
// steps evaluated independently in x87 long double (64-bit significand), with sqrtl and nearbyintl. The real function
// is called for every pair whose reference raises the overflow error and for a regular sample of the others. Negative
// velocities are checked for the illegal-function-call error over a sample of temperatures.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calculator/wind_chill.h"
#include "errors/errors.h"

static_assert(std::numeric_limits<long double>::digits == 64, "the reference needs the x87 double-extended format");

namespace {

// One pair's outcome: the whole-number result, or the overflow error.
struct Outcome {
    bool overflow;
    long result;  // meaningful only without overflow

    bool operator==(const Outcome&) const = default;
};

long double FromBitsExtended(std::uint32_t bits) { return static_cast<long double>(std::bit_cast<float>(bits)); }

const long double kRootFactor = FromBitsExtended(0x406D70A4);
const long double kOffset = FromBitsExtended(0x40B9EB85);
const long double kVelocityFactor = FromBitsExtended(0x3E800000);
const long double kTemperatureShift = FromBitsExtended(0xC2B6CCCD);
const long double kScale = FromBitsExtended(0x3DA75254);
const long double kBase = FromBitsExtended(0x42B6CCCD);

// W in the double-extended format, each step rounded to 64 significant bits (the x87 registers hold exactly this
// format and have no fused multiply-add, so each named step is one rounding).
long double ReferenceW(int velocity, int temperature) {
    const long double v = static_cast<long double>(velocity);
    const long double s = sqrtl(v);
    const long double p = s * kRootFactor;
    const long double vq = v * kVelocityFactor;
    const long double q = kOffset - vq;
    const long double a = p + q;
    const long double u = static_cast<long double>(temperature) + kTemperatureShift;
    const long double b = a * u;
    const long double k = b * kScale;
    const long double w = k + kBase;
    return w;
}

Outcome RoundAndTest(long double w) {
    const long double rounded = nearbyintl(w);
    if (!(rounded >= -32768.0L && rounded <= 32767.0L)) return {true, 0};
    return {false, static_cast<long>(rounded)};
}

Outcome BulkOutcome(std::int16_t velocity, std::int16_t temperature) {
    const double rounded = std::nearbyint(chill::WindChillBeforeRounding(velocity, temperature));
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return {true, 0};
    return {false, static_cast<long>(rounded)};
}

// The real function. `otherError` receives the code of any error other than overflow (0 when none).
Outcome RealOutcome(std::int16_t velocity, std::int16_t temperature, chill::ErrorCode& otherError) {
    otherError = 0;
    try {
        return {false, chill::computeWindChill(velocity, temperature)};
    } catch (const chill::RunTimeError& error) {
        if (error.code != chill::kOverflow) otherError = error.code;
        return {true, 0};
    }
}

std::string Describe(const Outcome& outcome) {
    return outcome.overflow ? std::string("error 6") : std::to_string(outcome.result);
}

// The smallest distance of W from a halfway point between two integers.
struct NearestTie {
    long double distance = std::numeric_limits<long double>::infinity();
    long double w = 0;
    int velocity = 0;
    int temperature = 0;

    void Offer(long double candidateDistance, long double candidateW, int v, int t) {
        if (candidateDistance < distance) {
            distance = candidateDistance;
            w = candidateW;
            velocity = v;
            temperature = t;
        }
    }
    void Merge(const NearestTie& other) { Offer(other.distance, other.w, other.velocity, other.temperature); }
};

struct Totals {
    std::uint64_t pairsChecked = 0;      // non-negative velocities, every temperature
    std::uint64_t mismatches = 0;        // any disagreement, bulk or real function
    std::uint64_t overflowPairs = 0;     // pairs whose reference raises error 6
    std::uint64_t realCalls = 0;         // calls of computeWindChill on non-negative velocities
    std::uint64_t exactTies = 0;         // pairs with W exactly halfway
    std::uint64_t negativeCalls = 0;     // calls with a negative velocity
    std::uint64_t negativeFailures = 0;  // of those, the ones not raising error 5
    NearestTie nearestAll;
    NearestTie nearestInRange;

    void Merge(const Totals& other) {
        pairsChecked += other.pairsChecked;
        mismatches += other.mismatches;
        overflowPairs += other.overflowPairs;
        realCalls += other.realCalls;
        exactTies += other.exactTies;
        negativeCalls += other.negativeCalls;
        negativeFailures += other.negativeFailures;
        nearestAll.Merge(other.nearestAll);
        nearestInRange.Merge(other.nearestInRange);
    }
};

constexpr std::size_t kMaxReported = 10;
constexpr int kSampleStride = 61;  // every 61st in-range pair also goes through computeWindChill

std::mutex reportLock;
std::vector<std::string> reported;

void Report(const char* what, int v, int t, const std::string& real, const std::string& reference, double w,
            long double wReference) {
    const std::lock_guard<std::mutex> lock(reportLock);
    if (reported.size() >= kMaxReported) return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s: V=%d T=%d computeWindChill=%s reference=%s (W double %.10f, long double %.10Lf)", what, v, t,
                  real.c_str(), reference.c_str(), w, wReference);
    reported.emplace_back(line);
}

// The sample of temperatures for the negative velocities: the ends, the values near zero and 91, and a stride.
std::vector<int> NegativeVelocityTemperatures() {
    std::vector<int> temperatures = {-32768, -32767, -1, 0, 1, 91, 32766, 32767};
    for (int t = -32768; t <= 32767; t += 997) temperatures.push_back(t);
    std::sort(temperatures.begin(), temperatures.end());
    temperatures.erase(std::unique(temperatures.begin(), temperatures.end()), temperatures.end());
    return temperatures;
}

void CheckVelocity(int v, Totals& totals) {
    const auto velocity = static_cast<std::int16_t>(v);
    for (int t = -32768; t <= 32767; ++t) {
        const auto temperature = static_cast<std::int16_t>(t);
        const long double wReference = ReferenceW(v, t);
        const Outcome reference = RoundAndTest(wReference);
        const Outcome bulk = BulkOutcome(velocity, temperature);
        ++totals.pairsChecked;

        const long double distance = fabsl(wReference - (floorl(wReference) + 0.5L));
        totals.nearestAll.Offer(distance, wReference, v, t);
        if (!reference.overflow) totals.nearestInRange.Offer(distance, wReference, v, t);
        if (distance == 0.0L) ++totals.exactTies;

        bool mismatch = false;
        if (!(bulk == reference)) {
            mismatch = true;
            Report("bulk mismatch", v, t, Describe(bulk), Describe(reference),
                   chill::WindChillBeforeRounding(velocity, temperature), wReference);
        }
        if (reference.overflow) ++totals.overflowPairs;
        if (reference.overflow || bulk.overflow || (t + 32768 + v) % kSampleStride == 0) {
            ++totals.realCalls;
            chill::ErrorCode otherError = 0;
            const Outcome real = RealOutcome(velocity, temperature, otherError);
            if (otherError != 0 || !(real == reference)) {
                mismatch = true;
                const std::string realText = otherError != 0 ? "error " + std::to_string(otherError) : Describe(real);
                Report("computeWindChill mismatch", v, t, realText, Describe(reference),
                       chill::WindChillBeforeRounding(velocity, temperature), wReference);
            }
        }
        if (mismatch) ++totals.mismatches;
    }
}

void CheckNegativeVelocity(int v, const std::vector<int>& temperatures, Totals& totals) {
    for (const int t : temperatures) {
        ++totals.negativeCalls;
        chill::ErrorCode code = 0;
        try {
            (void)chill::computeWindChill(static_cast<std::int16_t>(v), static_cast<std::int16_t>(t));
        } catch (const chill::RunTimeError& error) {
            code = error.code;
        }
        if (code != chill::kIllegalFunctionCall) {
            ++totals.negativeFailures;
            Report("negative velocity", v, t, code == 0 ? "a result" : "error " + std::to_string(code), "error 5", 0.0,
                   0.0L);
        }
    }
}

}  // namespace

int main() {
    if (std::fegetround() != FE_TONEAREST) {
        std::fprintf(stderr, "the rounding mode is not round-to-nearest\n");
        return 2;
    }
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<int> negativeTemperatures = NegativeVelocityTemperatures();

    // Work items: velocities -32768..32767, handed out one at a time from the largest velocities down (where the
    // overflow errors, and so the exceptions, are most frequent), so the threads finish together.
    std::atomic<int> next{32767};
    std::vector<Totals> perThread(threadCount);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < threadCount; ++i) {
            threads.emplace_back([&, i] {
                Totals& totals = perThread[i];
                for (int v = next.fetch_sub(1); v >= -32768; v = next.fetch_sub(1)) {
                    if (v >= 0) {
                        CheckVelocity(v, totals);
                    } else {
                        CheckNegativeVelocity(v, negativeTemperatures, totals);
                    }
                }
            });
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    Totals totals;
    for (const Totals& part : perThread) totals.Merge(part);

    std::printf("pairs checked:                 %" PRIu64 " (velocities 0..32767, temperatures -32768..32767)\n",
                totals.pairsChecked);
    std::printf("mismatches:                    %" PRIu64 "\n", totals.mismatches);
    for (const std::string& line : reported) std::printf("  %s\n", line.c_str());
    std::printf("pairs raising error 6:         %" PRIu64 "\n", totals.overflowPairs);
    std::printf("computeWindChill calls:        %" PRIu64 " (every error-6 pair and 1 in %d of the others)\n",
                totals.realCalls, kSampleStride);
    std::printf("negative-velocity calls:       %" PRIu64
                " (velocities -32768..-1, %zu temperatures each), "
                "not raising error 5: %" PRIu64 "\n",
                totals.negativeCalls, negativeTemperatures.size(), totals.negativeFailures);
    std::printf("W exactly halfway:             %" PRIu64 " pairs\n", totals.exactTies);
    std::printf("nearest W to a .5 boundary:    V=%d T=%d W=%.13Lf distance %.6Le\n", totals.nearestAll.velocity,
                totals.nearestAll.temperature, totals.nearestAll.w, totals.nearestAll.distance);
    std::printf("  among results in range:      V=%d T=%d W=%.13Lf distance %.6Le\n", totals.nearestInRange.velocity,
                totals.nearestInRange.temperature, totals.nearestInRange.w, totals.nearestInRange.distance);
    std::printf("elapsed wall time:             %.2f s\n", elapsed.count());
    std::printf("threads:                       %u\n", threadCount);

    const bool failed = totals.mismatches != 0 || totals.negativeFailures != 0;
    std::printf("%s\n", failed ? "FAILED" : "OK");
    return failed ? 1 : 0;
}
