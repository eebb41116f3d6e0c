// The run of the program on a host, the same for every host: the host adapter that the run-time frame sees, the key
// pump over the host's key input, the frame's run and how the process ends. A host supplies its system's calls
// (HostSystem) and its key input, and carries out the end that this returns.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "host/key_pump.h"
#include "host/process_end.h"
#include "runtime/buffered_output.h"
#include "runtime/frame.h"
#include "runtime/host.h"

namespace chill {

// What a system supplies to the run: its calls, and none of the loop.
class HostSystem : public HostEvents {
public:
    // Takes the console over for the screen (keys without echo or signals, the display under the program's
    // control) and starts the screen. GiveBack is its one inverse.
    virtual void TakeOver(TextScreen& screen) = 0;
    // Gives back everything TakeOver changed, the display showing the screen's last state with the cursor at
    // `place`. Idempotent, and safe to call when TakeOver did not run or failed half-way.
    virtual void GiveBack(EndPlace place) = 0;
    // Waits until an event arrives or `most` has passed, whichever is first; reads no key.
    virtual void WaitForEvent(std::chrono::milliseconds most) = 0;
    // A failure met in giving back (keys left without echo), for the end to report; empty when none.
    virtual std::string GiveBackFailure() const { return {}; }
};

// What the host decided about its standard streams before the run.
struct RunStreams {
    bool inputIsConsole;
    bool outputIsConsole;
    std::vector<std::string_view> environment;
};

// Runs the program on the system, keys from `keys`, and returns how the process ends (the system given back):
// the host writes the failures' report (FailureReport) and ends with the status or the signal.
ProcessOutcome RunOnHost(const Program& program, HostSystem& system, KeyInput& keys, BufferedOutput& standardOutput,
                         RunStreams streams, TextScreen& screen);

}  // namespace chill
