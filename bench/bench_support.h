// Benchmarks: what the drivers share: programs started on an 80 by 25 pseudo-terminal or with redirected streams,
// what they write read back with time stamps, the options of a run and the statistics of its rounds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace chill::bench {

// --- Time, failures and statistics ------------------------------------------------------------------------------

// CLOCK_MONOTONIC in nanoseconds: the one clock of every time stamp, also the one a child writes before exec.
inline std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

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

// Bytes as a C string literal would show them (ESC as \e), at most `limit` of them.
inline std::string Escaped(std::string_view bytes, std::size_t limit = 4096) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size() && at < limit; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        char code[8];
        if (byte == 0x1b) {
            text += "\\e";
        } else if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\') {
            text += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            text += code;
        } else {
            text += static_cast<char>(byte);
        }
    }
    if (bytes.size() > limit) text += "...";
    return text;
}

// The text of a terminal byte stream without its control sequences (CSI, SS3 and two-byte escapes) and controls.
inline std::string TextOf(std::string_view bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1b && at + 1 < bytes.size()) {
            const char kind = bytes[++at];
            if (kind == '[' || kind == 'O') {
                while (at + 1 < bytes.size()) {
                    const auto next = static_cast<unsigned char>(bytes[++at]);
                    if (kind == 'O' || (next >= 0x40 && next <= 0x7e)) break;
                }
            }
            continue;
        }
        if (byte >= 0x20 && byte != 0x7f) text += static_cast<char>(byte);
    }
    return text;
}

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

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot read " + path);
    char block[65536];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, count);
    std::fclose(file);
    return bytes;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        Fail("cannot write " + path);
    }
    std::fclose(file);
}

// A fresh folder under TMPDIR (or /tmp), removed with its files when the driver ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/chill-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        for (const std::string& file : files_) ::unlink(file.c_str());
        ::rmdir(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// --- Children ---------------------------------------------------------------------------------------------------

// The environment of every child: this one's, with TERM=xterm-256color, an empty readline configuration and no
// LINES or COLUMNS (which would override the terminal's size).
inline std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("TERM=") || text.starts_with("LINES=") || text.starts_with("COLUMNS=") ||
            text.starts_with("INPUTRC=")) {
            continue;
        }
        entries.emplace_back(text);
    }
    entries.emplace_back("TERM=xterm-256color");
    entries.emplace_back("INPUTRC=/dev/null");
    return entries;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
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

