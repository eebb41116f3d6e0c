// Test double for the terminal protocol: a small VT interpreter standing in for the terminal in the renderer's tests.
// It understands exactly the bytes the renderer and the take-over may send (UTF-8 text, CUP, CUF, CUB, CR, LF, ED 2,
// ED 0, ECH, IND, DECSTBM, SGR, DECAWM, DECTCEM, DECSCUSR, BEL, xterm's metaSendsEscape, bracketed paste, XTSAVE and
// XTRESTORE of those private modes, DECSC and DECRC, the keypad modes of smkx and rmkx (DECCKM, DECKPAM, DECKPNM), the
// cursor colour (OSC 12, OSC 112), and the take-over's questions (DECRQSS, DA2, DA1)) and fails the running test on
// any other byte, and on any move or margin outside its own size. It may lack
// background-colour erase, as GNU screen does: then erased and scrolled-in cells take the default colours. Where
// emulators differ, it acts as the profile it is given says. Modes() is the state of every mode a program may change,
// for comparing the terminal after a program's end with the one it found.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chill::testing {

// What differs between the emulators, as far as the display is concerned (the keys they send are the tests' own
// tables).
struct EmulatorProfile {
    const char* name = "xterm";
    // kitty: after a glyph in the last column (autowrap off) the cursor stands one column past it, and a cursor-left
    // counts from there.
    bool cursorPastLastColumn = false;
    // The answers to the take-over's questions: for DECRQSS the terminal's own cursor style (its configuration;
    // -1: not answered, -2: answered as a request it does not know), and DA2's answer (empty: not answered); DA1
    // is always answered.
    int cursorStyleAnswer = 2;
    std::string secondaryAnswer = "\x1b[>41;379;0c";
    // The shape the user configured, where the answer does not tell it (-1: the answer is it). kitty answers 1
    // while no program has set a shape, whatever is configured, and DECSCUSR 0 gives the configured one back.
    int configuredCursorStyle = -1;
    // The answers in their 8-bit form (DCS 0x90, CSI 0x9B, ST 0x9C), as from a terminal told to send C1 controls.
    bool eightBitAnswers = false;
    // rxvt-unicode has no reset of the cursor colour (OSC 112): a colour set stays.
    bool cursorColourResets = true;
};

// Each emulator as recorded from the real one (Debian 12's), with a cursor of the user's own configured where it has
// one, as tools/emulator-screenshots runs them: what it answers to the take-over's questions, where its cursor goes
// after the last column, what it cannot reset.
namespace emulators {
// xterm 379 with XTerm*cursorUnderLine: it tells its configured shape.
inline const EmulatorProfile kXterm{"xterm", false, 4, "\x1b[>41;379;0c"};
// kitty 0.26.5 with cursor_shape=beam: it answers 1 while no program has set a shape, whatever is configured, and
// DECSCUSR 0 gives the configured shape back.
inline const EmulatorProfile kKitty{"kitty", true, 1, "\x1b[>1;4000;26c", 6};
// mlterm 3.9.0: it tells a steady block; its underline and bar cursors are drawn in its default foreground (black)
// whatever cursor colour is set, so that they vanish on black cells (which the fake terminal does not draw).
inline const EmulatorProfile kMlterm{"mlterm", false, 2, "\x1b[>24;279;0c"};
// VTE 0.70 (lxterminal 0.4.0) with an underline configured: it answers 0, its configured shape.
inline const EmulatorProfile kVte{"VTE", false, 0, "\x1b[>65;7006;1c"};
// rxvt-unicode 9.30 with URxvt.cursorUnderline: it tells its kind only (no DECRQSS, and no answer to a cursor
// colour query), has no reset of the cursor colour (OSC 112), and DECSCUSR 0 gives it a block.
inline const EmulatorProfile kRxvtUnicode{"rxvt-unicode", false, -1, "\x1b[>85;95;0c", 4, false, false};
// st 0.9: it answers DA1 only.
inline const EmulatorProfile kSt{"st", false, -1, ""};
// tmux 3.3a: it tells its kind only.
inline const EmulatorProfile kTmux{"tmux", false, -1, "\x1b[>84;0;0c"};
// A terminal without cursor shapes (the Linux console): DECRQSS answered as a request it does not know.
inline const EmulatorProfile kNoShapes{"linux", false, -2, ""};
}  // namespace emulators

