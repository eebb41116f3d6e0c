// What start-up and the ends of the program need from the host: the standard streams, the keys, the display and
// the environment. The POSIX and the Windows hosts implement it for a real process; tests implement it with
// scripts.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "console/byte_sink.h"
#include "console/keys.h"
#include "console/text_screen.h"

namespace chill {

// What every host decides once, before the program starts, and the run-time frame takes from it.
struct StandardStreams {
    bool inputIsConsole;  // whether each standard stream is the console (a terminal)
    bool outputIsConsole;
    ByteSink& output;  // standard output as a byte stream, for plain output and redirected screen text
    KeySource& keys;
    std::vector<std::string_view> environment;  // the process's environment entries ("NAME=value")
};

// The entries of an environment block as the C run-time keeps it (a null-terminated array, as `environ`).
inline std::vector<std::string_view> EnvironmentEntries(char** block) {
    std::vector<std::string_view> entries;
    for (char** entry = block; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

class Host {
public:
    explicit Host(StandardStreams streams) : streams_(std::move(streams)) {}
    virtual ~Host() = default;

    bool StandardInputIsConsole() const { return streams_.inputIsConsole; }
    bool StandardOutputIsConsole() const { return streams_.outputIsConsole; }
    std::span<const std::string_view> Environment() const { return streams_.environment; }
    ByteSink& StandardOutput() { return streams_.output; }
    KeySource& Keys() { return streams_.keys; }

    // Takes over the console for the screen (keys without echo or signals, the display under the model's
    // control) and starts the screen at the console's cursor.
    virtual void TakeOverConsole(TextScreen& screen) = 0;

    // The short pause of the exit prompt; the display is brought up to date first.
    virtual void Pause(TextScreen& screen) = 0;

    // Puts back everything TakeOverConsole changed, with the display showing the screen's last state and the
    // cursor at the screen's cursor; after a death by signal (endedBySignal), at the start of the line below it,
    // so that the shell's message starts a line of its own. Safe to call when TakeOverConsole did not run or
    // failed half-way.
    virtual void PutBackConsole(TextScreen& screen, bool endedBySignal) = 0;

private:
    StandardStreams streams_;
};

// The program's entry in the host that the build chose (posix/ or windows/): runs the program on the real
// process and returns the exit status (or, where the host must, does not return).
int RunProgram(char** argv);

}  // namespace chill