// A program on a pseudo-terminal of 80 by 25 whose slave is its controlling terminal and standard streams. Every
// byte it writes is kept in `output`, in the order read from the master.
class PtyProgram {
public:
    // Starts argv (looked up in PATH when it has no slash). With stampExec, the child writes the time just before
    // its exec into `execNs`.
    explicit PtyProgram(std::vector<std::string> argv, bool stampExec = false) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) Fail("openpty failed");
        auto* stamp = static_cast<std::int64_t*>(
            stampExec ? ::mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                      : nullptr);
        if (stamp == MAP_FAILED) Fail("mmap failed");
        std::vector<std::string> environment = ChildEnvironment();
        std::vector<char*> arguments = Pointers(argv);
        std::vector<char*> entries = Pointers(environment);
        pid_ = ::fork();
        if (pid_ < 0) Fail("fork failed");
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            if (slave > 2) ::close(slave);
            ::close(master_);
            if (stamp != nullptr) *stamp = NowNs();
            ::execvpe(arguments[0], arguments.data(), entries.data());
            ::_exit(127);
        }
        ::close(slave);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        stamp_ = stamp;
    }

    ~PtyProgram() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (stamp_ != nullptr) ::munmap(stamp_, sizeof(std::int64_t));
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool ended() const { return ended_; }
    const std::string& output() const { return output_; }
    std::int64_t execNs() const { return stamp_ != nullptr ? *stamp_ : 0; }
    std::int64_t firstByteNs() const { return firstByteNs_; }

    void Type(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t written = ::write(master_, keys.data(), keys.size());
            if (written > 0) {
                keys.remove_prefix(static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
                Fail("cannot write to the pseudo-terminal");
            }
        }
    }

    // Reads what the program writes: waits up to firstMs for the first byte, then reads until idleMs pass without
    // one (or the program's side closes). Returns the bytes read.
    std::string Collect(int firstMs, int idleMs) {
        std::string got;
        std::int64_t deadline = NowNs() + static_cast<std::int64_t>(firstMs) * 1'000'000;
        while (!ended_) {
            const std::int64_t left = (deadline - NowNs()) / 1'000'000;
            if (left < 0) break;
            if (!Wait(static_cast<int>(left))) break;
            const std::size_t before = got.size();
            ReadInto(got);
            if (got.size() > before) deadline = NowNs() + static_cast<std::int64_t>(idleMs) * 1'000'000;
        }
        return got;
    }

    // Reads until `text` shows in the text of what was read (control sequences left out); returns the time it
    // was seen, or 0 when it did not show within timeoutMs.
    std::int64_t ReadUntilText(std::string_view text, int timeoutMs, std::string* got = nullptr) {
        std::string local;
        std::string& bytes = got != nullptr ? *got : local;
        const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
        while (!ended_) {
            if (TextOf(bytes).find(text) != std::string::npos) return NowNs();
            const std::int64_t left = (deadline - NowNs()) / 1'000'000;
            if (left < 0 || !Wait(static_cast<int>(left))) break;
            ReadInto(bytes);
        }
        return TextOf(bytes).find(text) != std::string::npos ? NowNs() : 0;
    }

    // Waits for the program to end, reading all it writes; kills it after timeoutMs. Returns the wait status.
    int Finish(int timeoutMs, rusage* usage = nullptr) {
        Collect(timeoutMs, timeoutMs);
        return Reap(usage);
    }

    // Ends the program with a signal and reaps it.
    int Stop(int signal = SIGTERM) {
        ::kill(pid_, signal);
        Collect(2000, 2000);
        return Reap(nullptr);
    }

private:
    bool Wait(int timeoutMs) {
        pollfd fds{master_, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&fds, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    void ReadInto(std::string& got) {
        char block[65536];
        for (;;) {
            const ssize_t count = ::read(master_, block, sizeof block);
            if (count > 0) {
                if (firstByteNs_ == 0) firstByteNs_ = NowNs();
                got.append(block, static_cast<std::size_t>(count));
                output_.append(block, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            ended_ = true;  // EIO: every descriptor of the slave is closed
            return;
        }
    }

    int Reap(rusage* usage) {
        int status = 0;
        rusage local{};
        if (!reaped_) {
            const std::int64_t deadline = NowNs() + 2'000'000'000;
            while (::wait4(pid_, &status, WNOHANG, &local) == 0) {
                if (NowNs() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::wait4(pid_, &status, 0, &local);
                    break;
                }
                ::usleep(1000);
            }
            reaped_ = true;
        }
        if (usage != nullptr) *usage = local;
        return status;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    bool reaped_ = false;
    std::int64_t* stamp_ = nullptr;
    std::int64_t firstByteNs_ = 0;
    std::string output_;
};

// A program with standard input from a file and standard output to a file (or /dev/null): its wall time, from
// before the fork to the end of its wait, and its resource use.
struct RedirectedRun {
    double seconds = 0;
    rusage usage{};
    int status = 0;
};

inline RedirectedRun RunRedirected(std::vector<std::string> argv, const std::string& input, const std::string& output) {
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> arguments = Pointers(argv);
    std::vector<char*> entries = Pointers(environment);
    RedirectedRun run;
    const std::int64_t start = NowNs();
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::close(in);
        ::close(out);
        ::execvpe(arguments[0], arguments.data(), entries.data());
        ::_exit(127);
    }
    while (::wait4(pid, &run.status, 0, &run.usage) < 0 && errno == EINTR) {
    }
    run.seconds = static_cast<double>(NowNs() - start) / 1e9;
    return run;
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
