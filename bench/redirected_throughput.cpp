// Benchmark of the redirected streams: passes per second for 20,000 passes read from a file, the output sent to
// /dev/null, against a minimal C program that reads the same keys with getc and writes the same bytes with fwrite.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

// Sets both the length of the key file and the numerator of the passes per second, so the two
// figures cannot drift apart.
constexpr int kPasses = 20'000;

// Holds one entry per round in each vector. The medians are taken separately, so the wall time and
// the processor time shown may come from different rounds.
struct Figures {
    std::vector<double> seconds;
    std::vector<double> cpuMs;
};

// Ends the benchmark on a signal or a non-zero exit, since a run that broke off early would
// otherwise count as a fast one.
void Record(Figures& figures, const RedirectedRun& run, const char* who) {
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) Fail(std::string(who) + " did not exit with 0");
    figures.seconds.push_back(run.seconds);
    figures.cpuMs.push_back(CpuMs(run.usage));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 11, "");
    ScratchFolder scratch;

    const std::string runKeys = scratch.File("run.keys");
    WriteFile(runKeys, RunKeys(kPasses));
    const PassBytesFiles passBytes = WritePassBytes(options.chill, scratch);
    const std::string& passFile = passBytes.pass;
    const std::string& lastFile = passBytes.last;

    const std::vector<std::string> product = {options.chill};
    // The order matters: the reference takes the run-again pass as its first argument and the last
    // pass as its second.
    const std::vector<std::string> reference = {options.Reference("stdio_passes"), passFile, lastFile};

    // Both must write the same bytes for the same keys.
    const std::string productOut = scratch.File("product.out");
    const std::string referenceOut = scratch.File("reference.out");
    // These two runs write to files for the comparison and are not timed; the timed rounds below
    // write to /dev/null.
    RunRedirected(product, runKeys, productOut);
    RunRedirected(reference, runKeys, referenceOut);
    const std::string productBytes = ReadFile(productOut);
    const std::string referenceBytes = ReadFile(referenceOut);
    // Checked before any timing, because the ratio means something only if both programs do the
    // same output work.
    if (productBytes != referenceBytes) {
        Fail("the reference's output differs from the program's (" + std::to_string(productBytes.size()) + " and " +
             std::to_string(referenceBytes.size()) + " bytes)");
    }
    // A pass is 8 key bytes: 15, 20 and r are 2 + 2 + 1 characters, each entry followed by a
    // carriage return. The last pass has x for r and is as long, so 20,000 passes make 160,000
    // bytes.
    std::printf("Redirected throughput: %d passes (15, 20, r; the last x) from a file of %zu bytes to /dev/null\n",
                kPasses, static_cast<std::size_t>(kPasses) * 8);
    std::printf("output per run: %zu bytes (%zu per pass), the same from both programs\n", productBytes.size(),
                ReadFile(passFile).size());
    std::printf("rounds: %d, alternating (the order swapped every round)\n\n", options.rounds);

    Figures chill;
    Figures stdio;
    std::printf("%5s  %12s %12s  %12s %12s\n", "round", "chill ms", "cpu ms", "stdio ms", "cpu ms");
    for (int round = 0; round < options.rounds; ++round) {
        RedirectedRun a;
        RedirectedRun b;
        // Even rounds start with the program and odd ones with the reference, so neither always
        // runs second. Whatever the order, a is the program and b the reference.
        if (round % 2 == 0) {
            a = RunRedirected(product, runKeys, "/dev/null");
            b = RunRedirected(reference, runKeys, "/dev/null");
        } else {
            b = RunRedirected(reference, runKeys, "/dev/null");
            a = RunRedirected(product, runKeys, "/dev/null");
        }
        Record(chill, a, "chill");
        Record(stdio, b, "the reference");
        std::printf("%5d  %12.2f %12.2f  %12.2f %12.2f\n", round + 1, a.seconds * 1e3, CpuMs(a.usage), b.seconds * 1e3,
                    CpuMs(b.usage));
    }

    const double chillSeconds = Median(chill.seconds);
    const double stdioSeconds = Median(stdio.seconds);
    // The rate comes from the median wall time: a median of 0.05 s would give 20,000 / 0.05 =
    // 400,000 passes per second.
    const double chillRate = kPasses / chillSeconds;
    const double stdioRate = kPasses / stdioSeconds;
    // Both rates share the same pass count, so this is the reference's time over the program's: 40
    // ms against 50 ms gives 0.8, which meets the target of 0.7.
    const double ratio = Ratio(chillRate, stdioRate);
    std::printf("\n%-22s %12s %14s %12s\n", "median", "wall ms", "passes/s", "cpu ms");
    std::printf("%-22s %12.2f %14.0f %12.2f\n", "chill", chillSeconds * 1e3, chillRate, Median(chill.cpuMs));
    std::printf("%-22s %12.2f %14.0f %12.2f\n", "stdio reference", stdioSeconds * 1e3, stdioRate, Median(stdio.cpuMs));
    std::printf("\nratio chill / reference (passes per second): %.3f   target >= 0.7: %s\n", ratio,
                Verdict(ratio >= 0.7));
    return 0;
}