// The state of a terminal's modes: the private modes, the keypad, the margins, the colours, the cursor's shape and
// colour. (What XTSAVE holds is not a mode: FakeTerminal::saved() tells it; the window's size is the
// pseudo-terminal's.)
struct TerminalModes {
    std::map<int, bool> privateModes;  // DECCKM (1), DECAWM (7), DECTCEM (25), metaSendsEscape (1036)
    bool keypadApplication = false;    // DECKPAM (ESC =) rather than DECKPNM (ESC >)
    bool wholeDisplayMargins = true;
    bool defaultColours = true;
    bool ownCursorShape = true;   // no DECSCUSR, or the last one the terminal's own shape
    bool ownCursorColour = true;  // no OSC 12, or OSC 112 after it
    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;

    std::string Text() const {
        std::string text;
        for (const auto& [mode, set] : privateModes) text += "?" + std::to_string(mode) + (set ? "h " : "l ");
        text += keypadApplication ? "keypad application, " : "keypad numeric, ";
        text += wholeDisplayMargins ? "margins whole, " : "margins set, ";
        text += defaultColours ? "default colours, " : "colours set, ";
        text += ownCursorShape ? "own cursor shape, " : "cursor shape set, ";
        return text + (ownCursorColour ? "own cursor colour" : "cursor colour set");
    }
};

struct FakeCell {
    char32_t codePoint = U'#';  // what a terminal shows before anyone draws: not a blank
    int foreground = 1;
    int background = 5;
    bool blink = false;
};

class FakeTerminal {
public:
    static constexpr int kDefaultColour = -1;  // SGR 0: the terminal's own colour, never one of the 16

    FakeTerminal(int rows, int columns, bool backgroundColourErase = true, EmulatorProfile profile = {})
        : backgroundColourErase_(backgroundColourErase), profile_(std::move(profile)) {
        Resize(rows, columns);
    }

    // A window resize: the top-left part stays, new cells are garbage, the margins become the whole display.
    void Resize(int rows, int columns) {
        std::vector<FakeCell> cells(static_cast<std::size_t>(rows * columns), Garbage());
        for (int row = 1; row <= std::min(rows, rows_); ++row) {
            for (int column = 1; column <= std::min(columns, columns_); ++column) {
                cells[static_cast<std::size_t>((row - 1) * columns + column - 1)] = at(row, column);
            }
        }
        cells_ = std::move(cells);
        rows_ = rows;
        columns_ = columns;
        top_ = 1;
        bottom_ = rows;
        cursorRow_ = std::min(cursorRow_, rows);
        cursorColumn_ = std::min(cursorColumn_, columns);
        pendingWrap_ = false;
        pastLastColumn_ = false;
    }

    // Something else drew over the whole display (as a shell does while the program is stopped).
    void Scramble() { std::fill(cells_.begin(), cells_.end(), Garbage()); }

