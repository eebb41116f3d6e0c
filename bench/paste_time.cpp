// Benchmark of a paste: the time from 100,000 digits and an Enter written at the velocity prompt to the prompt asked
// again (the entry taken at once, not one repaint per byte), and the bytes written meanwhile.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr int kDigits = 100'000;
constexpr int kTargetMs = 2000;

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 5, "");
    std::vector<double> ms;
    std::vector<double> bytes;
    std::printf("A paste of %d digits and Enter at the velocity prompt (80x25 pseudo-terminal)\n\n", kDigits);
    std::printf("%5s %10s %10s\n", "round", "ms", "bytes");
    for (int round = 0; round < options.rounds; ++round) {
        PtyProgram child({options.chill});
        child.AwaitVelocityPrompt();
        const std::size_t mark = child.output().size();
        const std::int64_t start = NowNs();
        child.Type(std::string(kDigits, '7') + "\r");
        std::string after;
        if (child.ReadUntilText("Redo from startPlease enter the present wind velocity? ", 60'000, &after) == 0) {
            Fail("the prompt was not asked again");
        }
        ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
        bytes.push_back(static_cast<double>(child.output().size() - mark));
        std::printf("%5d %10.1f %10.0f\n", round + 1, ms.back(), bytes.back());
        child.Stop(SIGKILL);
    }
    const double median = Median(ms);
    std::printf("\nmedian %.1f ms, %.0f bytes   target at most %d ms: %s\n", median, Median(bytes), kTargetMs,
                Verdict(median <= kTargetMs));
    return 0;
}
