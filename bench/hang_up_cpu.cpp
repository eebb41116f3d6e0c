// Benchmark of a terminal that goes away: with SIGHUP ignored (as under nohup), the processor time the program
// uses from the moment its terminal's master is closed to its end, and how long that end takes.
#include <csignal>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr double kTargetCpuMs = 100;

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 5, "");
    std::vector<double> cpuMs;
    std::vector<double> endMs;
    std::printf("The terminal closed at the velocity prompt, SIGHUP ignored (80x25 pseudo-terminal)\n\n");
    std::printf("%5s %10s %10s\n", "round", "cpu ms", "end ms");
    for (int round = 0; round < options.rounds; ++round) {
        PtyProgram child({options.chill}, false, {SIGHUP});
        child.AwaitVelocityPrompt();
        const ProcUsage before = ReadProcUsage(child.pid());
        const std::int64_t start = NowNs();
        child.CloseMaster();
        if (!child.WaitForEnd(60'000)) Fail("the program did not end after the hang-up");
        endMs.push_back(static_cast<double>(NowNs() - start) / 1e6);
        cpuMs.push_back(CpuMs(child.end().usage) - before.cpuMs);
        std::printf("%5d %10.1f %10.1f\n", round + 1, cpuMs.back(), endMs.back());
    }
    const double median = Median(cpuMs);
    std::printf("\nmedian %.1f ms of processor time, ended after %.1f ms   target at most %.0f ms: %s\n", median,
                Median(endMs), kTargetCpuMs, Verdict(median <= kTargetCpuMs));
    return 0;
}
