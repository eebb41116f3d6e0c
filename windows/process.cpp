// Windows host: the process around the program. Decides which standard handles are the console, builds the
// display, the key source and standard output, runs the program and ends the process as it must end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/process_end.h"
#include "host/stream_keys.h"
#include "runtime/frame.h"
#include "runtime/host.h"
#include "windows/console_display.h"
#include "windows/console_keys.h"
#include "windows/control_events.h"
#include "windows/crash_handler.h"
#include "windows/handle_output.h"

extern char** environ;

namespace chill::windows {
namespace {

// A handle is the console when the console's mode can be read from it.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's screen, opened for the display when standard output is elsewhere.
HANDLE OpenConsoleOutput() {
    const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

class WindowsHost : public Host {
public:
    WindowsHost(StandardStreams streams, HandleOutput& standardOutput, ConsoleKeys* consoleKeys,
                ConsoleDisplay& display)
        : Host(std::move(streams)), standardOutput_(standardOutput), consoleKeys_(consoleKeys), display_(display) {}

    // The control handler and the crash handler come first, so that every end from here on gives the console back.
    void TakeOver(TextScreen& screen) override {
        if (consoleKeys_ != nullptr || display_.exists()) InstallControlHandler(consoleKeys_ != nullptr);
        InstallCrashHandler();
        if (consoleKeys_ != nullptr) consoleKeys_->TakeOver();
        if (display_.exists()) {
            display_.TakeOver();
        } else {
            screen.StartScreen(1, 1);
        }
    }

    void GiveBack(EndPlace place) override {
        standardOutput_.FlushQuietly();
        display_.GiveBack(place);
        if (consoleKeys_ != nullptr) consoleKeys_->GiveBack();
        RemoveControlHandler();
    }

    void Update() override {
        HandleControlEnd();
        standardOutput_.Flush();
        display_.Present(CursorShape::Hidden);
    }

    void WaitForEvent(std::chrono::milliseconds most) override {
        const DWORD wait = static_cast<DWORD>(most.count());
        if (ControlWake() != nullptr) {
            WaitForSingleObject(ControlWake(), wait);
        } else {
            Sleep(wait);
        }
    }

private:
    HandleOutput& standardOutput_;
    ConsoleKeys* consoleKeys_;
    ConsoleDisplay& display_;
};

void WriteToStandardError(const std::string& line) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace
}  // namespace chill::windows

namespace chill {

int RunProgram(char** argv, const Program& program) {
    using namespace windows;
    // The host reads and writes the handles themselves; the C run-time's streams are made binary all the same,
    // so that nothing written through them turns a line feed into a carriage return and a line feed.
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool inputIsConsole = IsConsole(input);
    const bool outputIsConsole = IsConsole(output);

    HANDLE separateDisplay = nullptr;
    HANDLE displayHandle = nullptr;
    if (outputIsConsole) {
        displayHandle = output;
    } else if (inputIsConsole) {
        separateDisplay = OpenConsoleOutput();
        displayHandle = separateDisplay;
    }

    HandleOutput standardOutput(output);
    TextScreen screen;
    ProcessOutcome outcome;
    {
        ConsoleDisplay display(displayHandle, screen);
        std::unique_ptr<ConsoleKeys> consoleKeys;
        std::unique_ptr<RedirectedInput> redirected;
        std::unique_ptr<KeySource> streamKeys;
        if (inputIsConsole) {
            consoleKeys = std::make_unique<ConsoleKeys>(input, display, standardOutput);
        } else {
            redirected = std::make_unique<RedirectedInput>(input, display, standardOutput);
            streamKeys = std::make_unique<StreamKeys>(*redirected);
        }
        KeySource& keys = consoleKeys ? static_cast<KeySource&>(*consoleKeys) : *streamKeys;
        WindowsHost host({inputIsConsole, outputIsConsole, standardOutput, keys, EnvironmentEntries(environ)},
                         standardOutput, consoleKeys.get(), display);
        outcome = RunInFrame(program, host, screen);
    }
    if (separateDisplay != nullptr) CloseHandle(separateDisplay);

    const ProcessEnd end = EndOf(outcome, standardOutput, argv != nullptr ? argv[0] : nullptr);
    if (!end.report.empty()) WriteToStandardError(end.report);
    // An end requested from outside (Ctrl-C with redirected input, the console closed, a logoff): the status the
    // system gives it.
    return end.signal != 0 ? kExitEndedFromOutside : end.status;
}

}  // namespace chill
