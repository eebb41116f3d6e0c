// Test support for the in-process layer: a scripted key source, a byte sink that keeps what it gets, a host for
// in-process runs of the whole program, and helpers to read the screen model. The byte helpers (Escaped) are the
// shared ones of tests/support.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>

#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/program_io.h"
#include "console/text_screen.h"
#include "runtime/host.h"
#include "tests/support/text.h"

namespace chill::testing {

// Keys from a script. KeyWaiting is true while keys remain, except once before a key added with Then (as when a
// typist stops and the editor finds no key waiting). When the script runs out, ReadKey returns the end of input.
class ScriptedKeys : public KeySource {
public:
    ScriptedKeys() = default;
    explicit ScriptedKeys(std::string_view typed) { Type(typed); }

    // Each byte as the key code it is (Enter is "\r").
    ScriptedKeys& Type(std::string_view typed) {
        for (char c : typed) keys_.push_back(Step{static_cast<std::uint8_t>(c), false});
        return *this;
    }
    ScriptedKeys& Press(KeyCode key) {
        keys_.push_back(Step{key, false});
        return *this;
    }
    // Keys typed after a pause: the editor finds no key waiting before the first of them.
    ScriptedKeys& Then(std::string_view typed) {
        const std::size_t before = keys_.size();
        Type(typed);
        if (keys_.size() > before) keys_[before].afterPause = true;
        return *this;
    }
    ScriptedKeys& ThenPress(KeyCode key) {
        keys_.push_back(Step{key, true});
        return *this;
    }

    bool KeyWaiting() override {
        if (keys_.empty()) return false;
        if (keys_.front().afterPause) {
            keys_.front().afterPause = false;
            return false;
        }
        return true;
    }
    KeyCode ReadKey(CursorShape shape) override {
        shapes.push_back(shape);
        if (keys_.empty()) return kKeyEndOfInput;
        const KeyCode key = keys_.front().key;
        keys_.pop_front();
        return key;
    }
    void DiscardTypeAhead() override {
        ++discards;
        if (discardClearsScript) keys_.clear();
    }

    bool empty() const { return keys_.empty(); }

    std::vector<CursorShape> shapes;  // the shape asked for at every wait
    int discards = 0;
    bool discardClearsScript = false;

private:
    struct Step {
        KeyCode key;
        bool afterPause;
    };
    std::deque<Step> keys_;
};

class StringSink : public ByteSink {
public:
    // Everything written so far.
    const std::string& bytes() {
        Drain();
        return bytes_;
    }

private:
    void Accept(std::string_view bytes) override { bytes_.append(bytes); }
    std::string bytes_;
};

// A host for running the whole program in-process.
class TestHost : public Host {
public:
    // (The base keeps a reference to `output`, which it uses only once the host is built.)
    TestHost(KeySource& keys, bool inputIsConsole, bool outputIsConsole, std::vector<std::string_view> environment = {})
        : Host({inputIsConsole, outputIsConsole, output, keys, std::move(environment)}) {}
    void TakeOver(TextScreen& screen) override {
        ++takeOvers;
        screen.StartScreen(startRow, startColumn);
    }
    void GiveBack(EndPlace place) override {
        ++putBacks;
        endPlace = place;
    }
    void Update() override { ++updates; }
    // The exit pause is the one wait: it passes as the clock does.
    void WaitForEvent(std::chrono::milliseconds most) override {
        ++pauses;
        std::this_thread::sleep_for(most);
    }

    StringSink output;
    int startRow = 1;
    int startColumn = 1;
    int takeOvers = 0;
    int pauses = 0;
    int updates = 0;
    int putBacks = 0;
    EndPlace endPlace = EndPlace::AtCursor;
};

// The text of a row with its trailing blanks removed.
inline std::string Trimmed(const TextScreen& screen, int row) {
    std::string text = screen.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Every row of the screen: the rows given hold their text (trailing blanks aside), all others are blank.
inline void ExpectRows(const TextScreen& screen, const std::map<int, std::string>& rows) {
    for (int row = 1; row <= TextScreen::height; ++row) {
        const auto found = rows.find(row);
        EXPECT_EQ(Trimmed(screen, row), found == rows.end() ? "" : found->second) << "row " << row;
    }
}

inline void ExpectCursor(const TextScreen& screen, int row, int column) {
    EXPECT_EQ(screen.cursorRow(), row);
    EXPECT_EQ(screen.cursorColumn(), column);
}

// The attribute of a run of cells, or -1 when they differ.
inline int RunAttribute(const TextScreen& screen, int row, int firstColumn, int lastColumn) {
    const int attribute = screen.cell(row, firstColumn).attribute;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (screen.cell(row, column).attribute != attribute) return -1;
    }
    return attribute;
}

}  // namespace chill::testing
