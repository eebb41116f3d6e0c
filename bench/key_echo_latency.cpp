// Benchmark of the echo latency: the time from a key written to the pseudo-terminal's master to its echo read back,
// against a C program that echoes the raw bytes straight back.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr int kKeysPerRound = 100;
constexpr int kKeysPerEntry = 50;      // then Ctrl-U empties the entry, unmeasured
constexpr std::string_view kKey = "k";  // a letter that no control sequence of either program contains
constexpr std::string_view kEraseEntry = "\x15";

struct Program {
    const char* name;
    std::vector<std::string> argv;
};

// Types kKeysPerRound keys, each once the echo of the one before has arrived and the screen is quiet again.
void Measure(const Program& program, std::vector<double>& latenciesUs) {
    PtyProgram child(program.argv);
    child.Collect(5000, 100);  // the prompt
    for (int key = 0; key < kKeysPerRound; ++key) {
        if (key > 0 && key % kKeysPerEntry == 0) {
            child.Type(kEraseEntry);
            child.Collect(1000, 20);
        }
        std::string echo;
        const std::int64_t typed = NowNs();
        child.Type(kKey);
        const std::int64_t seen = child.ReadUntilText(kKey, 2000, &echo);
        if (seen == 0) Fail(std::string(program.name) + " did not echo the key");
        latenciesUs.push_back(static_cast<double>(seen - typed) / 1e3);
        child.Collect(2, 2);  // the rest of the frame, if any
    }
    child.Stop(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 5, "");
    const Program programs[] = {
        {"chill", {options.chill}},
        {"raw echo", {options.Reference("raw_echo")}},
    };
    std::vector<double> latencies[2];
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            Measure(programs[which], latencies[which]);
        }
    }

    std::printf("Key-to-echo latency on an 80x25 pseudo-terminal: the key written to the master, its echo read back\n");
    std::printf("%d keys per round (Ctrl-U after every %d), rounds: %d, alternating\n\n", kKeysPerRound, kKeysPerEntry,
                options.rounds);
    std::printf("%-10s %8s %12s %12s %12s %12s\n", "", "keys", "median us", "p95 us", "p99 us", "max us");
    for (int which = 0; which < 2; ++which) {
        const std::vector<double>& values = latencies[which];
        std::printf("%-10s %8zu %12.1f %12.1f %12.1f %12.1f\n", programs[which].name, values.size(), Median(values),
                    Percentile(values, 95), Percentile(values, 99), Percentile(values, 100));
    }
    const double ratio = Ratio(Median(latencies[0]), Median(latencies[1]));
    std::printf("\nmedian chill / raw echo: %.3f   target <= 1.5: %s\n", ratio, Verdict(ratio <= 1.5));
    std::printf("p95 chill / raw echo:    %.3f\n", Ratio(Percentile(latencies[0], 95), Percentile(latencies[1], 95)));
    return 0;
}
