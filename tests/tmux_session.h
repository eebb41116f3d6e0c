// Test support: the real program in a private tmux server of 80x25, typed at with send-keys and read with
// capture-pane. Every wait polls the screen against a deadline; nothing sleeps blind.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/text.h"

namespace chill::testing {

// Runs a command line with sh in this process's environment, with a deadline; returns its standard output.
inline std::string RunCommand(const std::string& command) {
    const int noErrors = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const StreamRun run = RunToEnd(ChildCommand{{"sh", "-c", command}, InheritedEnvironment()}, ChildStreams::kClosed,
                                   kCollect, noErrors, kChildDeadline);
    if (noErrors >= 0) ::close(noErrors);
    return run.outputTail;
}

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

class TmuxSession {
public:
    // Starts `command` (run by sh) in a new private server, with TERM set to `term` in the pane; the wrapper records
    // the terminal modes before and after and the exit status, then waits so that the screen stays readable.
    explicit TmuxSession(const std::string& command, int width = 80, int height = 25,
                         const std::string& term = "xterm-256color") {
        static int counter = 0;
        socket_ = "chill-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const std::string d = dir_.path().string();
        // The wrapper catches SIGINT (a Ctrl-C pressed just after the program ended must not kill it before it
        // records the end); a caught signal is back to its default in the program it starts.
        const std::string wrapper = "trap : INT; stty -g > " + d + "/pre; " + command + "; echo $? > " + d +
                                    "/rc.tmp; mv " + d + "/rc.tmp " + d + "/rc; stty -g > " + d + "/post.tmp; mv " + d +
                                    "/post.tmp " + d + "/post; exec sleep 600";
        Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
             " -e TERM=" + term + " " + Quoted("sh -c " + Quoted(wrapper)));
        Tmux("set-option -g escape-time 0");
        Tmux("set-option -g status off");
    }
    // The server ends, and its socket is removed from tmux's folder, where a server that is killed leaves it.
    ~TmuxSession() {
        Tmux("kill-server");
        const char* folder = std::getenv("TMUX_TMPDIR");
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder != nullptr && *folder != '\0' ? folder : "/tmp") /
                                    ("tmux-" + std::to_string(::getuid())) / socket_,
                                ignored);
    }

    std::string Tmux(const std::string& arguments) const { return RunCommand("tmux -L " + socket_ + " " + arguments); }

    // Keys in tmux's own names (Enter, C-c, Left, ...) or literal text with Literal.
    void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
    void Literal(const std::string& text) const { Tmux("send-keys -l -- " + Quoted(text)); }
    // Bytes as they are, in hexadecimal (escape sequences as a terminal sends them).
    void Bytes(const std::string& bytes) const {
        std::string hex;
        for (unsigned char byte : bytes) {
            static const char* const kHex = "0123456789abcdef";
            hex += std::string(" ") + kHex[byte >> 4] + kHex[byte & 15];
        }
        Tmux("send-keys -H" + hex);
    }
    // A format of the pane (display-message -p), such as "#{keypad_flag}".
    std::string Format(const std::string& format) const {
        std::string text = Tmux("display-message -p " + Quoted(format));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // The screen as text, one line per row (trailing blanks removed by tmux), or with colours (-e).
    std::vector<std::string> Screen(bool withColours = false) const {
        std::vector<std::string> rows;
        std::istringstream lines(Tmux(std::string("capture-pane -p") + (withColours ? " -e" : "")));
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        return rows;
    }
    std::string Row(int row, bool withColours = false) const {
        const auto rows = Screen(withColours);
        return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
    }
    std::pair<int, int> Cursor() const {
        const std::string text = Tmux("display-message -p '#{cursor_y} #{cursor_x}'");
        int y = -1;
        int x = -1;
        std::sscanf(text.c_str(), "%d %d", &y, &x);
        return {y + 1, x + 1};
    }
    // Whether the terminal shows its cursor.
    bool CursorShown() const { return Tmux("display-message -p '#{cursor_flag}'").starts_with("1"); }
    int ProgramPid() const {
        // The program is the child of the wrapper shell that is the pane's process.
        const std::string pane = Tmux("display-message -p '#{pane_pid}'");
        const std::string child = RunCommand("pgrep -P " + std::to_string(std::atoi(pane.c_str())) + " -x chill");
        return std::atoi(child.c_str());
    }

    // Polls until the predicate holds or the deadline passes. The deadline is for a loaded machine and a sanitizer
    // build: a wait that succeeds returns as soon as it does.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline) const {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    bool WaitForText(const std::string& text, std::chrono::milliseconds deadline = kDeadline) const {
        return WaitFor([&] { return Tmux("capture-pane -p").find(text) != std::string::npos; }, deadline);
    }
    bool WaitForRow(int row, const std::string& text) const {
        return WaitFor([&] { return Row(row) == text; });
    }
    bool WaitForCursor(int row, int column) const {
        return WaitFor([&] { return Cursor() == std::make_pair(row, column); });
    }

    // The exit status the wrapper recorded, after waiting for the end; -1 when the program did not end. The
    // wrapper renames each file into place once it is written, so a file that exists is whole. What the program
    // wrote last may still be on its way into tmux: read the screen after the end with the waits above.
    int ExitStatus(std::chrono::milliseconds deadline = kDeadline) const {
        if (!WaitFor([&] { return std::filesystem::exists(dir_.path() / "post"); }, deadline)) return -1;
        std::ifstream in(dir_.path() / "rc");
        int status = -1;
        in >> status;
        return status;
    }
    // Presses a key at the exit prompt once the program waits for it, then waits for the end; returns the exit
    // status, or -1. Keys typed during the prompt's pause are discarded, so the key is pressed only once the
    // program is blocked waiting for a key with no timeout (seen in /proc where the kernel shows it). Where that
    // cannot be seen, the key is pressed again only after a long quiet spell in which the program did not take
    // it, so that a second key does not reach the shell that runs next.
    int PressUntilExit(const std::string& key, std::chrono::milliseconds deadline = kDeadline) const {
        const auto waiting = Cursor();
        const auto taken = [&] { return std::filesystem::exists(dir_.path() / "post") || Cursor() != waiting; };
        const int pid = ProgramPid();
        if (pid > 0 && WaitFor([&] { return WaitsForKey(pid) != KeyWait::Pausing; }) &&
            WaitsForKey(pid) == KeyWait::Waiting) {
            Keys(key);
            return WaitFor(taken, deadline) ? ExitStatus(deadline) : -1;
        }
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            Keys(key);
            if (WaitFor(taken, std::chrono::seconds(3))) return ExitStatus(deadline);
        }
        return -1;
    }
    bool ModesRestored() const { return Read("pre") == Read("post") && !Read("pre").empty(); }
    std::string Read(const std::string& name) const { return ReadFile(dir_.path() / name); }
    // What the screen looked like, for failure messages.
    std::string Dump() const { return "\n" + Tmux("capture-pane -p -e"); }

private:
    static constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(30);

    enum class KeyWait { Waiting, Pausing, Unknown };
    // Whether the program is blocked in poll with no timeout (waiting for a key) or in another call (such as the
    // timed poll of the exit prompt's pause), from the system call the kernel shows for it; Unknown where it
    // shows none (another architecture, or no access to the process).
    static KeyWait WaitsForKey(int pid) {
#if defined(__x86_64__)
        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
        std::string number;
        std::string descriptors;
        std::string count;
        std::string timeout;
        if (!(in >> number)) return KeyWait::Unknown;  // no access, or the process is gone
        if (number == "running") return KeyWait::Pausing;
        in >> descriptors >> count >> timeout;
        const std::string kPoll = "7";
        return number == kPoll && count == "0x2" && timeout == "0xffffffff" ? KeyWait::Waiting : KeyWait::Pausing;
#else
        (void)pid;
        return KeyWait::Unknown;
#endif
    }

    std::string socket_;  // the name of the server's socket in tmux's folder
    TempDir dir_{"chill-tmux"};
};

}  // namespace chill::testing
