// Benchmark of the memory use: the peak resident set of redirected runs of 1,000, 20,000 and 100,000 passes, which
// should stay small and not grow with the number of passes; the stdio reference program is shown beside it.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr int kPassCounts[] = {1'000, 20'000, 100'000};
constexpr long kLimitKiB = 4 * 1024;
// Flat: the median peak of the longest run at most this far above that of the shortest. Run-to-run noise (the
// placement of the libraries and the stack) is about 200 KiB between single runs but far less between medians; a
// leak of one byte per pass would add 97 KiB over the 99,000 extra passes.
constexpr long kFlatKiB = 64;

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 7, "");
    ScratchFolder scratch;

    // The reference's fixed pass bytes, as in the throughput benchmark.
    const PassBytesFiles passBytes = WritePassBytes(options.chill, scratch);
    const std::string& passFile = passBytes.pass;
    const std::string& lastFile = passBytes.last;

    std::printf("Peak resident memory (ru_maxrss of the child) of redirected runs, output to /dev/null\n");
    std::printf("rounds: %d, alternating\n\n", options.rounds);
    std::printf("%10s %12s %16s %16s\n", "passes", "chill KiB", "chill least-most", "stdio ref KiB");
    std::vector<double> chillPeaks;
    for (int passes : kPassCounts) {
        const std::string keys = scratch.File("run" + std::to_string(passes) + ".keys");
        WriteFile(keys, RunKeys(passes));
        std::vector<double> chill;
        std::vector<double> reference;
        for (int round = 0; round < options.rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool product = (round + turn) % 2 == 0;
                const RedirectedRun run =
                    product ? RunRedirected({options.chill}, keys, "/dev/null")
                            : RunRedirected({options.Reference("stdio_passes"), passFile, lastFile}, keys, "/dev/null");
                if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) Fail("a run did not exit with 0");
                (product ? chill : reference).push_back(static_cast<double>(run.usage.ru_maxrss));
            }
        }
        chillPeaks.push_back(Median(chill));
        std::printf("%10d %12.0f %10.0f-%-5.0f %16.0f\n", passes, Median(chill),
                    *std::min_element(chill.begin(), chill.end()), *std::max_element(chill.begin(), chill.end()),
                    Median(reference));
    }
    const double largest = *std::max_element(chillPeaks.begin(), chillPeaks.end());
    const double growth = chillPeaks.back() - chillPeaks.front();
    std::printf("\nchill: largest median %.0f KiB (%.2f MiB); growth from %d to %d passes %.0f KiB\n", largest,
                largest / 1024, kPassCounts[0], kPassCounts[2], growth);
    std::printf("under 4 MiB: %s   flat (growth <= %ld KiB): %s\n", Verdict(largest < kLimitKiB), kFlatKiB,
                Verdict(growth <= kFlatKiB));
    return 0;
}
