// Fuzz target (console layer, fed through the host's key decoder): terminal bytes, split into reads and pauses,
// become keys for the line editor in each of the four console and redirection settings; the editor's state, the
// screen it draws and the bytes it writes are checked at every key.
//
// Input: four setting bytes, then the key bytes.
//   byte 0  bit 0 standard input is the console, bit 1 standard output is the console, bit 2 the bytes are read
//           with the rules of redirected input instead of the key decoder, bit 3 key labels shown at the start,
//           bit 4 no line end between entries
//   byte 1  the start row (1 to 24), byte 2 the start column (1 to 80)
//   byte 3  the length of the prompt written before each entry (0 to 255)
//   then    bytes as the terminal sends them; 0xFF is a control: 0xFF 0xFF is the byte 0xFF itself, 0xFF 0xFE
//           drops everything typed ahead (the decoder is reset), 0xFF with an odd byte is a pause long enough for
//           a pending prefix to expire, 0xFF with any other byte a pause that is not (a read split in two).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "errors/errors.h"
#include "terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/test_support.h"

namespace chill {
namespace {

constexpr std::uint8_t kControl = 0xFF;
constexpr std::uint8_t kDiscard = 0xFE;
constexpr std::size_t kSettingBytes = 4;

struct Event {
    enum class Kind : std::uint8_t { Byte, Pause, ExpiringPause, Discard };
    Kind kind;
    std::uint8_t byte = 0;
};

std::vector<Event> ParseEvents(const std::uint8_t* data, std::size_t size) {
    std::vector<Event> events;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != kControl) {
            events.push_back({Event::Kind::Byte, data[i]});
            continue;
        }
        if (++i == size) break;
        const std::uint8_t flag = data[i];
        if (flag == kControl) {
            events.push_back({Event::Kind::Byte, kControl});
        } else if (flag == kDiscard) {
            events.push_back({Event::Kind::Discard});
        } else {
            events.push_back({(flag & 1) != 0 ? Event::Kind::ExpiringPause : Event::Kind::Pause});
        }
    }
    return events;
}

// What the decoder may deliver: the character codes but 0 and 253, and the keys without a character; never the
// end of input, which only redirected input has.
bool IsDecodedKey(KeyCode key) {
    return (key >= 1 && key <= 255 && key != 253) || key == kKeyDelete || key == kKeyBell || key == kKeyNoAction;
}

// Keys as a terminal or a redirected input delivers them: the bytes up to the next pause are one read; at a pause
// no key is waiting. Every wait for a key first lets the watcher check the editor.
class FuzzKeys : public KeySource {
public:
    FuzzKeys(std::vector<Event> events, bool byteRules) : events_(std::move(events)), byteRules_(byteRules) {}

    std::function<void(CursorShape)> atWait;

    bool KeyWaiting() override {
        if (!queue_.empty()) return true;
        ReadAvailable();
        return !queue_.empty() || decoder_.Pending();
    }

    KeyCode ReadKey(CursorShape shape) override {
        if (atWait) atWait(shape);
        for (;;) {
            if (!queue_.empty()) {
                const KeyCode key = queue_.front();
                queue_.pop_front();
                lastKey = key;
                return key;
            }
            if (ReadAvailable()) continue;
            if (next_ < events_.size()) {  // a pause or a discard: nothing more has arrived yet
                const Event event = events_[next_++];
                if (event.kind == Event::Kind::ExpiringPause) Expire();
                if (event.kind == Event::Kind::Discard) DiscardTypeAhead();
                continue;
            }
            if (decoder_.Pending()) {  // the input has gone quiet: the timeout passes
                Expire();
                continue;
            }
            lastKey = kKeyEndOfInput;
            return kKeyEndOfInput;
        }
    }

    void DiscardTypeAhead() override {
        queue_.clear();
        decoder_.Reset();
        FUZZ_CHECK(!decoder_.Pending());
    }

    bool exhausted() const { return next_ == events_.size() && queue_.empty() && !decoder_.Pending(); }

    KeyCode lastKey = -1;

private:
    // Takes the bytes up to the next pause as one read; false when a pause or the end comes first.
    bool ReadAvailable() {
        bool any = false;
        std::vector<KeyCode> decoded;
        while (next_ < events_.size() && events_[next_].kind == Event::Kind::Byte) {
            const std::uint8_t byte = events_[next_++].byte;
            any = true;
            if (byteRules_) {
                queue_.push_back(KeyOfRedirectedByte(byte));
                continue;
            }
            decoded.clear();
            decoder_.Feed(byte, decoded);
            Take(decoded);
        }
        return any;
    }

    void Expire() {
        std::vector<KeyCode> decoded;
        decoder_.Expire(decoded);
        FUZZ_CHECK(!decoder_.Pending());
        Take(decoded);
    }

    void Take(const std::vector<KeyCode>& decoded) {
        for (KeyCode key : decoded) {
            FUZZ_CHECK(IsDecodedKey(key));
            queue_.push_back(key);
        }
    }

    std::vector<Event> events_;
    std::size_t next_ = 0;
    bool byteRules_;
    terminal::KeyDecoder decoder_;
    std::deque<KeyCode> queue_;
};

int Linear(int row, int column) { return (row - 1) * TextScreen::width + (column - 1); }

// The checks made at every wait for a key within one entry.
class EntryWatch {
public:
    EntryWatch(const TextScreen& screen, const LineEditor& editor, bool echo)
        : screen_(screen), editor_(editor), echo_(echo) {}

