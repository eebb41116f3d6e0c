// The key pump, in-process over a scripted key input: when the display is brought up to date (only before a wait,
// never while keys are queued), the wait for the rest of a key, the end of the input, and the redirected keys over
// a scripted byte input (nothing yet, the end and a failure kept apart, never a spin).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "host/key_pump.h"
#include "host/stream_keys.h"

namespace chill {
namespace {

using namespace std::chrono_literals;

// What the pump asked of the host and of the input, in order.
struct Log {
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

class FakeHost final : public HostEvents {
public:
    explicit FakeHost(Log& log) : log_(log) {}
    void ActOnEvents() override { ++events; }
    void Present(CursorShape shape) override { log_.Add("present " + std::to_string(static_cast<int>(shape))); }
    int events = 0;

private:
    Log& log_;
};

// A key input whose waits bring, one after the other, what the script holds: keys, the start of a key that
// becomes `expired` when its wait passes, the end, or nothing (a wait that passes).
struct Arrival {
    std::vector<KeyCode> keys;
    bool prefix = false;  // the start of a key arrives, which only the expiry resolves
    bool end = false;
    bool longPrefix = false;  // the start of a long sequence (an answer, a paste), whose end may take long
};

class ScriptedInput final : public KeyInput {
public:
    ScriptedInput(Log& log, std::vector<KeyCode> atStart, std::deque<Arrival> script)
        : log_(log), arrived_(std::move(atStart)), script_(std::move(script)) {}

