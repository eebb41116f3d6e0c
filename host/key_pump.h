// The key pump: how every host waits for its keys. Before each key it lets the host act on its events; when no key
// has arrived it has the host write standard output out and bring the display up to date with the cursor in the
// shape asked for, and only then waits. A host only says what has arrived and waits for more (KeyInput); the
// loop is this one for every host.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "console/keys.h"

namespace chill {

// What a host does around the waits for keys.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    // Acts on the events that arrived (a termination ends the program, a stop suspends it, a resize repaints).
    virtual void ActOnEvents() = 0;
    // Writes standard output out and shows the display with the cursor in `shape` (or hidden).
    virtual void Present(CursorShape shape) = 0;
};

// Where a host's keys come from.
class KeyInput {
public:
    // How a wait ended.
    enum class Woken : unsigned char {
        Arrived,   // input (or an event) may have arrived: drain and look again
        TimedOut,  // the time given passed with nothing
    };

    // The start of a key held whose rest may still come.
    struct Pending {
        std::chrono::milliseconds most;  // how long the rest may take
        // A long sequence (a terminal's answer, a paste) whose end may take long: the display is brought up to date
        // before the wait, and no key counts as waiting meanwhile.
        bool awaitsEnd = false;
    };

    virtual ~KeyInput() = default;
    // Appends the keys of what has arrived, without waiting.
    virtual void Drain(std::vector<KeyCode>& keys) = 0;
    // Whether the start of a key is held (an Esc, an unfinished escape sequence), how long its rest may take;
    // nothing when none is held.
    virtual std::optional<Pending> PendingFor() const { return std::nullopt; }
    // The rest did not come in time: appends what the start held is.
    virtual void Expire(std::vector<KeyCode>&) {}
    // Whether the input has ended: no key will ever arrive again.
    virtual bool Ended() const { return false; }
    // Waits until input or an event arrives, or `most` passed (nothing: no limit).
    virtual Woken Wait(std::optional<std::chrono::milliseconds> most) = 0;
    // Drops what has arrived and not been taken.
    virtual void Discard() = 0;
};

class KeyPump final : public KeySource {
public:
    KeyPump(KeyInput& input, HostEvents& host) : input_(input), host_(host) {}

    bool KeyWaiting() override;
    // The next key; kKeyEndOfInput, again and again, once the input has ended and every key was taken.
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override;

private:
    // Drains the input; whether a key is now held.
    bool Drain();

    KeyInput& input_;
    HostEvents& host_;
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
};

}  // namespace chill
