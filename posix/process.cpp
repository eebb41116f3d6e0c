// POSIX host: the process. Prepares the standard descriptors, decides which of them are the terminal, builds the
// terminal, the key source and the output channels, runs the program and ends the process as it must end.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/process_end.h"
#include "host/run.h"
#include "host/stream_keys.h"
#include "posix/key_sources.h"
#include "posix/output_channel.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "posix/terminal_description.h"
#include "runtime/host.h"
#include "terminal/terminal_answers.h"

namespace chill::posix {
namespace {

// A closed descriptor 0, 1 or 2 is opened on /dev/null, so that no later open takes its place.
void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// A stream is the console only when it is a terminal whose modes can be read. A terminal whose modes cannot be
// read (the probe fails twice with anything but "not a terminal") can be neither the console nor a stream of
// bytes: its failure is given instead.
struct Probe {
    bool terminal = false;
    std::string failure;
};

Probe ProbeTerminal(int fd) {
    Probe probe;
    int error = 0;
    for (int tries = 0; tries < 2; ++tries) {
        termios modes{};
        if (::tcgetattr(fd, &modes) == 0) {
            probe.terminal = true;
            return probe;
        }
        error = errno;
        if (error == ENOTTY || error == EINVAL || error == EBADF) return probe;
    }
    probe.failure = ModesFailure("read", std::strerror(error));
    return probe;
}

// The terminal that standard input is, opened for writing the display when standard output is elsewhere. When
// its name does not resolve (a container with a devpts of its own), the terminal is reached through the
// descriptor itself: a copy of it when it is open for writing too, or else reopened through /proc.
int OpenDisplayOf(int fd) {
    if (const char* name = ::ttyname(fd); name != nullptr) {
        const int opened = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (opened >= 0) return opened;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_ACCMODE) == O_RDWR) return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// The POSIX system's calls for the shared run: the terminal (its modes, signals and display) and standard output.
class PosixSystem final : public HostSystem {
public:
    PosixSystem(OutputChannel& standardOutput, Terminal& terminal)
        : standardOutput_(standardOutput), terminal_(terminal) {}

    void TakeOver(TextScreen& screen) override {
        terminal_.TakeOver();
        screen.StartScreen(1, 1);
    }
    void GiveBack(EndPlace place) override { terminal_.GiveBack(place); }
    void ActOnEvents() override { terminal_.HandleSignals(); }
    void Present(CursorShape shape) override {
        standardOutput_.Flush();
        terminal_.Present(shape);
    }
    // A poll that keeps failing ends the program instead of making the pause a spin.
    void WaitForEvent(std::chrono::milliseconds most) override {
        if (SignalsPending()) return;
        pollfd wake{SignalWakeFd(), POLLIN, 0};
        retries_.Before();
        const int ready = ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(most.count()));
        if (ready > 0) DrainSignalWake();
        if (ready >= 0) {
            retries_.Succeeded();
        } else if (const int error = errno; !retries_.MayRetry(error)) {
            EndOnHostFailure(ReadFailure(std::strerror(error)));
        }
    }
    // Keys left without echo are a failure too.
    std::string GiveBackFailure() const override { return terminal_.restoreFailure(); }

private:
    OutputChannel& standardOutput_;
    Terminal& terminal_;
    RetryLimit retries_;
};

void WriteToStandardError(const std::string& line) {
    [[maybe_unused]] const ssize_t ignored = ::write(2, line.data(), line.size());
}

}  // namespace
}  // namespace chill::posix

namespace chill {

int RunProgram(char** argv, const Program& program) {
    using namespace posix;
    const char* const name = argv != nullptr ? argv[0] : nullptr;
    OpenMissingStandardDescriptors();
    const Probe input = ProbeTerminal(0);
    const Probe output = ProbeTerminal(1);
    for (const Probe& probe : {input, output}) {
        if (probe.failure.empty()) continue;
        WriteToStandardError(FailureReport(name, probe.failure));
        return kExitHostFailure;
    }
    const bool inputIsConsole = input.terminal;
    const bool outputIsConsole = output.terminal;

    OutputChannel standardOutput(1);
    std::unique_ptr<OutputChannel> separateDisplay;
    OutputChannel* display = nullptr;
    if (outputIsConsole) {
        display = &standardOutput;
    } else if (inputIsConsole) {
        const int fd = OpenDisplayOf(0);
        if (fd >= 0) {
            separateDisplay = std::make_unique<OutputChannel>(fd);
            display = separateDisplay.get();
        }
    }

    // The terminal's description matters only where a terminal shows the screen; one that cannot move its cursor
    // is refused before anything about it changes.
    TerminalDescription description;
    if (display != nullptr) {
        description = DescribeTerminal(std::getenv("TERM"), display->fd());
        if (description.cannotShowScreen) {
            if (separateDisplay) ::close(separateDisplay->fd());
            const char* term = std::getenv("TERM");
            WriteToStandardError(
                FailureReport(name, CannotShowScreenFailure(term != nullptr ? term : "", description.refusal)));
            return kExitHostFailure;
        }
        description.capabilities.cursorShapeQuestionShowsAsText =
            terminal::IsGnuScreen(std::getenv("TERM"), std::getenv("STY"));
    }

    TextScreen screen;
    ProcessOutcome outcome;
    {
        TerminalKeyOptions keyOptions{description.capabilities.keys,
                                      terminal::EscapeTimeoutFrom(std::getenv("ESCDELAY"))};
        Terminal terminal(inputIsConsole ? 0 : -1, display, screen, std::move(description.capabilities));
        InstallSignalHandlers(inputIsConsole || display != nullptr);
        std::unique_ptr<RedirectedInput> redirected;
        std::unique_ptr<KeyInput> keys;
        if (inputIsConsole) {
            keys = std::make_unique<TerminalKeys>(0, terminal, std::move(keyOptions));
        } else {
            redirected = std::make_unique<RedirectedInput>(0);
            keys = std::make_unique<StreamKeys>(*redirected);
        }
        PosixSystem system(standardOutput, terminal);
        outcome = RunOnHost(program, system, *keys, standardOutput,
                            {inputIsConsole, outputIsConsole, EnvironmentEntries(environ)}, screen);
    }
    if (separateDisplay) {
        // The give-back on a terminal apart from standard output: what it could not deliver is a failure too.
        if (separateDisplay->failed() && outcome.failure.empty() && outcome.signal == 0) {
            outcome.failure = separateDisplay->failure();
            outcome.status = kExitHostFailure;
        }
        ::close(separateDisplay->fd());
    }
    // A termination that arrived during the end's last writes, after the run had ended otherwise, is not lost: the
    // process dies of it, as it would have a moment earlier.
    if (outcome.signal == 0 && outcome.failure.empty() && TerminationArrived()) outcome.signal = TerminationSignal();

    if (!outcome.failure.empty()) WriteToStandardError(FailureReport(name, outcome.failure));
    if (outcome.signal != 0) return DieOfSignal(outcome.signal);
    return outcome.status;
}

}  // namespace chill