    void Feed(std::string_view bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                at = Escape(bytes, at);
            } else if (byte == 0x07) {
                ++bells_;
                ++counts_["BEL"];
                ++at;
            } else if (byte == 0x0d) {
                cursorColumn_ = 1;
                pendingWrap_ = false;
                ++counts_["CR"];
                ++at;
            } else if (byte == 0x0a) {
                pendingWrap_ = false;
                ++counts_["LF"];
                LineFeed();
                ++at;
            } else if (byte < 0x20 || byte == 0x7f) {
                Fail(bytes, at, "a control byte the renderer must not send");
                ++at;
            } else {
                at = Text(bytes, at);
            }
        }
    }

    const FakeCell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool autowrap() const { return autowrap_; }
    // How many times text wrapped to the next line (a renderer that keeps to its cells never lets it).
    int wraps() const { return wraps_; }
    int marginTop() const { return top_; }
    int marginBottom() const { return bottom_; }
    int cursorStyle() const { return cursorStyle_; }  // the last DECSCUSR parameter, -1 when none was sent
    int foreground() const { return foreground_; }
    int background() const { return background_; }  // colours as PC palette numbers
    bool blink() const { return blink_; }
    int bells() const { return bells_; }
    bool metaSendsEscape() const { return metaSendsEscape_; }
    bool bracketedPaste() const { return bracketedPaste_; }
    // Sets metaSendsEscape as the terminal's own setting (what a user's configuration would have chosen).
    void SetMetaSendsEscape(bool on) { metaSendsEscape_ = on; }
    // Glyphs written outside the model's 80 by 25 corner.
    int writesOutsideModel() const { return writesOutsideModel_; }
    // How often each sequence arrived, by mnemonic ("CUP", "SGR", "IND", "text" for each glyph, "XTSAVE" and
    // "XTSAVE 1036" for a mode's own, ...).
    int count(const std::string& mnemonic) const {
        const auto found = counts_.find(mnemonic);
        return found == counts_.end() ? 0 : found->second;
    }
    // What the terminal answered to the questions it was asked, not yet taken.
    std::string TakeAnswers() { return std::exchange(answers_, std::string()); }
    bool applicationCursorKeys() const { return applicationCursorKeys_; }
    bool applicationKeypad() const { return applicationKeypad_; }
    // The cursor colour set by OSC 12, empty for the terminal's own.
    const std::string& cursorColour() const { return cursorColour_; }

    // What XTSAVE holds, for each private mode saved at least once (one slot each, as in xterm).
    const std::map<int, bool>& saved() const { return saved_; }

    TerminalModes Modes() const {
        TerminalModes modes;
        modes.privateModes = {{1, applicationCursorKeys_},
                              {7, autowrap_},
                              {25, cursorVisible_},
                              {1036, metaSendsEscape_},
                              {2004, bracketedPaste_}};
        modes.keypadApplication = applicationKeypad_;
        modes.wholeDisplayMargins = top_ == 1 && bottom_ == rows_;
        modes.defaultColours = foreground_ == kDefaultColour && background_ == kDefaultColour && !blink_;
        // The terminal's own shape: what it answered, or what the reset of the shape sends (xterm's 2).
        const int own = profile_.configuredCursorStyle >= 0 ? profile_.configuredCursorStyle
                        : profile_.cursorStyleAnswer >= 0   ? profile_.cursorStyleAnswer
                                                            : 2;
        modes.ownCursorShape = cursorStyle_ == -1 || cursorStyle_ == 0 || cursorStyle_ == own;
        modes.ownCursorColour = cursorColour_.empty();
        return modes;
    }

