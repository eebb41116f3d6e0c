// Terminal protocol: the take-over's questions and the scanner of their answers.
#include "terminal/terminal_answers.h"

#include "terminal/escape_sequences.h"

namespace chill::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
// The longest answer taken: longer bytes are not an answer of ours.
constexpr std::size_t kMaxAnswer = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of text (digits only), or nothing.
std::optional<int> LeadingNumber(const std::string& text, std::size_t& at) {
    int value = 0;
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]) && at - start < 4) value = value * 10 + (text[at++] - '0');
    if (at == start) return std::nullopt;
    return value;
}

}  // namespace

std::string TakeOverQuestions() {
    std::string questions;
    questions += vt::kDecrqssCursorShape;
    questions += vt::kDa2;
    questions += vt::kDa1;
    return questions;
}

void AnswerScanner::Feed(std::uint8_t byte, std::vector<std::uint8_t>& other) {
    if (held_.empty()) {
        if (byte == kEsc) {
            held_ += static_cast<char>(byte);
        } else {
            other.push_back(byte);
        }
        return;
    }
    held_ += static_cast<char>(byte);
    const char introducer = held_[1];
    if (held_.size() == 2) {
        if (introducer != 'P' && introducer != '[') Release(other);
        return;
    }
    if (held_.size() > kMaxAnswer) {
        Release(other);
        return;
    }
    if (introducer == 'P') {
        // DECRPSS: a digit and '$' after ESC P, up to the string terminator (ESC and a backslash, or BEL as some
        // terminals end it); anything else was typed (Alt-P, say).
        const std::size_t length = held_.size();
        const bool afterEscape = length > 4 && held_[length - 2] == '\x1b';
        const bool typed = length == 3   ? !IsDigit(static_cast<char>(byte))
                           : length == 4 ? byte != '$'
                                         : !afterEscape && byte < 0x20 && byte != kEsc && byte != kBel;
        if (typed) {
            Release(other);
        } else if (afterEscape && byte != '\\') {
            // The ESC starts something else.
            held_.resize(length - 2);
            Release(other);
            held_.assign(1, static_cast<char>(kEsc));
            Feed(byte, other);
        } else if (afterEscape || byte == kBel) {
            Take(held_);
            held_.clear();
        }
        return;
    }
    // CSI ? ... c and CSI > ... c: anything else is a key that was typed (an arrow key, say).
    if (held_.size() == 3) {
        if (byte != '?' && byte != '>') Release(other);
        return;
    }
    if (byte == 'c') {
        Take(held_);
        held_.clear();
    } else if (!IsDigit(static_cast<char>(byte)) && byte != ';') {
        Release(other);
    }
}

void AnswerScanner::Finish(std::vector<std::uint8_t>& other) {
    if (!held_.empty()) Release(other);
}

void AnswerScanner::Release(std::vector<std::uint8_t>& other) {
    other.insert(other.end(), held_.begin(), held_.end());
    held_.clear();
}

void AnswerScanner::Take(const std::string& answer) {
    if (answer[1] == '[') {
        if (answer[2] == '?') {
            answers_.complete = true;
        } else {
            std::size_t at = 3;
            answers_.terminalKind = LeadingNumber(answer, at);
        }
        return;
    }
    // DECRPSS: DCS Ps $ r D...D ST, where the setting is "n SP q" for DECSCUSR. Terminals differ in what Ps says
    // for a valid request (0 or 1), so the setting itself decides: an empty one is the answer to a request the
    // terminal does not know.
    std::size_t at = 2;
    if (!LeadingNumber(answer, at) || answer.compare(at, 2, "$r") != 0) return;
    at += 2;
    const std::optional<int> style = LeadingNumber(answer, at);
    if (style && *style <= 6 && answer.compare(at, 2, " q") == 0) answers_.cursorStyle = style;
}

void ApplyAnswers(const TerminalAnswers& answers, Capabilities& capabilities) {
    std::string reset;
    if (answers.cursorStyle) {
        vt::AppendDecscusr(reset, *answers.cursorStyle);
    } else if (answers.terminalKind == kRxvtUnicodeKind) {
        reset = vt::kDecscusrSteadyBlock;
        capabilities.cursorColourVanishes = true;
    } else {
        return;
    }
    capabilities.blockCursor = vt::kDecscusrBlock;
    capabilities.underlineCursor = vt::kDecscusrUnderline;
    capabilities.cursorShapeReset = reset;
}

}  // namespace chill::terminal
