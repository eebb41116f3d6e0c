// Benchmarks: what the drivers share: programs started on an 80 by 25 pseudo-terminal or with redirected streams
// (through the tests' one child harness, tests/support), what they write read back with time stamps, the options
// of a run and the statistics of its rounds.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/text.h"

namespace chill::bench {

// --- Time, failures and statistics ------------------------------------------------------------------------------

// CLOCK_MONOTONIC in nanoseconds: the one clock of every time stamp, also the one a child writes before exec.
using testing::Escaped;
using testing::NowNs;
using testing::TextOf;

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The nearest-rank percentile (0 < p <= 100).
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

inline double Ratio(double a, double b) { return b == 0 ? 0 : a / b; }

inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The printable bytes of a text: everything but blanks and controls, the least any screen writer must send.
inline std::size_t PrintableBytes(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7f;
    }));
}

// --- Options ----------------------------------------------------------------------------------------------------

// The programs under measurement: the product and the folder of the reference programs, both set by the build and
// replaceable on the command line, and the number of rounds.
struct Options {
    std::string chill = CHILL_BINARY;
    std::string references = CHILL_BENCH_REFERENCE_DIR;
    std::string python = "python3";
    std::string dump;  // a file for the raw bytes of one run, where a driver offers it
    int rounds = 0;

    std::string Reference(std::string_view name) const { return references + "/reference_" + std::string(name); }
};

inline Options ParseOptions(int argc, char** argv, int defaultRounds, const char* usage) {
    Options options;
    options.rounds = defaultRounds;
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        const bool hasValue = at + 1 < argc;
        if (argument == "--chill" && hasValue) {
            options.chill = argv[++at];
        } else if (argument == "--references" && hasValue) {
            options.references = argv[++at];
        } else if (argument == "--python" && hasValue) {
            options.python = argv[++at];
        } else if (argument == "--dump" && hasValue) {
            options.dump = argv[++at];
        } else if (argument == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(argv[++at]));
        } else {
            std::fprintf(stderr, "usage: %s [--chill PATH] [--references DIR] [--rounds N]%s\n", argv[0], usage);
            std::exit(2);
        }
    }
    return options;
}

// --- Files ------------------------------------------------------------------------------------------------------

// A scratch folder, removed with its files when the driver ends.
class ScratchFolder {
public:
    ScratchFolder() {
        if (folder_.path().empty()) Fail("cannot make a scratch folder");
    }
    std::string File(const std::string& name) const { return folder_.File(name); }

private:
    testing::TempDir folder_{"chill-bench"};
};

inline std::string ReadFile(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) Fail("cannot read " + path);
    return testing::ReadFile(path);
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    if (!testing::WriteFile(path, bytes)) Fail("cannot write " + path);
}

// --- Children ---------------------------------------------------------------------------------------------------

// The environment of every child: this one's, with TERM=xterm-256color, an empty readline configuration and no
// LINES or COLUMNS (which would override the terminal's size).
inline std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries;
    for (std::string& entry : testing::InheritedEnvironment()) {
        if (entry.starts_with("TERM=") || entry.starts_with("LINES=") || entry.starts_with("COLUMNS=") ||
            entry.starts_with("INPUTRC=")) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    entries.emplace_back("TERM=xterm-256color");
    entries.emplace_back("INPUTRC=/dev/null");
    return entries;
}

// The resource use of a child from /proc, read while it runs.
struct ProcUsage {
    double cpuMs = 0;          // utime + stime, in clock ticks turned into milliseconds
    double runNs = 0;          // time on a CPU from schedstat, in nanoseconds
    long wakeups = 0;          // voluntary context switches
    long peakResidentKiB = 0;  // VmHWM
};

