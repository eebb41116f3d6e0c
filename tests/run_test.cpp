// The run of the program on a host, in-process over a scripted system: what the system is asked (the take-over,
// the display before each wait for a key, the give-back with the end's place) and how the process ends (the
// status, the signal, the failures for standard error), the same for every host.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "host/process_end.h"
#include "host/run.h"
#include "runtime/buffered_output.h"

namespace chill {
namespace {

class ScriptedSystem final : public HostSystem {
public:
    void TakeOver(TextScreen& screen) override {
        calls.push_back("take over");
        screen.StartScreen(1, 1);
    }
    void GiveBack(EndPlace place) override {
        calls.push_back(place == EndPlace::FreshLine ? "give back on a fresh line" : "give back at the cursor");
    }
    void ActOnEvents() override {}
    void Present(CursorShape) override { calls.push_back("present"); }
    void WaitForEvent(std::chrono::milliseconds) override {}
    std::string GiveBackFailure() const override { return giveBackFailure; }

    std::vector<std::string> calls;
    std::string giveBackFailure;
};

// Keys typed at the console, then nothing more (a wait then ends the program as the script says).
class TypedKeys final : public KeyInput {
public:
    explicit TypedKeys(std::vector<KeyCode> keys) : keys_(std::move(keys)) {}
    void Drain(std::vector<KeyCode>& keys) override {
        keys.insert(keys.end(), keys_.begin(), keys_.end());
        keys_.clear();
    }
    Woken Wait(std::optional<std::chrono::milliseconds>) override {
        if (endAtWait) throw ProgramEnd{*endAtWait};
        return Woken::Arrived;
    }
    void Discard() override { keys_.clear(); }
    std::optional<ProgramEnd> endAtWait;

private:
    std::vector<KeyCode> keys_;
};

class Output final : public BufferedOutput {
public:
    bool failing = false;

private:
    bool WriteAll(std::string& bytes, bool) override {
        bytes.clear();
        if (failing) Fail("write error: No space left on device");
        return !failing;
    }
};

// The program of these runs: a text, one key read, then its normal end.
void ReadOneKey(ProgramIo& io) {
    io.output.Write("x");
    io.keys.ReadKey(CursorShape::Underline);
    NormalEnd();
}

struct Case {
    const char* what;
    std::optional<ProgramEnd> endAtWait;  // what ends the run while it waits for its key (none: the key comes)
    std::string giveBackFailure;
    bool outputFails;
    ProcessOutcome expected;
    EndPlace place;
};

TEST(Run, HowTheProcessEnds) {
    const Case cases[] = {
        {"the normal end", std::nullopt, "", false, {0, 0, ""}, EndPlace::AtCursor},
        {"a termination signal: the end on a fresh line",
         ProgramEnd{ProgramEnd::Kind::Signal, 15},
         "",
         false,
         {0, 15, ""},
         EndPlace::FreshLine},
        {"the terminal went away",
         ProgramEnd{ProgramEnd::Kind::HostFailure, 0, "the terminal went away"},
         "",
         false,
         {1, 0, "the terminal went away"},
         EndPlace::AtCursor},
        {"keys left without echo at a normal end",
         std::nullopt,
         "cannot restore the terminal's modes: EIO",
         false,
         {1, 0, "cannot restore the terminal's modes: EIO"},
         EndPlace::AtCursor},
        {"keys left without echo beside a signal's end",
         ProgramEnd{ProgramEnd::Kind::Signal, 1},
         "cannot restore the terminal's modes: EIO",
         false,
         {0, 1, "cannot restore the terminal's modes: EIO"},
         EndPlace::FreshLine},
        {"keys left without echo before the failure that ended the run",
         ProgramEnd{ProgramEnd::Kind::HostFailure, 0, "the terminal went away"},
         "cannot restore the terminal's modes: EIO",
         false,
         {1, 0, "cannot restore the terminal's modes: EIO\nthe terminal went away"},
         EndPlace::AtCursor},
        {"redirected standard output that failed at its last flush",
         std::nullopt,
         "",
         true,
         {1, 0, "write error: No space left on device"},
         EndPlace::AtCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSystem system;
        system.giveBackFailure = c.giveBackFailure;
        TypedKeys keys(c.endAtWait ? std::vector<KeyCode>{} : std::vector<KeyCode>{'x'});
        keys.endAtWait = c.endAtWait;
        Output output;
        output.failing = c.outputFails;
        TextScreen screen;
        const ProcessOutcome outcome =
            RunOnHost({"CHILL", ReadOneKey}, system, keys, output, {true, !c.outputFails, {}}, screen);
        EXPECT_EQ(outcome.status, c.expected.status);
        EXPECT_EQ(outcome.signal, c.expected.signal);
        EXPECT_EQ(outcome.failure, c.expected.failure);
        std::vector<std::string> calls = {"take over"};
        if (c.endAtWait) calls.push_back("present");  // the display, before the wait for the key
        calls.push_back(c.place == EndPlace::FreshLine ? "give back on a fresh line" : "give back at the cursor");
        EXPECT_EQ(system.calls, calls);
    }
}

TEST(Run, TheFailuresReportOneLineEach) {
    EXPECT_EQ(FailureReport("build/chill", "the terminal went away"), "build/chill: the terminal went away\n");
    EXPECT_EQ(FailureReport(nullptr, "a\nb"), "chill: a\nchill: b\n");
    EXPECT_EQ(FailureReport("", ""), "");
}

}  // namespace
}  // namespace chill
