// Benchmark of the start: the time from the exec of the program on a pseudo-terminal to the first byte of its
// screen, against a C program that writes one byte.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

// Runs two programs by turns on a pseudo-terminal, times each start and prints the median, 95th
// percentile and minimum. Measure does one run and adds its samples to a Start; main keeps one
// Start per program, under the same index as in its program table, and compares the two medians at
// the end. Clock readings are in nanoseconds, the kept samples in microseconds.
struct Program {
    const char* name;
    std::vector<std::string> argv;
};

struct Start {
    std::vector<double> firstByteUs;   // exec to the first byte on the master
    std::vector<double> fullScreenUs;  // exec to the first prompt shown whole (chill only)
};

void Measure(const Program& program, bool waitForPrompt, Start& start) {
    PtyProgram child(program.argv, true);
    child.Collect(5000, 0);
    if (child.firstByteNs() == 0) Fail(std::string(program.name) + " wrote nothing");
    start.firstByteUs.push_back(static_cast<double>(child.firstByteNs() - child.execNs()) / 1e3);
    if (waitForPrompt) {
        // The prompt may already be among the bytes collected above, so the search starts from a
        // copy of them.
        std::string screen = child.output();
        const std::int64_t seen = child.ReadUntilText("velocity? ", 5000, &screen);
        // A run whose prompt is not seen adds no sample here, so fullScreenUs can hold fewer
        // values than firstByteUs.
        if (seen != 0) start.fullScreenUs.push_back(static_cast<double>(seen - child.execNs()) / 1e3);
    }
    child.Stop(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 51, "");
    const Program programs[] = {
        {"chill", {options.chill}},
        {"one byte", {options.Reference("one_byte")}},
    };
    Start starts[2];
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0 runs 0 then 1 and round 1 runs 1 then 0, so neither program always has the
            // first turn.
            const int which = (round + turn) % 2;
            Measure(programs[which], which == 0, starts[which]);
        }
    }

    std::printf("Time from exec to the first byte written to an 80x25 pseudo-terminal\n");
    std::printf("rounds: %d, alternating; the child stamps CLOCK_MONOTONIC just before execve\n\n", options.rounds);
    std::printf("%-28s %12s %12s %12s\n", "", "median us", "p95 us", "min us");
    for (int which = 0; which < 2; ++which) {
        const std::vector<double>& values = starts[which].firstByteUs;
        std::printf("%-28s %12.1f %12.1f %12.1f\n", programs[which].name, Median(values), Percentile(values, 95),
                    *std::min_element(values.begin(), values.end()));
    }
    const std::vector<double>& full = starts[0].fullScreenUs;
    std::printf("%-28s %12.1f %12.1f %12.1f\n", "chill, first prompt whole", Median(full), Percentile(full, 95),
                (full.empty() ? 0 : *std::min_element(full.begin(), full.end())));
    const double ratio = Ratio(Median(starts[0].firstByteUs), Median(starts[1].firstByteUs));
    std::printf("\nmedian chill / one byte: %.3f   target <= 2.0: %s\n", ratio, Verdict(ratio <= 2.0));
    // A missed target changes the printed verdict only, not the exit status.
    return 0;
}