inline ProcUsage ReadProcUsage(pid_t pid) {
    ProcUsage usage;
    const std::string prefix = "/proc/" + std::to_string(pid);
    if (FILE* stat = std::fopen((prefix + "/stat").c_str(), "r")) {
        char line[2048];
        if (std::fgets(line, sizeof line, stat) != nullptr) {
            // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
            const char* rest = std::strrchr(line, ')');
            unsigned long utime = 0;
            unsigned long stime = 0;
            if (rest != nullptr &&
                std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2) {
                usage.cpuMs = static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
            }
        }
        std::fclose(stat);
    }
    if (FILE* sched = std::fopen((prefix + "/schedstat").c_str(), "r")) {
        unsigned long long run = 0;
        if (std::fscanf(sched, "%llu", &run) == 1) usage.runNs = static_cast<double>(run);
        std::fclose(sched);
    }
    if (FILE* status = std::fopen((prefix + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            long value = 0;
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &value) == 1) usage.wakeups = value;
            if (std::sscanf(line, "VmHWM: %ld", &value) == 1) usage.peakResidentKiB = value;
        }
        std::fclose(status);
    }
    return usage;
}

// A program on a pseudo-terminal of 80 by 25 whose slave is its controlling terminal and standard streams, started
// by the tests' one child harness. Every byte it writes is kept in `output`, in the order read from the master.
class PtyProgram {
public:
    // Starts argv (looked up in PATH when it has no slash). With stampExec, the child notes the time just before
    // its exec (execNs).
    explicit PtyProgram(std::vector<std::string> argv, bool stampExec = false, std::vector<int> ignoredSignals = {})
        : pty_(testing::ChildCommand{std::move(argv), ChildEnvironment(), stampExec}, 25, 80,
               std::move(ignoredSignals)) {
        if (pty_.pid() == 0) Fail("cannot start the program on a pseudo-terminal");
    }

    pid_t pid() const { return pty_.pid(); }
    bool ended() const { return pty_.process().ended(); }
    const std::string& output() const { return pty_.output(); }
    std::int64_t execNs() const { return pty_.process().execNs(); }
    std::int64_t firstByteNs() const { return pty_.process().firstByteNs(); }

    void Type(std::string_view keys) { pty_.Type(keys); }

    // Reads what the program writes: waits up to firstMs for the first byte, then reads until idleMs pass without
    // one (or the program ends). Returns the bytes read.
    std::string Collect(int firstMs, int idleMs) {
        const std::size_t from = output().size();
        int quietMs = firstMs;
        for (;;) {
            const std::size_t before = output().size();
            pty_.WaitUntil([&] { return output().size() > before || ended(); }, std::chrono::milliseconds(quietMs));
            if (output().size() == before) break;
            quietMs = idleMs;
        }
        return output().substr(from);
    }

    // Reads until `text` shows in the text of what was read (control sequences left out); returns the time it
    // was seen, or 0 when it did not show within timeoutMs. `got`, when given, holds what was read before.
    std::int64_t ReadUntilText(std::string_view text, int timeoutMs, std::string* got = nullptr) {
        const std::string before = got != nullptr ? *got : std::string();
        const std::size_t from = output().size();
        const auto seen = [&] {
            return testing::TextOf(before + output().substr(from)).find(text) != std::string::npos;
        };
        const bool shown = pty_.WaitUntil(seen, std::chrono::milliseconds(timeoutMs));
        const std::int64_t at = shown ? testing::NowNs() : 0;
        if (got != nullptr) *got = before + output().substr(from);
        return at;
    }

    // As ReadUntilText, and types `answers` once the terminal has been asked who it is (DA2), as an emulator
    // answers the take-over's questions.
    std::int64_t ReadUntilTextAnswering(std::string_view text, std::string_view answers, int timeoutMs) {
        bool answered = false;
        const auto seen = [&] {
            if (!answered && output().find("\x1b[>c") != std::string::npos) {
                answered = true;
                pty_.Type(answers);
            }
            return testing::TextOf(output()).find(text) != std::string::npos;
        };
        return pty_.WaitUntil(seen, std::chrono::milliseconds(timeoutMs)) ? testing::NowNs() : 0;
    }