    void Drain(std::vector<KeyCode>& keys) override {
        keys.insert(keys.end(), arrived_.begin(), arrived_.end());
        arrived_.clear();
    }
    std::optional<Pending> PendingFor() const override {
        if (!prefix_) return std::nullopt;
        return longPrefix_ ? Pending{1000ms, true} : Pending{25ms};
    }
    void Expire(std::vector<KeyCode>& keys) override {
        log_.Add("expire");
        prefix_ = false;
        keys.push_back(kKeyEscape);
    }
    bool Ended() const override { return ended_; }
    Woken Wait(std::optional<std::chrono::milliseconds> most) override {
        log_.Add(most ? "wait " + std::to_string(most->count()) : "wait");
        if (script_.empty()) throw std::runtime_error("waited with nothing more to come");
        const Arrival next = script_.front();
        script_.pop_front();
        arrived_.insert(arrived_.end(), next.keys.begin(), next.keys.end());
        if (next.prefix || next.longPrefix) prefix_ = true;
        longPrefix_ = next.longPrefix;
        if (next.end) ended_ = true;
        return next.keys.empty() && !next.prefix && !next.longPrefix && !next.end ? Woken::TimedOut : Woken::Arrived;
    }
    void Discard() override {
        log_.Add("discard");
        arrived_.clear();
    }

private:
    Log& log_;
    std::vector<KeyCode> arrived_;
    std::deque<Arrival> script_;
    bool prefix_ = false;
    bool longPrefix_ = false;
    bool ended_ = false;
};

TEST(KeyPump, PresentsOnlyBeforeItWaits) {
    struct Case {
        const char* what;
        std::vector<KeyCode> atStart;
        std::deque<Arrival> script;
        int reads;
        std::vector<KeyCode> keys;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"keys already arrived: no present, no wait", {'1', '5'}, {}, 2, {'1', '5'}, {}},
        {"no key yet: the display, then the wait", {}, {{{'a'}}}, 1, {'a'}, {"present 1", "wait"}},
        {"keys arrive together: one wait for all", {}, {{{'a', 'b', 'c'}}}, 3, {'a', 'b', 'c'}, {"present 1", "wait"}},
        {"a wait that brings nothing waits again",
         {},
         {{}, {{'a'}}},
         1,
         {'a'},
         {"present 1", "wait", "present 1", "wait"}},
        {"the start of a key: its short wait, the display untouched, then its expiry",
         {},
         {{{}, true}, {}},
         1,
         {kKeyEscape},
         {"present 1", "wait", "wait 25", "expire"}},
        {"the rest of a key in time: no expiry",
         {},
         {{{}, true}, {{kKeyLeft}}},
         1,
         {kKeyLeft},
         {"present 1", "wait", "wait 25"}},
        {"the start of a long sequence: the display brought up to date before its long wait",
         {},
         {{{}, false, false, true}, {}},
         1,
         {kKeyEscape},
         {"present 1", "wait", "present 1", "wait 1000", "expire"}},
        {"the end after keys: the keys first, then the end again and again",
         {},
         {{{'x'}, false, true}},
         3,
         {'x', kKeyEndOfInput, kKeyEndOfInput},
         {"present 1", "wait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        FakeHost host(log);
        ScriptedInput input(log, c.atStart, c.script);
        KeyPump pump(input, host);
        std::vector<KeyCode> keys;
        for (int i = 0; i < c.reads; ++i) keys.push_back(pump.ReadKey(CursorShape::Underline));
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_GE(host.events, c.reads) << "the host's events are acted on before every key";
    }
}

TEST(KeyPump, TheStartOfALongSequenceIsNoKeyWaiting) {
    Log log;
    FakeHost host(log);
    ScriptedInput input(log, {}, {{{}, false, false, true}, {{'a'}}});
    KeyPump pump(input, host);
    input.Wait(std::nullopt);  // the start of an answer or a paste arrives
    EXPECT_FALSE(pump.KeyWaiting()) << "the editor draws what it has while the rest may take long";
    EXPECT_EQ(pump.ReadKey(CursorShape::Hidden), 'a');
    EXPECT_EQ(log.calls, (std::vector<std::string>{"wait", "present 0", "wait 1000"}));
}

TEST(KeyPump, KeyWaitingNeverWaits) {
    Log log;
    FakeHost host(log);
    ScriptedInput input(log, {'a'}, {{{}, true}});
    KeyPump pump(input, host);
    EXPECT_TRUE(pump.KeyWaiting());
    EXPECT_EQ(pump.ReadKey(CursorShape::Hidden), 'a');
    EXPECT_FALSE(pump.KeyWaiting());
    EXPECT_TRUE(log.calls.empty());
}

TEST(KeyPump, DiscardDropsWhatArrivedAndWhatWasDrained) {
    Log log;
    FakeHost host(log);
    ScriptedInput input(log, {'a', 'b'}, {{{'c'}}});
    KeyPump pump(input, host);
    ASSERT_TRUE(pump.KeyWaiting());  // 'a' and 'b' drained into the pump
    pump.DiscardTypeAhead();
    EXPECT_EQ(pump.ReadKey(CursorShape::Hidden), 'c');
    EXPECT_EQ(log.calls, (std::vector<std::string>{"discard", "present 0", "wait"}));
}

// --- Redirected keys -------------------------------------------------------------------------------------------

// A byte input whose reads return, one after the other, what the script holds; it is ready only while it says so.
class ScriptedBytes final : public ByteInput {
public:
    struct Step {
        Result result;
        std::string bytes = {};
    };
    ScriptedBytes(Log& log, std::deque<Step> reads, bool readAfterWait)
        : log_(log), reads_(std::move(reads)), readAfterWait_(readAfterWait) {}

    bool Ready() override { return ready_; }
    Result Read(std::span<std::uint8_t> into) override {
        log_.Add("read");
        if (reads_.empty()) throw std::runtime_error("read past the script");
        const auto [result, bytes] = reads_.front();
        reads_.pop_front();
        std::copy(bytes.begin(), bytes.end(), into.begin());
        ready_ = false;
        return result;
    }
    bool Wait() override {
        log_.Add("wait");
        ready_ = !readAfterWait_;
        return readAfterWait_;
    }

private:
    Log& log_;
    std::deque<Step> reads_;
    bool readAfterWait_;
    bool ready_ = false;
};

using Kind = ByteInput::Result::Kind;

TEST(StreamKeys, EachReadIsBytesNothingYetTheEndOrAFailure) {
    for (const bool readAfterWait : {false, true}) {
        SCOPED_TRACE(readAfterWait ? "a read that blocks after the wait" : "a wait until the input is ready");
        Log log;
        FakeHost host(log);
        ScriptedBytes bytes(log, {{{Kind::Bytes, 3}, "15\r"}, {{Kind::NotYet}}, {{Kind::Bytes, 1}, "x"}, {{Kind::End}}},
                            readAfterWait);
        StreamKeys input(bytes);
        KeyPump pump(input, host);
        std::vector<KeyCode> keys;
        for (int i = 0; i < 6; ++i) keys.push_back(pump.ReadKey(CursorShape::Underline));
        // Nothing yet is a wait more, never the end.
        EXPECT_EQ(keys, (std::vector<KeyCode>{'1', '5', '\r', 'x', kKeyEndOfInput, kKeyEndOfInput}));
        const std::vector<std::string> calls = {"present 1", "wait", "read", "present 1", "wait", "read",
                                                "present 1", "wait", "read", "present 1", "wait", "read"};
        // (Three keys from the first read; then nothing yet, 'x' and the end, each after a wait.)
        EXPECT_EQ(log.calls, calls) << "every read after nothing yet follows a wait: no spin";
    }
}

TEST(StreamKeys, AFailedReadEndsTheProgramWithItsReason) {
    Log log;
    FakeHost host(log);
    ScriptedBytes bytes(log, {{{Kind::Failed, 0, "Input/output error"}}}, true);
    StreamKeys input(bytes);
    KeyPump pump(input, host);
    try {
        pump.ReadKey(CursorShape::Hidden);
        FAIL() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, ProgramEnd::Kind::HostFailure);
        EXPECT_EQ(end.message, "read error: Input/output error");
    }
    EXPECT_EQ(pump.ReadKey(CursorShape::Hidden), kKeyEndOfInput) << "and the input has ended";
}

}  // namespace
}  // namespace chill
