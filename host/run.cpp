// The run of the program on a host.
#include "host/run.h"

#include <utility>

#include "runtime/frame.h"

namespace chill {
namespace {

// The run-time frame's host, over a system's calls.
class SystemHost final : public Host {
public:
    SystemHost(StandardStreams streams, HostSystem& system, BufferedOutput& standardOutput)
        : Host(std::move(streams)), system_(system), standardOutput_(standardOutput) {}

    void TakeOver(TextScreen& screen) override { system_.TakeOver(screen); }

    void GiveBack(EndPlace place) override {
        standardOutput_.FlushQuietly();
        system_.GiveBack(place);
    }

    void Update() override {
        system_.ActOnEvents();
        system_.Present(CursorShape::Hidden);
    }

    void WaitForEvent(std::chrono::milliseconds most) override { system_.WaitForEvent(most); }

private:
    HostSystem& system_;
    BufferedOutput& standardOutput_;
};

}  // namespace

ProcessOutcome RunOnHost(const Program& program, HostSystem& system, KeyInput& keys, BufferedOutput& standardOutput,
                         RunStreams streams, TextScreen& screen) {
    KeyPump pump(keys, system);
    SystemHost host(
        {streams.inputIsConsole, streams.outputIsConsole, standardOutput, pump, std::move(streams.environment)}, system,
        standardOutput);
    ProcessOutcome outcome = RunInFrame(program, host, screen);
    // A failure of the give-back (keys left without echo) is a failure too: the run's failure when it had none, or
    // reported before it, and beside a signal's end.
    std::string giveBack = system.GiveBackFailure();
    const bool besides = !giveBack.empty() && (outcome.signal != 0 || !outcome.failure.empty());
    if (!giveBack.empty() && !besides) outcome.failure = giveBack;
    outcome = EndOf(std::move(outcome), standardOutput);
    if (besides) outcome.failure = outcome.failure.empty() ? giveBack : giveBack + '\n' + outcome.failure;
    return outcome;
}

}  // namespace chill
