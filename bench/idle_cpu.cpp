// Benchmark of the wait for a key: the processor time that the program uses while it waits 3 s at a prompt, with
// a C program blocked in read() beside it for comparison.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr int kWaitMs = 3000;

struct Program {
    const char* name;
    std::vector<std::string> argv;
};

struct Idle {
    std::vector<double> cpuMs;    // utime + stime, from /proc/PID/stat (clock ticks)
    std::vector<double> runUs;    // time on a processor, from /proc/PID/schedstat
    std::vector<double> wakeups;  // voluntary context switches
    std::vector<double> bytes;    // written to the terminal meanwhile
};

void Measure(const Program& program, Idle& idle) {
    PtyProgram child(program.argv);
    child.Collect(5000, 200);  // the prompt, and a moment for the program to settle in its wait
    const ProcUsage before = ReadProcUsage(child.pid());
    const std::string written = child.Collect(kWaitMs, kWaitMs);
    const ProcUsage after = ReadProcUsage(child.pid());
    idle.cpuMs.push_back(after.cpuMs - before.cpuMs);
    idle.runUs.push_back((after.runNs - before.runNs) / 1e3);
    idle.wakeups.push_back(static_cast<double>(after.wakeups - before.wakeups));
    idle.bytes.push_back(static_cast<double>(written.size()));
    child.Stop(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 3, "");
    const Program programs[] = {
        {"chill", {options.chill}},
        {"raw echo", {options.Reference("raw_echo")}},
    };
    Idle idle[2];
    std::printf("Processor time while waiting %d ms at the first prompt (80x25 pseudo-terminal)\n", kWaitMs);
    std::printf("rounds: %d, alternating\n\n", options.rounds);
    std::printf("%5s %-10s %10s %12s %10s %8s\n", "round", "", "cpu ms", "on-cpu us", "wakeups", "bytes");
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            Measure(programs[which], idle[which]);
            std::printf("%5d %-10s %10.0f %12.1f %10.0f %8.0f\n", round + 1, programs[which].name,
                        idle[which].cpuMs.back(), idle[which].runUs.back(), idle[which].wakeups.back(),
                        idle[which].bytes.back());
        }
    }
    std::printf("\n%-10s %10s %12s %10s\n", "median", "cpu ms", "on-cpu us", "wakeups");
    for (int which = 0; which < 2; ++which) {
        std::printf("%-10s %10.0f %12.1f %10.0f\n", programs[which].name, Median(idle[which].cpuMs),
                    Median(idle[which].runUs), Median(idle[which].wakeups));
    }
    const double chillMs = Median(idle[0].cpuMs);
    std::printf("\nchill: %.0f ms of processor time (clock ticks of %ld ms) in %d ms   target 0 ms: %s\n", chillMs,
                1000 / ::sysconf(_SC_CLK_TCK), kWaitMs, Verdict(chillMs == 0 && Median(idle[0].wakeups) == 0));
    return 0;
}
