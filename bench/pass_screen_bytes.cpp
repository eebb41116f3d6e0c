// Benchmark of the terminal output: the bytes that one whole pass (15, 20, x) sends to an 80 by 25 pseudo-terminal,
// against the same pass drawn in the same steps with ncurses, and against the printable bytes that the pass shows.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

struct Step {
    const char* what;
    const char* keys;
};

// The keys of the pass, typed one at a time once the screen is quiet.
constexpr Step kSteps[] = {
    {"1", "1"},
    {"5", "5"},
    {"Enter: echo, temperature prompt", "\r"},
    {"2", "2"},
    {"0", "0"},
    {"Enter: echo, result, run-again", "\r"},
    {"x", "x"},
    {"Enter: line end and the end", "\r"},
};
constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

// How long the screen must stay quiet before the next key is typed.
constexpr int kQuietMs = 60;

struct Pass {
    std::vector<std::size_t> bytes;  // the start, then one entry per step
    std::string output;
    int status = 0;
};

Pass RunPass(const std::string& program) {
    Pass pass;
    PtyProgram child({program});
    pass.bytes.push_back(child.Collect(5000, kQuietMs * 2).size());
    for (const Step& step : kSteps) {
        child.Type(step.keys);
        pass.bytes.push_back(child.Collect(2000, kQuietMs).size());
    }
    std::size_t counted = 0;
    for (std::size_t bytes : pass.bytes) counted += bytes;
    pass.status = child.Finish(3000);
    pass.bytes.back() += child.output().size() - counted;  // anything written after the quiet wait
    pass.output = child.output();
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 3, " [--dump FILE]");
    ScratchFolder scratch;

    // The floor: the printable characters that the pass shows, from the program's redirected output of it.
    const std::string keys = scratch.File("pass.keys");
    const std::string text = scratch.File("pass.out");
    WriteFile(keys, RunKeys(1));
    RunRedirected({options.chill}, keys, text);
    const std::size_t floor = PrintableBytes(ReadFile(text));

    const std::string ncurses = options.Reference("ncurses_pass");
    const bool haveNcurses = ::access(ncurses.c_str(), X_OK) == 0;
    std::vector<Pass> chillPasses;
    std::vector<Pass> cursesPasses;
    for (int round = 0; round < options.rounds; ++round) {
        if (round % 2 == 1 && haveNcurses) cursesPasses.push_back(RunPass(ncurses));
        chillPasses.push_back(RunPass(options.chill));
        if (round % 2 == 0 && haveNcurses) cursesPasses.push_back(RunPass(ncurses));
    }

    std::printf("Bytes sent to an 80x25 pseudo-terminal (TERM=xterm-256color) for one pass: 15, 20, x\n");
    std::printf("rounds: %d, alternating; keys typed one at a time after %d ms of quiet\n\n", options.rounds, kQuietMs);
    std::printf("%-36s %10s %10s\n", "step (bytes of the first round)", "chill", haveNcurses ? "ncurses" : "-");
    for (std::size_t at = 0; at <= kStepCount; ++at) {
        const char* what = at == 0 ? "start: clear, banner, first prompt" : kSteps[at - 1].what;
        std::printf("%-36s %10zu %10zu\n", what, chillPasses.front().bytes[at],
                    haveNcurses ? cursesPasses.front().bytes[at] : 0);
    }

    std::vector<double> chillTotals;
    std::vector<double> cursesTotals;
    for (const Pass& pass : chillPasses) chillTotals.push_back(static_cast<double>(pass.output.size()));
    for (const Pass& pass : cursesPasses) cursesTotals.push_back(static_cast<double>(pass.output.size()));
    const double chillBytes = Median(chillTotals);
    const double cursesBytes = Median(cursesTotals);
    std::printf("\n%-36s %10.0f %10.0f\n", "median total", chillBytes, cursesBytes);
    std::printf("%-36s %10zu\n", "printable bytes the pass shows", floor);
    std::printf("%-36s %10zu %10zu\n", "text bytes sent (controls left out)", TextOf(chillPasses.front().output).size(),
                haveNcurses ? TextOf(cursesPasses.front().output).size() : 0);
    std::printf("\nchill / ncurses:   %.3f   target <= 1.0: %s\n", Ratio(chillBytes, cursesBytes),
                haveNcurses ? Verdict(chillBytes <= cursesBytes) : "not measured (no ncurses reference)");
    std::printf("chill / printable: %.3f   target <= 1.3: %s\n", Ratio(chillBytes, static_cast<double>(floor)),
                Verdict(chillBytes <= 1.3 * static_cast<double>(floor)));
    if (!options.dump.empty()) {
        std::string dump = "chill:\n" + Escaped(chillPasses.front().output, std::string::npos) + "\n";
        if (haveNcurses) dump += "ncurses:\n" + Escaped(cursesPasses.front().output, std::string::npos) + "\n";
        WriteFile(options.dump, dump);
        std::printf("\nthe bytes of the first round, escaped: %s\n", options.dump.c_str());
    }
    return 0;
}
