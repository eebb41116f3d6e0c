// Benchmark of the start: the time from the exec of the program on a pseudo-terminal to its first byte, against a
// C program that writes one byte, and to its first whole screen (the velocity prompt shown), on a terminal that
// answers the take-over's questions as xterm does and on one that answers nothing, against a curses program's
// first screen.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

// xterm's answers to the take-over's questions: its cursor shape, its kind and its device attributes.
constexpr const char* kXtermAnswers = "\x1bP1$r2 q\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

struct Row {
    const char* name;
    std::vector<std::string> argv;
    bool wholeScreen;  // to the velocity prompt shown; otherwise to the first byte
    bool answering;
    std::vector<double> us;
};

void Measure(Row& row) {
    PtyProgram child(row.argv, true);
    if (row.wholeScreen) {
        const std::int64_t seen = child.ReadUntilTextAnswering("velocity? ", row.answering ? kXtermAnswers : "", 5000);
        if (seen == 0) Fail(std::string(row.name) + " showed no prompt");
        row.us.push_back(static_cast<double>(seen - child.execNs()) / 1e3);
    } else {
        child.Collect(5000, 0);
        if (child.firstByteNs() == 0) Fail(std::string(row.name) + " wrote nothing");
        row.us.push_back(static_cast<double>(child.firstByteNs() - child.execNs()) / 1e3);
    }
    child.Stop(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 51, "");
    Row rows[] = {
        {"chill, first byte", {options.chill}, false, false, {}},
        {"one byte", {options.Reference("one_byte")}, false, false, {}},
        {"chill, screen, answering", {options.chill}, true, true, {}},
        {"chill, screen, silent", {options.chill}, true, false, {}},
        {"curses, screen", {options.Reference("ncurses_pass")}, true, false, {}},
    };
    constexpr int kRows = sizeof rows / sizeof rows[0];
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < kRows; ++turn) Measure(rows[(round + turn) % kRows]);
    }

    std::printf("Time from exec on an 80x25 pseudo-terminal to the first byte, and to the first whole screen\n");
    std::printf("rounds: %d, in turns; the child stamps CLOCK_MONOTONIC just before execve; \"answering\": the\n",
                options.rounds);
    std::printf("terminal answers the questions as xterm does, \"silent\": it answers nothing\n\n");
    std::printf("%-28s %12s %12s %12s\n", "", "median us", "p95 us", "min us");
    for (const Row& row : rows) {
        std::printf("%-28s %12.1f %12.1f %12.1f\n", row.name, Median(row.us), Percentile(row.us, 95),
                    *std::min_element(row.us.begin(), row.us.end()));
    }
    const double firstByte = Ratio(Median(rows[0].us), Median(rows[1].us));
    const double answering = Ratio(Median(rows[2].us), Median(rows[4].us));
    const double silent = Ratio(Median(rows[3].us), Median(rows[4].us));
    std::printf("\nmedian chill / one byte, first byte:        %.3f   target <= 2.0: %s\n", firstByte,
                Verdict(firstByte <= 2.0));
    std::printf("median chill / curses, screen, answering:   %.3f   target <= 1.5: %s\n", answering,
                Verdict(answering <= 1.5));
    std::printf("median chill / curses, screen, silent:      %.3f   target <= 1.5: %s\n", silent,
                Verdict(silent <= 1.5));
    return 0;
}
