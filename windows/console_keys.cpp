// Windows host: reading keys from the console input buffer and from redirected standard input.
#include "windows/console_keys.h"

#include <algorithm>
#include <csignal>
#include <string>

#include "errors/errors.h"
#include "host/process_end.h"
#include "windows/control_events.h"
#include "windows/crash_handler.h"
#include "windows/key_events.h"

namespace chill::windows {
namespace {

// The input modes that the program turns off: line editing, echo, Ctrl-C processing, and the mouse and
// escape-sequence input it has no use for; and the one it turns on: the window's size changes, as events.
constexpr DWORD kModesOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
constexpr DWORD kModesOn = ENABLE_WINDOW_INPUT;

constexpr DWORD kEventsPerRead = 64;

// The time the main thread is in a read that may block, or about to begin one.
struct BlockingRead {
    BlockingRead() { BeginBlockingRead(); }
    ~BlockingRead() { EndBlockingRead(); }
    BlockingRead(const BlockingRead&) = delete;
    BlockingRead& operator=(const BlockingRead&) = delete;
};

[[noreturn]] void ConsoleWentAway() { EndOnHostFailure(std::string(kConsoleWentAway)); }

}  // namespace

void HandleControlEnd() {
    if (EndRequested()) throw ProgramEnd{ProgramEnd::Kind::Signal, SIGTERM};
    if (InterruptRequested()) throw ProgramEnd{ProgramEnd::Kind::Signal, SIGINT};
}

// --- The console input buffer ---------------------------------------------------------------------------------

ConsoleKeys::ConsoleKeys(HANDLE input, ConsoleDisplay& display) : input_(input), display_(display) {}

void ConsoleKeys::TakeOver() {
    DWORD mode = 0;
    if (!modeFound_ && GetConsoleMode(input_, &mode) != 0) {
        modeFound_ = mode;
        RecordInputModeFound(input_, mode);
        SetConsoleMode(input_, (mode & ~kModesOff) | kModesOn);
    }
}

void ConsoleKeys::GiveBack() {
    if (modeFound_) SetConsoleMode(input_, *modeFound_);
    ForgetInputModeFound();
    modeFound_.reset();
}

void ConsoleKeys::Drain(std::vector<KeyCode>& keys) {
    const std::size_t before = keys.size();
    for (;;) {
        DWORD count = 0;
        if (GetNumberOfConsoleInputEvents(input_, &count) == 0) ConsoleWentAway();
        if (count == 0) break;
        INPUT_RECORD events[kEventsPerRead];
        DWORD read = 0;
        if (ReadConsoleInputW(input_, events, kEventsPerRead, &read) == 0) ConsoleWentAway();
        for (DWORD i = 0; i < read; ++i) {
            if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) display_.WindowChanged();
            if (events[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& event = events[i].Event.KeyEvent;
            const std::optional<KeyCode> key =
                mapping_.KeyOf({event.bKeyDown != 0, event.wVirtualKeyCode,
                                static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState});
            if (!key) continue;
            keys.insert(keys.end(), std::max<WORD>(event.wRepeatCount, 1), *key);
        }
    }
    if (keys.size() == before && TakeBreak()) keys.push_back(kKeyBreak);
}

KeyInput::Woken ConsoleKeys::Wait(std::optional<std::chrono::milliseconds> most) {
    const HANDLE handles[2] = {input_, ControlWake()};
    const DWORD wait = most ? static_cast<DWORD>(most->count()) : INFINITE;
    return WaitForMultipleObjects(handles[1] != nullptr ? 2 : 1, handles, FALSE, wait) == WAIT_TIMEOUT ? Woken::TimedOut
                                                                                                       : Woken::Arrived;
}

void ConsoleKeys::Discard() {
    FlushConsoleInputBuffer(input_);
    DiscardBreaks();
}

// --- Redirected standard input --------------------------------------------------------------------------------

RedirectedInput::RedirectedInput(HANDLE input) : input_(input), pipe_(GetFileType(input) == FILE_TYPE_PIPE) {}

bool RedirectedInput::CanPeek() {
    DWORD available = 0;
    return PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) != 0;
}

// Whether a read would return at once: always for a file or a device, for a pipe when it holds bytes or has
// been closed. A pipe that cannot be asked counts as empty: the read after the wait blocks.
bool RedirectedInput::Ready() {
    if (!pipe_) return true;
    DWORD available = 0;
    if (PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) != 0) return available > 0;
    return GetLastError() == ERROR_BROKEN_PIPE;
}

// A read that blocks is interrupted by a close of the console or a Ctrl-C (the control handler cancels it). A pipe's
// read that succeeds with no byte is a writer's empty write, not the end, where the pipe can still be asked what it
// holds; where it cannot (Wine's pipe from a POSIX process, once its writer has closed it, reads no bytes with
// success, again and again, and cannot be peeked), nothing tells such a read from the end, which it is taken for.
ByteInput::Result RedirectedInput::Read(std::span<std::uint8_t> into) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), DWORD{1} << 30));
    bool read = false;
    DWORD error = ERROR_SUCCESS;
    {
        const BlockingRead reading;
        HandleControlEnd();  // an end requested from here on interrupts the read
        read = ReadFile(input_, into.data(), wanted, &count, nullptr) != 0;
        error = read ? ERROR_SUCCESS : GetLastError();
    }
    HandleControlEnd();
    if (read && count > 0) return {Result::Kind::Bytes, count};
    if (read) return {pipe_ && CanPeek() ? Result::Kind::NotYet : Result::Kind::End};
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {Result::Kind::End};
    // No standard input at all (a missing or closed handle) is an empty input, as the POSIX host's closed
    // descriptor 0 is.
    if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return {Result::Kind::End};
    if (error == ERROR_OPERATION_ABORTED) return {Result::Kind::NotYet};
    return {Result::Kind::Failed, 0, SystemMessage(error)};
}

}  // namespace chill::windows
