// A helper of the Windows console tests (tools/windows-tests), run under Wine in a tmux pane and never installed:
// runs a command line on the console and records, in a file renamed into place once whole, the console's cursor
// and input mode before and after it and its exit status.
//
//   chill_console_helper STATE MODE COMMAND...     (the words of COMMAND joined by blanks into its command line)
//
// MODE says what the command's standard input is and what the helper does meanwhile:
//   console     the console;
//   held-pipe   a pipe that the helper holds open, writing nothing, until the command has ended;
//   empty-write a pipe: "15" and a carriage return, a write of no bytes, then (once the command's standard output,
//               a pipe the helper reads and copies to its own, has asked for the temperature) "20", a carriage
//               return, "x" and a carriage return, and the pipe's end;
//   crash       the console; once a file named STATE.crash exists, the command's process faults (a thread of
//               its own that starts at an address where nothing is);
//   abort       the console; once a file named STATE.abort exists, the command's process aborts (a thread of its
//               own that starts at the C run-time's abort, which the system maps at one place in every process);
//   resize      the console; once a file named STATE.resize exists, the console's window and buffer become 60
//               by 20, as a user's resize makes them (the console sends its buffer-size event).
// Ctrl-C and Ctrl-Break do not end the helper: they are the command's.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct ConsoleState {
    DWORD cursorSize = 0;
    BOOL cursorVisible = FALSE;
    DWORD inputMode = 0;
    bool read = false;
};

ConsoleState ReadConsoleState() {
    ConsoleState state;
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_CURSOR_INFO cursor{};
    state.read = GetConsoleCursorInfo(output, &cursor) != 0 && GetConsoleMode(input, &state.inputMode) != 0;
    state.cursorSize = cursor.dwSize;
    state.cursorVisible = cursor.bVisible;
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    return state;
}

std::string Describe(const ConsoleState& state) {
    if (!state.read) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "cursor %lu %s, input mode %lx", state.cursorSize,
                  state.cursorVisible ? "shown" : "hidden", state.inputMode);
    return text;
}

bool WriteAll(HANDLE handle, const char* bytes, DWORD count) {
    DWORD written = 0;
    return WriteFile(handle, bytes, count, &written, nullptr) != 0 && written == count;
}

BOOL WINAPI KeepGoing(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? TRUE : FALSE; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits for the command's end or the trigger file, whichever is first; true when the file came first.
bool AwaitTrigger(HANDLE process, const std::string& trigger) {
    while (WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
        if (Exists(trigger)) return true;
    }
    return false;
}

void ResizeConsole(SHORT columns, SHORT rows) {
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(output, TRUE, &window);
    SetConsoleScreenBufferSize(output, COORD{columns, rows});
    CloseHandle(output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s STATE console|held-pipe|empty-write|crash|abort|resize COMMAND...\n", argv[0]);
        return 2;
    }
    const std::string state = argv[1];
    const std::string mode = argv[2];
    std::string command;
    for (int i = 3; i < argc; ++i) {
        if (i > 3) command += ' ';
        command += argv[i];
    }
    SetConsoleCtrlHandler(KeepGoing, TRUE);  // a handler, not the ignoring of Ctrl-C, which the command would inherit

    const ConsoleState before = ReadConsoleState();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool piped = mode == "held-pipe" || mode == "empty-write";
    if (piped) {
        CreatePipe(&inputRead, &inputWrite, &inherited, 0);
        SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
        startup.hStdInput = inputRead;
    }
    if (mode == "empty-write") {
        CreatePipe(&outputRead, &outputWrite, &inherited, 0);
        SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
        startup.hStdOutput = outputWrite;
    }
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) == 0) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", command.c_str(), GetLastError());
        return 2;
    }
    if (inputRead != nullptr) CloseHandle(inputRead);
    if (outputWrite != nullptr) CloseHandle(outputWrite);

    if (mode == "empty-write") {
        std::string output;
        WriteAll(inputWrite, "15\r", 3);
        WriteAll(inputWrite, "", 0);
        bool answered = false;
        for (;;) {
            char bytes[4096];
            DWORD count = 0;
            if (ReadFile(outputRead, bytes, sizeof bytes, &count, nullptr) == 0) break;
            output.append(bytes, count);
            if (!answered && output.find("Farenheit?") != std::string::npos) {
                answered = true;
                WriteAll(inputWrite, "20\rx\r", 5);
                CloseHandle(inputWrite);
                inputWrite = nullptr;
            }
        }
        WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()));
    } else if (mode == "crash" && AwaitTrigger(process.hProcess, state + ".crash")) {
        const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<ULONG_PTR>(0x10));
        const HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, nowhere, nullptr, 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
    } else if (mode == "abort" && AwaitTrigger(process.hProcess, state + ".abort")) {
        const auto abort = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("msvcrt.dll"), "abort")));
        const HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, abort, nullptr, 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
    } else if (mode == "resize" && AwaitTrigger(process.hProcess, state + ".resize")) {
        ResizeConsole(60, 20);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    if (inputWrite != nullptr) CloseHandle(inputWrite);

    const ConsoleState after = ReadConsoleState();
    const std::string record =
        "before: " + Describe(before) + "\nafter: " + Describe(after) + "\nstatus: " + std::to_string(status) + "\n";
    const std::string part = state + ".tmp";
    const HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteAll(file, record.data(), static_cast<DWORD>(record.size()));
    CloseHandle(file);
    MoveFileExA(part.c_str(), state.c_str(), MOVEFILE_REPLACE_EXISTING);
    return static_cast<int>(status);
}
