// Benchmark of the line editor's echo: the bytes sent per character typed at the end of an entry, and per character
// inserted in the middle of a 30-character entry, against Python's input() with readline on the same terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace chill::bench;

constexpr std::string_view kPrompt = "      Please enter the present wind velocity? ";
constexpr std::string_view kEntry = "abcdefghijklmnopqrstuvwxyzABCD";  // 30 characters
constexpr std::string_view kInserted = "0123456789";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kInsert = "\x1b[2~";
constexpr std::string_view kBackspace = "\x7f";
constexpr int kRightPresses = 15;
constexpr int kQuietMs = 40;

struct Editor {
    const char* name;
    std::vector<std::string> argv;
    bool insertKey;  // whether insert mode needs the Insert key (readline inserts from the start)
};

struct Echoes {
    std::vector<double> atEnd;     // bytes per character typed at the end
    std::vector<double> inMiddle;  // bytes per character inserted at index 15 of the 30-character entry
    std::string sampleAtEnd;
    std::string sampleInMiddle;
};

// Types the entry one character at a time, goes to index 15 with Home and Right, switches insert on, then inserts
// each character of kInserted and takes it out again with Backspace, so that every insertion meets the same entry.
void Measure(const Editor& editor, Echoes& echoes) {
    PtyProgram child(editor.argv);
    child.Collect(10'000, kQuietMs * 4);  // the prompt
    for (char c : kEntry) {
        child.Type(std::string_view(&c, 1));
        const std::string bytes = child.Collect(2000, kQuietMs);
        echoes.atEnd.push_back(static_cast<double>(bytes.size()));
        if (echoes.sampleAtEnd.empty() && c == 'p') echoes.sampleAtEnd = bytes;
    }
    child.Type(kHome);
    child.Collect(2000, kQuietMs);
    for (int press = 0; press < kRightPresses; ++press) {
        child.Type(kRight);
        child.Collect(2000, kQuietMs);
    }
    if (editor.insertKey) {
        child.Type(kInsert);
        child.Collect(2000, kQuietMs);
    }
    for (char c : kInserted) {
        child.Type(std::string_view(&c, 1));
        const std::string bytes = child.Collect(2000, kQuietMs);
        echoes.inMiddle.push_back(static_cast<double>(bytes.size()));
        if (echoes.sampleInMiddle.empty()) echoes.sampleInMiddle = bytes;
        child.Type(kBackspace);
        child.Collect(2000, kQuietMs);
    }
    child.Stop(SIGKILL);
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 3, " [--python PATH]");
    const std::string script = "import readline\ninput('" + std::string(kPrompt) + "')\n";
    const Editor editors[] = {
        {"chill", {options.chill}, true},
        {"readline", {options.python, "-c", script}, false},
    };
    Echoes echoes[2];
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            Measure(editors[which], echoes[which]);
        }
    }

    std::printf("Bytes sent per typed character, 80x25 pseudo-terminal, TERM=xterm-256color, INPUTRC=/dev/null\n");
    std::printf("entry: %zu characters typed at the velocity prompt; then Home, Right x%d%s, and %zu characters\n",
                kEntry.size(), kRightPresses, " (chill: Insert = ESC [ 2 ~; readline inserts already)",
                kInserted.size());
    std::printf("inserted at index %d, each taken out again with Backspace; rounds: %d, alternating\n\n", kRightPresses,
                options.rounds);
    std::printf("%-10s %14s %14s %16s %16s\n", "", "end: median", "end: mean", "middle: median", "middle: mean");
    for (int which = 0; which < 2; ++which) {
        std::printf("%-10s %14.1f %14.2f %16.1f %16.2f\n", editors[which].name, Median(echoes[which].atEnd),
                    Mean(echoes[which].atEnd), Median(echoes[which].inMiddle), Mean(echoes[which].inMiddle));
    }
    for (int which = 0; which < 2; ++which) {
        std::printf("\n%s, typing p at the end: \"%s\"\n", editors[which].name,
                    Escaped(echoes[which].sampleAtEnd).c_str());
        std::printf("%s, inserting 0 at index %d: \"%s\"\n", editors[which].name, kRightPresses,
                    Escaped(echoes[which].sampleInMiddle).c_str());
    }
    const bool endMet = Mean(echoes[0].atEnd) <= Mean(echoes[1].atEnd);
    const bool middleMet = Mean(echoes[0].inMiddle) <= Mean(echoes[1].inMiddle);
    std::printf("\nat the end:    chill / readline %.3f   target <= 1.0: %s\n",
                Ratio(Mean(echoes[0].atEnd), Mean(echoes[1].atEnd)), Verdict(endMet));
    std::printf("in the middle: chill / readline %.3f   target <= 1.0: %s\n",
                Ratio(Mean(echoes[0].inMiddle), Mean(echoes[1].inMiddle)), Verdict(middleMet));
    return 0;
}