    void AtWait(CursorShape shape) {
        const std::string& entry = editor_.entry();
        const std::size_t cursor = editor_.cursorIndex();
        const int row = screen_.cursorRow();
        const int column = screen_.cursorColumn();
        FUZZ_CHECK(entry.size() <= LineEditor::maxLength);
        FUZZ_CHECK(cursor <= entry.size());
        FUZZ_CHECK(row >= 1 && row <= TextScreen::height);
        FUZZ_CHECK(column >= 1 && column <= TextScreen::pendingWrapColumn);
        for (char c : entry) FUZZ_CHECK(IsEntryCharacter(static_cast<std::uint8_t>(c)));
        if (!echo_) {
            FUZZ_CHECK(shape == CursorShape::Hidden);
        } else {
            FUZZ_CHECK(shape == (editor_.insertMode() ? CursorShape::HalfBlock : CursorShape::Underline));
        }

        if (!started_) {
            started_ = true;
            FUZZ_CHECK(entry.empty() && cursor == 0 && !editor_.insertMode());
            startRow_ = row;
            startColumn_ = column;
            startScrolls_ = screen_.scrollCount();
        }
        if (!echo_) {
            // Nothing of the entry is shown and the cursor does not move.
            FUZZ_CHECK(row == startRow_ && column == startColumn_);
            return;
        }
        maxLength_ = std::max(maxLength_, entry.size());
        if (screen_.scrollCount() != startScrolls_) return;  // the entry has moved up; its cells are not followed

        // The entry stands in consecutive cells from where editing began, the cells it gave up are blank, and the
        // cursor is shown at the cursor index, never in the pending-wrap state.
        const int start = Linear(startRow_, startColumn_);
        const int windowEnd = Linear(TextScreen::windowBottom + 1, 1);
        FUZZ_CHECK(column <= TextScreen::width);
        FUZZ_CHECK(Linear(row, column) == start + static_cast<int>(cursor));
        for (std::size_t i = 0; i < maxLength_; ++i) {
            const int at = start + static_cast<int>(i);
            FUZZ_CHECK(at < windowEnd);
            const std::uint8_t glyph = screen_.cell(at / TextScreen::width + 1, at % TextScreen::width + 1).glyph;
            FUZZ_CHECK(glyph == (i < entry.size() ? static_cast<std::uint8_t>(entry[i]) : std::uint8_t{' '}));
        }
    }

private:
    const TextScreen& screen_;
    const LineEditor& editor_;
    bool echo_;
    bool started_ = false;
    int startRow_ = 0;
    int startColumn_ = 0;
    std::uint64_t startScrolls_ = 0;
    std::size_t maxLength_ = 0;
};

}  // namespace
}  // namespace chill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chill;
    if (size < kSettingBytes) return 0;
    const std::uint8_t settings = data[0];
    const bool inputIsConsole = (settings & 0x01) != 0;
    const bool outputIsConsole = (settings & 0x02) != 0;
    const bool byteRules = (settings & 0x04) != 0;
    const bool keyLabels = (settings & 0x08) != 0;
    const bool lineEnds = (settings & 0x10) == 0;
    const int startRow = data[1] % TextScreen::windowBottom + 1;
    const int startColumn = data[2] % TextScreen::width + 1;
    const std::size_t promptLength = data[3];

    TextScreen screen;
    chill::testing::StringSink sink;
    screen.StartScreen(startRow, startColumn);
    if (keyLabels) screen.SetKeyLabels(true);
    ScreenOutput output(screen);
    if (!outputIsConsole) output.RedirectTo(&sink);

    FuzzKeys keys(ParseEvents(data + kSettingBytes, size - kSettingBytes), byteRules);
    ProgramIo io{screen, output, keys, inputIsConsole};
    LineEditor editor(io);
    const bool echo = inputIsConsole || outputIsConsole;

    for (;;) {
        for (std::size_t i = 0; i < promptLength; ++i) screen.WriteChar('.');
        EntryWatch watch(screen, editor, echo);
        keys.atWait = [&watch](CursorShape shape) { watch.AtWait(shape); };
        const std::size_t sinkBefore = sink.bytes().size();
        try {
            const std::string entry = editor.ReadLine();
            FUZZ_CHECK(keys.lastKey == kKeyEnter);
            FUZZ_CHECK(entry == editor.entry());
            FUZZ_CHECK(entry.size() <= LineEditor::maxLength);
            // With standard output not the console, the entry is written to it once, when Enter is pressed, after
            // the bells (byte 7) that rang while it was edited.
            const std::string written = sink.bytes().substr(sinkBefore);
            if (outputIsConsole) {
                FUZZ_CHECK(written.empty());
            } else {
                const std::size_t bells = written.size() - std::min(written.size(), entry.size());
                FUZZ_CHECK(written.substr(bells) == entry);
                FUZZ_CHECK(written.find_first_not_of('\a') >= bells);
            }
        } catch (const RunTimeError& error) {
            FUZZ_CHECK(error.code == kInputPastEndOfFile);
            FUZZ_CHECK(keys.lastKey == kKeyEndOfInput && keys.exhausted());
            FUZZ_CHECK(editor.cursorIndex() == editor.entry().size());
            break;
        } catch (const ProgramEnd& end) {
            FUZZ_CHECK(end.kind == ProgramEnd::Kind::Break);
            FUZZ_CHECK(keys.lastKey == kKeyBreak);
            FUZZ_CHECK(editor.cursorIndex() == editor.entry().size());
            break;
        }
        keys.atWait = nullptr;
        if (lineEnds) screen.NewLine();
        FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= TextScreen::height);
        FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= TextScreen::pendingWrapColumn);
    }
    return 0;
}
