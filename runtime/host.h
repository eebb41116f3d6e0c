// What the run-time frame needs from the host: the standard streams, the keys, the display, the events that
// arrive while the program waits, and the environment. The POSIX, Windows and web hosts implement it for a real
// process or page; tests implement it with scripts.
#pragma once

#include <chrono>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "console/byte_sink.h"
#include "console/keys.h"
#include "console/program_io.h"
#include "console/text_screen.h"

namespace chill {

// What every host decides once, before the program starts, and the run-time frame takes from it.
struct StandardStreams {
    bool inputIsConsole;  // whether each standard stream is the console (a terminal, the console window)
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

// Where the cursor is left when the console is given back: at the screen's cursor, or (after a death by signal)
// at the start of the line below it, so that the shell's message starts a line of its own.
enum class EndPlace : unsigned char { AtCursor, FreshLine };

class Host {
public:
    explicit Host(StandardStreams streams) : streams_(std::move(streams)) {}
    virtual ~Host() = default;

    bool StandardInputIsConsole() const { return streams_.inputIsConsole; }
    bool StandardOutputIsConsole() const { return streams_.outputIsConsole; }
    std::span<const std::string_view> Environment() const { return streams_.environment; }
    ByteSink& StandardOutput() { return streams_.output; }
    KeySource& Keys() { return streams_.keys; }

    // Takes the console over for the screen (keys without echo or signals, the display under the model's
    // control) and starts the screen where the host shows it first: at row 1, column 1 on a terminal and on the
    // page, at the console's cursor in a console window. GiveBack is its one inverse.
    virtual void TakeOver(TextScreen& screen) = 0;

    // Gives back everything TakeOver changed, with the display showing the screen's last state and the cursor at
    // `place`. Idempotent, and safe to call when TakeOver did not run or failed half-way.
    virtual void GiveBack(EndPlace place) = 0;

    // Acts on the events that arrived (a termination ends the program), writes standard output out and brings the
    // display up to date with the cursor hidden.
    virtual void Update() = 0;

    // Waits until an event arrives or `most` has passed, whichever is first; reads no key.
    virtual void WaitForEvent(std::chrono::milliseconds most) = 0;

private:
    StandardStreams streams_;
};

// The program that a host runs: the module that its error reports name, and its run, which ends only through an
// error or a program end (errors/errors.h).
struct Program {
    std::string_view moduleName;
    void (*run)(ProgramIo& io);
};

// The program's entry in the host that the build chose (posix/, windows/ or web/): runs the program on the real
// process and returns the exit status (or, where the host must, does not return).
int RunProgram(char** argv, const Program& program);

}  // namespace chill
