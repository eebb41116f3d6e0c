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

    void GiveBack(TextScreen&, EndPlace place) override {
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

ProcessEnd RunOnHost(const Program& program, HostSystem& system, KeyInput& keys, BufferedOutput& standardOutput,
                     RunStreams streams, TextScreen& screen, const char* programName) {
    KeyPump pump(keys, system);
    SystemHost host({streams.inputIsConsole, streams.outputIsConsole, standardOutput, pump,
                     std::move(streams.environment)},
                    system, standardOutput);
    ProcessOutcome outcome = RunInFrame(program, host, screen);
    // A failure of the give-back is a failure too: reported with the others, or beside a signal's end.
    std::string besides;
    if (std::string failure = system.GiveBackFailure(); !failure.empty()) {
        if (outcome.signal != 0 || !outcome.failure.empty()) {
            besides = FailureReport(programName, failure);
        } else {
            outcome.failure = std::move(failure);
        }
    }
    ProcessEnd end = EndOf(outcome, standardOutput, programName);
    end.report.insert(0, besides);
    return end;
}

}  // namespace chill
