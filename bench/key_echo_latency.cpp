// Benchmark of the echo latency: the time from a key written to the pseudo-terminal's master to its echo read back,
// against a C program that echoes the raw bytes straight back.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr int kKeysPerRound = 100;
constexpr int kKeysPerEntry = 50;       // then Ctrl-U empties the entry, unmeasured
constexpr std::string_view kKey = "k";  // a letter that no control sequence of either program contains
constexpr std::string_view kEraseEntry = "\x15";

struct Program {
    const char* name;
    std::vector<std::string> argv;
};

// One key typed at a program waiting at its prompt: the microseconds until its echo shows, and the rest of the frame
// read. Ctrl-U empties the entry first after every kKeysPerEntry keys (not measured).
double TypeKey(const Program& program, PtyProgram& child, int key) {
    if (key > 0 && key % kKeysPerEntry == 0) {
        child.Type(kEraseEntry);
        child.Collect(1000, 20);
    }
    std::string echo;
    const std::int64_t typed = NowNs();
    child.Type(kKey);
    const std::int64_t seen = child.ReadUntilText(kKey, 2000, &echo);
    if (seen == 0) Fail(std::string(program.name) + " did not echo the key");
    child.Collect(2, 2);
    return static_cast<double>(seen - typed) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 5, "");
    const Program programs[] = {
        {"chill", {options.chill}},
        {"raw echo", {options.Reference("raw_echo")}},
    };
    // Both programs run at once and take turns key by key (the first of each pair swapped every key), so that a
    // busy spell of the machine falls on both alike.
    std::vector<double> latencies[2];
    for (int round = 0; round < options.rounds; ++round) {
        PtyProgram chill(programs[0].argv);
        PtyProgram echo(programs[1].argv);
        chill.Collect(5000, 100);  // the prompts
        echo.Collect(5000, 100);
        PtyProgram* children[2] = {&chill, &echo};
        for (int key = 0; key < kKeysPerRound; ++key) {
            for (int turn = 0; turn < 2; ++turn) {
                const int which = (key + turn) % 2;
                latencies[which].push_back(TypeKey(programs[which], *children[which], key));
            }
        }
        chill.Stop(SIGKILL);
        echo.Stop(SIGKILL);
    }

    std::printf("Key-to-echo latency on an 80x25 pseudo-terminal: the key written to the master, its echo read back\n");
    std::printf(
        "%d keys per round (Ctrl-U after every %d), rounds: %d; both programs running, alternating key by key\n\n",
        kKeysPerRound, kKeysPerEntry, options.rounds);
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
