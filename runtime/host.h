// What start-up and the ends of the program need from the host: the standard streams, the keys, the display and
// the environment. The POSIX and the Windows hosts implement it for a real process; tests implement it with
// scripts.
#pragma once

#include <span>
#include <string_view>

#include "console/byte_sink.h"
#include "console/keys.h"
#include "console/text_screen.h"

namespace chill {

class Host {
public:
    virtual ~Host() = default;

    // Whether each standard stream is the console (a terminal); asked once, at start-up.
    virtual bool StandardInputIsConsole() = 0;
    virtual bool StandardOutputIsConsole() = 0;

    // The process's environment entries ("NAME=value").
    virtual std::span<const std::string_view> Environment() = 0;

    // Standard output as a byte stream, for plain output and for the screen's bytes while output is redirected.
    virtual ByteSink& StandardOutput() = 0;

    virtual KeySource& Keys() = 0;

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
};

// The program's entry in the host that the build chose (posix/ or windows/): runs the program on the real
// process and returns the exit status (or, where the host must, does not return).
int RunProgram(char** argv);

}  // namespace chill