private:
    // The PC palette number of each ANSI colour: black, red, green, yellow (brown), blue, magenta, cyan, white.
    static constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

    static FakeCell Garbage() { return FakeCell{}; }

    FakeCell& cell(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)]; }
    // An erased cell: in the colours in force with background-colour erase, in the default colours without.
    FakeCell Blank() const {
        if (!backgroundColourErase_) return FakeCell{U' ', kDefaultColour, kDefaultColour, false};
        return FakeCell{U' ', foreground_, background_, blink_};
    }

    void Fail(std::string_view bytes, std::size_t at, const char* why) {
        std::string shown;
        for (std::size_t i = at; i < std::min(bytes.size(), at + 12); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20 && c < 0x7f) {
                shown += static_cast<char>(c);
            } else {
                static const char* const kHex = "0123456789abcdef";
                shown += "\\x";
                shown += kHex[c >> 4];
                shown += kHex[c & 15];
            }
        }
        ADD_FAILURE() << "fake terminal: " << why << " at byte " << at << ": \"" << shown << "\"";
    }

    std::size_t Text(std::string_view bytes, std::size_t at) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        char32_t codePoint = lead;
        std::size_t length = 1;
        if (lead >= 0x80) {
            if (lead >= 0xc2 && lead <= 0xdf) {
                length = 2;
                codePoint = lead & 0x1f;
            } else if (lead >= 0xe0 && lead <= 0xef) {
                length = 3;
                codePoint = lead & 0x0f;
            } else {
                Fail(bytes, at, "an invalid UTF-8 lead byte");
                return at + 1;
            }
            if (at + length > bytes.size()) {
                Fail(bytes, at, "a UTF-8 sequence cut short");
                return bytes.size();
            }
            for (std::size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(bytes[at + i]);
                if ((next & 0xc0) != 0x80) {
                    Fail(bytes, at, "an invalid UTF-8 continuation byte");
                    return at + 1;
                }
                codePoint = (codePoint << 6) | (next & 0x3f);
            }
            if ((length == 3 && codePoint < 0x800) || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
                Fail(bytes, at, "an overlong or surrogate UTF-8 sequence");
            }
        }
        Print(codePoint);
        return at + length;
    }

    void Print(char32_t codePoint) {
        ++counts_["text"];
        if (pendingWrap_ && autowrap_) {
            ++wraps_;
            pendingWrap_ = false;
            cursorColumn_ = 1;
            LineFeed();
        }
        if (cursorRow_ > 25 || cursorColumn_ > 80) ++writesOutsideModel_;
        cell(cursorRow_, cursorColumn_) = FakeCell{codePoint, foreground_, background_, blink_};
        if (cursorColumn_ < columns_) {
            ++cursorColumn_;
        } else {
            if (autowrap_) pendingWrap_ = true;
            pastLastColumn_ = profile_.cursorPastLastColumn;
        }
    }

    void LineFeed() {
        if (cursorRow_ == bottom_) {
            for (int row = top_; row < bottom_; ++row) {
                for (int column = 1; column <= columns_; ++column) cell(row, column) = cell(row + 1, column);
            }
            for (int column = 1; column <= columns_; ++column) cell(bottom_, column) = Blank();
        } else if (cursorRow_ < rows_) {
            ++cursorRow_;
        }
    }

    std::size_t Escape(std::string_view bytes, std::size_t at) {
        if (at + 1 >= bytes.size()) {
            Fail(bytes, at, "an escape cut short");
            return bytes.size();
        }
        if (bytes[at + 1] == 'D') {
            ++counts_["IND"];
            pendingWrap_ = false;
            LineFeed();
            return at + 2;
        }
        if (bytes[at + 1] == '7' || bytes[at + 1] == '8') {
            if (bytes[at + 1] == '7') {
                ++counts_["DECSC"];
                savedCursor_ = SavedCursor{cursorRow_, cursorColumn_, pendingWrap_, foreground_, background_, blink_};
            } else {
                ++counts_["DECRC"];
                cursorRow_ = std::min(savedCursor_.row, rows_);
                cursorColumn_ = std::min(savedCursor_.column, columns_);
                pendingWrap_ = savedCursor_.pendingWrap;
                foreground_ = savedCursor_.foreground;
                background_ = savedCursor_.background;
                blink_ = savedCursor_.blink;
            }
            return at + 2;
        }
        if (bytes[at + 1] == '=' || bytes[at + 1] == '>') {
            ++counts_[bytes[at + 1] == '=' ? "DECKPAM" : "DECKPNM"];
            applicationKeypad_ = bytes[at + 1] == '=';
            return at + 2;
        }
        if (bytes[at + 1] == 'P' || bytes[at + 1] == ']') return String(bytes, at);
        if (bytes[at + 1] != '[') {
            Fail(bytes, at, "an escape sequence the renderer must not send");
            return at + 2;
        }
        std::size_t i = at + 2;
        if (bytes.substr(i, 2) == ">c") {
            ++counts_["DA2"];
            Answer(profile_.secondaryAnswer);
            return i + 2;
        }
        const bool isPrivate = i < bytes.size() && bytes[i] == '?';
        if (isPrivate) ++i;
        std::vector<int> parameters;
        std::string text;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) text += bytes[i++];
        const bool space = i < bytes.size() && bytes[i] == ' ';
        if (space) ++i;
        if (i >= bytes.size()) {
            Fail(bytes, at, "a control sequence cut short");
            return bytes.size();
        }
        const char command = bytes[i];
        // Parameters: empty ones are -1 (the default).
        if (!text.empty()) {
            std::size_t start = 0;
            while (true) {
                const std::size_t end = text.find(';', start);
                const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                parameters.push_back(part.empty() ? -1 : std::stoi(part));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        const auto parameter = [&parameters](std::size_t index, int fallback) {
            return index < parameters.size() && parameters[index] >= 0 ? parameters[index] : fallback;
        };
        if (isPrivate && !space && (command == 'h' || command == 'l') && !parameters.empty()) {
            const bool set = command == 'h';
            for (int mode : parameters) {
                if (mode == 7) {
                    ++counts_["DECAWM"];
                    autowrap_ = set;
                    pendingWrap_ = false;
                } else if (mode == 25) {
                    ++counts_["DECTCEM"];
                    cursorVisible_ = set;
                } else if (mode == 1) {
                    ++counts_["DECCKM"];
                    applicationCursorKeys_ = set;
                } else if (mode == 1036) {
                    ++counts_["metaSendsEscape"];
                    metaSendsEscape_ = set;
                } else if (mode == 2004) {
                    ++counts_["bracketed paste"];
                    bracketedPaste_ = set;
                } else {
                    Fail(bytes, at, "a private mode the renderer must not change");
                }
            }
        } else if (isPrivate && !space && (command == 's' || command == 'r') && parameters.size() == 1 &&
                   PrivateMode(parameters[0]) != nullptr) {
            // One slot for each mode, as in xterm: a second save overwrites the first.
            ++counts_[command == 's' ? "XTSAVE" : "XTRESTORE"];
            ++counts_[(command == 's' ? "XTSAVE " : "XTRESTORE ") + std::to_string(parameters[0])];
            bool& mode = *PrivateMode(parameters[0]);
            if (command == 's') {
                saved_[parameters[0]] = mode;
            } else if (const auto found = saved_.find(parameters[0]); found != saved_.end()) {
                mode = found->second;
            }
        } else if (!isPrivate && space && command == 'q' && parameters.size() <= 1 && parameter(0, 0) <= 6) {
            ++counts_["DECSCUSR"];
            cursorStyle_ = parameter(0, 0);
        } else if (isPrivate || space) {
            Fail(bytes, at, "a control sequence the renderer must not send");
        } else if (command == 'c' && parameters.empty() && !isPrivate && !space) {
            ++counts_["DA1"];
            Answer("\x1b[?62;22c");
        } else if (command == 'H' && parameters.size() <= 2) {
            ++counts_["CUP"];
            const int row = parameter(0, 1);
            const int column = parameter(1, 1);
            if (row > rows_ || column > columns_) Fail(bytes, at, "CUP outside the display");
            cursorRow_ = std::clamp(row, 1, rows_);
            cursorColumn_ = std::clamp(column, 1, columns_);
            pendingWrap_ = false;
            pastLastColumn_ = false;
        } else if ((command == 'C' || command == 'D') && parameters.size() <= 1) {
            ++counts_[command == 'C' ? "CUF" : "CUB"];
            const int step = parameter(0, 1);
            const int from = cursorColumn_ + (pastLastColumn_ ? 1 : 0);
            pastLastColumn_ = false;
            const int column = command == 'C' ? from + step : from - step;
            if (column < 1 || column > columns_) Fail(bytes, at, "a cursor move past the edge");
            cursorColumn_ = std::clamp(column, 1, columns_);
            pendingWrap_ = false;
        } else if (command == 'J' && parameters.size() == 1 && parameters[0] == 2) {
            ++counts_["ED"];
            std::fill(cells_.begin(), cells_.end(), Blank());
        } else if (command == 'J' && parameters.empty()) {
            ++counts_["ED"];
            std::fill(cells_.begin() + (cursorRow_ - 1) * columns_ + cursorColumn_ - 1, cells_.end(), Blank());
        } else if (command == 'X' && parameters.size() <= 1) {
            ++counts_["ECH"];
            const int count = parameter(0, 1);
            for (int column = cursorColumn_; column <= std::min(columns_, cursorColumn_ + count - 1); ++column) {
                cell(cursorRow_, column) = Blank();
            }
            pendingWrap_ = false;
        } else if (command == 'r' && (parameters.empty() || parameters.size() == 2)) {
            ++counts_["DECSTBM"];
            const int top = parameter(0, 1);
            const int bottom = parameter(1, rows_);
            if (top >= bottom || bottom > rows_) {
                Fail(bytes, at, "DECSTBM outside the display");
            } else {
                top_ = top;
                bottom_ = bottom;
                cursorRow_ = 1;
                cursorColumn_ = 1;
                pendingWrap_ = false;
            }
        } else if (command == 'm') {
            ++counts_["SGR"];
            Sgr(bytes, at, parameters);
        } else {
            Fail(bytes, at, "a control sequence the renderer must not send");
        }
        return i + 1;
    }

    // DCS ... ST (the take-over's DECRQSS) and OSC ... BEL (the cursor colour); CSI > c arrives as a CSI.
    std::size_t String(std::string_view bytes, std::size_t at) {
        const bool dcs = bytes[at + 1] == 'P';
        const std::size_t end = dcs ? bytes.find("\x1b\\", at + 2) : bytes.find('\a', at + 2);
        if (end == std::string_view::npos) {
            Fail(bytes, at, "a control string cut short");
            return bytes.size();
        }
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        if (dcs && body == "$q q") {
            ++counts_["DECRQSS"];
            if (profile_.cursorStyleAnswer >= 0) {
                Answer("\x1bP1$r" + std::to_string(profile_.cursorStyleAnswer) + " q\x1b\\");
            } else if (profile_.cursorStyleAnswer == -2) {
                Answer("\x1bP0$r\x1b\\");
            }
        } else if (!dcs && body.substr(0, 3) == "12;") {
            ++counts_["OSC 12"];
            cursorColour_ = std::string(body.substr(3));
        } else if (!dcs && body == "112") {
            ++counts_["OSC 112"];
            if (profile_.cursorColourResets) cursorColour_.clear();
        } else {
            Fail(bytes, at, "a control string the program must not send");
        }
        return end + (dcs ? 2 : 1);
    }

    // An answer, in the 8-bit form where the profile says.
    void Answer(std::string answer) {
        if (profile_.eightBitAnswers) {
            for (const auto& [seven, eight] : {std::pair{"\x1bP", "\x90"}, {"\x1b[", "\x9b"}, {"\x1b\\", "\x9c"}}) {
                for (std::size_t at = answer.find(seven); at != std::string::npos; at = answer.find(seven, at)) {
                    answer.replace(at, 2, eight);
                }
            }
        }
        answers_ += answer;
    }

    bool* PrivateMode(int mode) {
        switch (mode) {
            case 1:
                return &applicationCursorKeys_;
            case 7:
                return &autowrap_;
            case 25:
                return &cursorVisible_;
            case 1036:
                return &metaSendsEscape_;
            default:
                return nullptr;
        }
    }

    void Sgr(std::string_view bytes, std::size_t at, std::vector<int> parameters) {
        if (parameters.empty()) parameters.push_back(0);
        for (int p : parameters) {
            if (p <= 0) {
                foreground_ = kDefaultColour;
                background_ = kDefaultColour;
                blink_ = false;
            } else if (p >= 30 && p <= 37) {
                foreground_ = kPcColour[p - 30];
            } else if (p >= 90 && p <= 97) {
                foreground_ = kPcColour[p - 90] + 8;
            } else if (p >= 40 && p <= 47) {
                background_ = kPcColour[p - 40];
            } else if (p == 5 || p == 25) {
                blink_ = p == 5;
            } else {
                Fail(bytes, at, "an SGR parameter the renderer must not send");
            }
        }
    }

    struct SavedCursor {
        int row = 1;
        int column = 1;
        bool pendingWrap = false;
        int foreground = kDefaultColour;
        int background = kDefaultColour;
        bool blink = false;
    };

    bool backgroundColourErase_ = true;
    EmulatorProfile profile_;
    std::string answers_;
    bool pastLastColumn_ = false;
    bool applicationCursorKeys_ = false;
    bool applicationKeypad_ = false;
    std::string cursorColour_;
    bool metaSendsEscape_ = false;
    bool bracketedPaste_ = false;
    std::map<int, bool> saved_;
    SavedCursor savedCursor_;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<FakeCell> cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool pendingWrap_ = false;
    bool autowrap_ = true;
    int wraps_ = 0;
    bool cursorVisible_ = true;
    int top_ = 1;
    int bottom_ = 1;
    int cursorStyle_ = -1;
    int foreground_ = kDefaultColour;
    int background_ = kDefaultColour;
    bool blink_ = false;
    int bells_ = 0;
    int writesOutsideModel_ = 0;
    std::map<std::string, int> counts_;
};

}  // namespace chill::testing