    // Waits for the first prompt, then for the screen to settle.
    void AwaitVelocityPrompt() {
        if (ReadUntilText("velocity? ", 10'000) == 0) Fail("no velocity prompt");
        Collect(200, 50);
    }

    // Waits for the program to end, reading all it writes; kills it after timeoutMs. Returns the wait status.
    int Finish(int timeoutMs, rusage* usage = nullptr) {
        if (!pty_.process().WaitForEnd(std::chrono::milliseconds(timeoutMs))) return Stop(SIGKILL);
        Collect(100, 20);  // what is still on its way through the terminal
        if (usage != nullptr) *usage = pty_.process().end().usage;
        return pty_.process().end().status;
    }

    // Ends the program with a signal and waits for its end.
    int Stop(int signal = SIGTERM) {
        ::kill(pid(), signal);
        ::kill(pid(), SIGCONT);
        if (!pty_.process().WaitForEnd(testing::kChildDeadline)) Fail("the program did not end");
        return pty_.process().end().status;
    }

    // The terminal goes away, as when its window is closed.
    void CloseMaster() { pty_.CloseMaster(); }
    bool WaitForEnd(int timeoutMs) { return pty_.process().WaitForEnd(std::chrono::milliseconds(timeoutMs)); }
    const testing::ChildEvent& end() const { return pty_.process().end(); }

private:
    testing::PtyProgram pty_;
};

// A program with standard input from a file and standard output to a file (or /dev/null): its wall time, from
// before its start to its end, and its resource use.
struct RedirectedRun {
    double seconds = 0;
    rusage usage{};
    int status = 0;
};

inline RedirectedRun RunRedirected(std::vector<std::string> argv, const std::string& input, const std::string& output) {
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) Fail("cannot open " + input + " or " + output);
    const testing::StreamRun run = testing::RunToEnd(testing::ChildCommand{std::move(argv), ChildEnvironment()}, in,
                                                     out, testing::ChildStreams::kClosed, std::chrono::minutes(10));
    ::close(in);
    ::close(out);
    if (!run.ended) Fail("a redirected run did not end");
    RedirectedRun result;
    result.seconds = std::chrono::duration<double>(run.elapsed).count();
    result.usage = run.end.usage;
    result.status = run.end.status;
    return result;
}

inline double CpuMs(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The redirected keys of one pass: velocity, temperature and the run-again answer, each ended by a CR.
inline std::string PassKeys(std::string_view answer) { return "15\r20\r" + std::string(answer) + "\r"; }

// The keys of `passes` passes that run again after each but the last, which exits.
inline std::string RunKeys(int passes) {
    std::string keys;
    keys.reserve(static_cast<std::size_t>(passes) * 8);
    for (int pass = 1; pass < passes; ++pass) keys += PassKeys("r");
    keys += PassKeys("x");
    return keys;
}

// The files the stdio reference replays: the bytes of a run-again pass and of the last pass, taken once from the
// program itself (a run of two passes, then one; the first pass of the two is what every run-again pass writes).
struct PassBytesFiles {
    std::string pass;
    std::string last;
};

inline PassBytesFiles WritePassBytes(const std::string& chill, ScratchFolder& scratch) {
    const std::string oneKeys = scratch.File("one.keys");
    const std::string twoKeys = scratch.File("two.keys");
    WriteFile(oneKeys, RunKeys(1));
    WriteFile(twoKeys, RunKeys(2));
    const std::string oneOut = scratch.File("one.out");
    const std::string twoOut = scratch.File("two.out");
    RunRedirected({chill}, oneKeys, oneOut);
    RunRedirected({chill}, twoKeys, twoOut);
    const std::string last = ReadFile(oneOut);
    const std::string two = ReadFile(twoOut);
    if (two.size() <= last.size() || two.compare(two.size() - last.size(), last.size(), last) != 0) {
        Fail("the two-pass output does not end with the one-pass output");
    }
    PassBytesFiles files{scratch.File("pass.bytes"), scratch.File("last.bytes")};
    WriteFile(files.pass, std::string_view(two).substr(0, two.size() - last.size()));
    WriteFile(files.last, last);
    return files;
}

}  // namespace chill::bench
