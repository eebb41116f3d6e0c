// Terminal protocol: the terminal key decoder and its normalisation tables.
#include "terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

#include "host/key_meanings.h"

namespace chill::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kEightBitDcs = 0x90;
constexpr std::uint8_t kEightBitCsi = 0x9B;
constexpr std::uint8_t kSt = 0x9C;

constexpr int kMaxModifierParameter = 1 + static_cast<int>(kAllModifiers);

// Which introducers a sequence row accepts.
constexpr std::uint8_t kCsi = 1;  // ESC [
constexpr std::uint8_t kSs3 = 2;  // ESC O
constexpr std::uint8_t kBoth = kCsi | kSs3;

// One terminal sequence: its introducers, its final byte, the key number of the '~' form (0 for the letter
// forms), the key, the modifiers the sequence itself implies, and for the keypad the character it types.
struct SequenceRow {
    std::uint8_t introducers;
    std::uint8_t finalByte;
    int number;
    NamedKey key;
    Modifiers impliedModifiers = 0;
    bool types = false;  // the application keypad, which types what its keys show: the character `typed`
    char32_t typed = 0;
};

constexpr SequenceRow Tilde(int number, NamedKey key, Modifiers implied = 0) {
    return {kCsi, '~', number, key, implied};
}
constexpr SequenceRow Pad(std::uint8_t finalByte, char32_t typed) {
    return {kSs3, finalByte, 0, NamedKey::Enter, 0, true, typed};
}

constexpr std::array kSequences = {
    // Cursor and editing keys, xterm and VT forms (ESC [ X in normal mode, ESC O X in application mode).
    SequenceRow{kBoth, 'A', 0, NamedKey::Up},
    SequenceRow{kBoth, 'B', 0, NamedKey::Down},
    SequenceRow{kBoth, 'C', 0, NamedKey::Right},
    SequenceRow{kBoth, 'D', 0, NamedKey::Left},
    SequenceRow{kBoth, 'H', 0, NamedKey::Home},
    SequenceRow{kBoth, 'F', 0, NamedKey::End},
    SequenceRow{kCsi, 'Z', 0, NamedKey::BackTab},
    Tilde(1, NamedKey::Home),
    Tilde(7, NamedKey::Home),
    Tilde(4, NamedKey::End),
    Tilde(8, NamedKey::End),
    Tilde(2, NamedKey::Insert),
    Tilde(3, NamedKey::Delete),
    Tilde(5, NamedKey::PageUp),
    Tilde(6, NamedKey::PageDown),
    // rxvt: Shift with the arrows as ESC [ a..d, Ctrl with them as ESC O a..d.
    SequenceRow{kCsi, 'a', 0, NamedKey::Up, kShift},
    SequenceRow{kCsi, 'b', 0, NamedKey::Down, kShift},
    SequenceRow{kCsi, 'c', 0, NamedKey::Right, kShift},
    SequenceRow{kCsi, 'd', 0, NamedKey::Left, kShift},
    SequenceRow{kSs3, 'a', 0, NamedKey::Up, kCtrl},
    SequenceRow{kSs3, 'b', 0, NamedKey::Down, kCtrl},
    SequenceRow{kSs3, 'c', 0, NamedKey::Right, kCtrl},
    SequenceRow{kSs3, 'd', 0, NamedKey::Left, kCtrl},
    // Function keys: F1..F4 as ESC O P..S (or ESC [ 1 ; m P..S), F1..F12 in the VT220 numbering.
    SequenceRow{kBoth, 'P', 0, NamedKey::Function},
    SequenceRow{kBoth, 'Q', 0, NamedKey::Function},
    SequenceRow{kBoth, 'R', 0, NamedKey::Function},
    SequenceRow{kBoth, 'S', 0, NamedKey::Function},
    Tilde(11, NamedKey::Function),
    Tilde(12, NamedKey::Function),
    Tilde(13, NamedKey::Function),
    Tilde(14, NamedKey::Function),
    Tilde(15, NamedKey::Function),
    Tilde(17, NamedKey::Function),
    Tilde(18, NamedKey::Function),
    Tilde(19, NamedKey::Function),
    Tilde(20, NamedKey::Function),
    Tilde(21, NamedKey::Function),
    Tilde(23, NamedKey::Function),
    Tilde(24, NamedKey::Function),
    // F13..F20: how rxvt and the Linux console send their Shift-F keys.
    Tilde(25, NamedKey::Function, kShift),
    Tilde(26, NamedKey::Function, kShift),
    Tilde(28, NamedKey::Function, kShift),
    Tilde(29, NamedKey::Function, kShift),
    Tilde(31, NamedKey::Function, kShift),
    Tilde(32, NamedKey::Function, kShift),
    Tilde(33, NamedKey::Function, kShift),
    Tilde(34, NamedKey::Function, kShift),
    // The application keypad types what its keys show.
    Pad('p', '0'),
    Pad('q', '1'),
    Pad('r', '2'),
    Pad('s', '3'),
    Pad('t', '4'),
    Pad('u', '5'),
    Pad('v', '6'),
    Pad('w', '7'),
    Pad('x', '8'),
    Pad('y', '9'),
    Pad('M', '\r'),
    Pad('j', '*'),
    Pad('k', '+'),
    Pad('l', ','),
    Pad('m', '-'),
    Pad('n', '.'),
    Pad('o', '/'),
    Pad('X', '='),
};

const SequenceRow* FindSequence(std::uint8_t introducer, std::uint8_t finalByte, int number) {
    for (const SequenceRow& row : kSequences) {
        if ((row.introducers & introducer) != 0 && row.finalByte == finalByte && row.number == number) return &row;
    }
    return nullptr;
}

// The numeric parameters of a sequence: up to two, 0 where a parameter is left out.
struct Parameters {
    std::array<int, 2> values{};
    int count = 0;
};

constexpr int kMaxParameter = 9999;
constexpr int kPasteStart = 200;  // ESC [ 200 ~

// Parses "n;m" and its shorter forms; anything else (private markers, sub-parameters, intermediate bytes,
// more than two parameters) is a sequence that names no key.
std::optional<Parameters> ParseParameters(const std::uint8_t* bytes, std::size_t length) {
    Parameters parameters;
    if (length == 0) return parameters;
    parameters.count = 1;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == ';') {
            if (parameters.count == static_cast<int>(parameters.values.size())) return std::nullopt;
            ++parameters.count;
        } else if (byte >= '0' && byte <= '9') {
            int& value = parameters.values[static_cast<std::size_t>(parameters.count - 1)];
            value = value * 10 + (byte - '0');
            if (value > kMaxParameter) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return parameters;
}

bool IsControlOrNonAscii(std::uint8_t byte) { return byte < 0x20 || byte >= kDel; }

bool AllDigits(const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    }
    return true;
}

// An ASCII byte on its own: DEL and BS are the Backspace key; every other byte is the character it is.
KeyCode PlainByte(std::uint8_t byte) {
    if (byte == kDel || byte == kBs) return MeaningOf(NamedKey::Backspace);
    return MeaningOfCharacter(byte).value_or(kKeyNoAction);
}

}  // namespace

std::chrono::milliseconds EscapeTimeoutFrom(const char* escapeDelay) {
    if (escapeDelay == nullptr) return kEscapeTimeout;
    const char* const end = escapeDelay + std::strlen(escapeDelay);
    long long value = 0;
    const auto [stop, error] = std::from_chars(escapeDelay, end, value);
    if (error != std::errc() || stop != end || end == escapeDelay || value < 0 || value > kMaxEscapeTimeout.count()) {
        return kEscapeTimeout;
    }
    return std::chrono::milliseconds{value};
}

KeyDecoder::KeyDecoder(std::vector<Capabilities::DescribedKey> keys, AnswerSink onAnswers)
    : onAnswers_(std::move(onAnswers)) {
    // Only the CSI and SS3 forms: ESC, the introducer, parameter and intermediate bytes, and a final byte.
    for (Capabilities::DescribedKey& key : keys) {
        const std::string& bytes = key.bytes;
        if (bytes.size() < 3 || bytes.size() > kMaxSequence + 3 || bytes[0] != '\x1b') continue;
        if (bytes[1] != '[' && bytes[1] != 'O') continue;
        bool fits = true;
        for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
            if (bytes[i] < 0x20 || bytes[i] >= 0x40) fits = false;
        }
        const auto last = static_cast<unsigned char>(bytes.back());
        if (last < 0x40 || last >= 0x7F) fits = fits && last == '$';  // rxvt's Shift forms end with '$'
        if (fits) described_.push_back(std::move(key));
    }
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<KeyCode>& out) {
    switch (state_) {
        case State::Ground:
            FeedGround(byte, out);
            return;
        case State::Escape:
            FeedEscape(byte, out);
            return;
        case State::Sequence:
            FeedSequence(byte, out);
            return;
        case State::LinuxFunctionKey:
            state_ = State::Ground;
            if (IsControlOrNonAscii(byte)) {
                FeedGround(byte, out);
            } else if (byte >= 'A' && byte <= 'E') {
                out.push_back(MeaningOf(NamedKey::Function, withAlt_ ? kAlt : 0));
            }
            return;
        case State::MouseReport:
            if (--mouseBytesLeft_ == 0) state_ = State::Ground;
            return;
        case State::Overlong:
            if (IsControlOrNonAscii(byte)) {
                state_ = State::Ground;
                FeedGround(byte, out);
            } else if (byte >= 0x40) {
                state_ = State::Ground;
            }
            return;
        case State::Utf8:
            FeedUtf8(byte, out);
            return;
        case State::AnswerHeader:
            FeedAnswerHeader(byte, out);
            return;
        case State::AnswerString:
            FeedAnswerString(byte, out);
            return;
        case State::AnswerCsi:
            FeedAnswerCsi(byte, out);
            return;
        case State::PasteEnd:
            FeedPasteEnd(byte, out);
            return;
    }
}

// --- Answers ---------------------------------------------------------------------------------------------------

void KeyDecoder::StartAnswerHeader(bool eightBit) {
    state_ = State::AnswerHeader;
    answer_.assign("\x1bP");
    answerLength_ = eightBit ? 1 : 2;
    answerEightBit_ = eightBit;
    answerIntermediate_ = false;
}

void KeyDecoder::CollectAnswer(std::uint8_t byte) {
    ++answerLength_;
    // NUL and DEL are fill that a line may add anywhere. No answer that tells something is long: only the start
    // of a longer one is kept (and read as none).
    if (byte != 0 && byte != kDel && answer_.size() < kMaxSequence * 2) answer_ += static_cast<char>(byte);
}

// The answer is over: read when it came whole, dropped otherwise.
void KeyDecoder::EndAnswer(bool whole) {
    state_ = State::Ground;
    if (whole && answer_.size() < kMaxSequence * 2 && ReadAnswer(answer_, answers_) && onAnswers_) {
        onAnswers_(answers_);
    }
}

// A DCS header: parameter bytes, then intermediate bytes, then a final byte that starts the string. An answer's
// header after ESC P has an intermediate byte ("1$r", "1+r", "!|"); without one the bytes were typed (Alt-P, then
// what followed it).
void KeyDecoder::FeedAnswerHeader(std::uint8_t byte, std::vector<KeyCode>& out) {
    const bool parameter = byte >= 0x30 && byte <= 0x3F;
    const bool intermediate = byte >= 0x20 && byte <= 0x2F;
    const bool finalByte = byte >= 0x40 && byte <= 0x7E;
    if ((parameter && !answerIntermediate_) || intermediate) {
        if (answer_.size() == kMaxSequence) {
            ReleaseAnswerHeader(out);
            Feed(byte, out);
            return;
        }
        answerIntermediate_ = answerIntermediate_ || intermediate;
        CollectAnswer(byte);
        return;
    }
    if (finalByte && (answerIntermediate_ || answerEightBit_)) {
        CollectAnswer(byte);
        state_ = State::AnswerString;
        answerEscape_ = false;
        return;
    }
    ReleaseAnswerHeader(out);
    Feed(byte, out);
}

// A header that was no answer's: after ESC P, Alt-P and the bytes typed after it; after the 8-bit DCS, nothing.
void KeyDecoder::ReleaseAnswerHeader(std::vector<KeyCode>& out) {
    state_ = State::Ground;
    if (answerEightBit_) return;
    out.push_back(MeaningOfCharacter('P', kAlt).value_or(kKeyNoAction));
    for (std::size_t i = 2; i < answer_.size(); ++i) out.push_back(PlainByte(static_cast<std::uint8_t>(answer_[i])));
}

void KeyDecoder::FeedAnswerString(std::uint8_t byte, std::vector<KeyCode>& out) {
    static_cast<void>(out);
    if (answerEscape_) {
        answerEscape_ = false;
        if (byte == '\\') {
            EndAnswer(true);
            return;
        }
        if (answer_.size() < kMaxSequence * 2) answer_ += static_cast<char>(kEsc);  // an ESC inside the string
    }
    if (byte == kBel || byte == kSt) {
        EndAnswer(true);
    } else if (byte == kCan || byte == kSub || answerLength_ >= kMaxAnswer) {
        EndAnswer(false);
    } else if (byte == kEsc) {
        answerEscape_ = true;
        ++answerLength_;
    } else {
        CollectAnswer(byte);
    }
}

void KeyDecoder::FeedAnswerCsi(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        CollectAnswer(byte);
        EndAnswer(true);
    } else if (byte >= 0x20 && byte <= 0x3F) {
        CollectAnswer(byte);
        if (answerLength_ >= kMaxAnswer) EndAnswer(false);
    } else if (byte == kEsc || byte >= 0x7F) {
        EndAnswer(false);  // cut: what follows starts afresh
        Feed(byte, out);
    } else if (byte == kCan || byte == kSub) {
        EndAnswer(false);
    } else {
        ++answerLength_;  // a control byte inside (NUL, say) belongs to the answer
    }
}

// --- Paste ------------------------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kPasteEnd = "[201~";
}  // namespace

void KeyDecoder::FeedPaste(std::uint8_t byte, std::vector<KeyCode>& out) {
    const bool lineFeedAfterCr = pasteCr_ && byte == '\n';
    pasteCr_ = byte == '\r';
    if (byte == kEsc) {
        state_ = State::PasteEnd;
        pasteMatched_ = 0;
    } else if (byte == '\r' || byte == '\n') {
        if (!lineFeedAfterCr) out.push_back(MeaningOf(NamedKey::Enter));
    } else if (byte == '\t') {
        out.push_back(MeaningOf(NamedKey::Tab));
    } else if (byte >= 0x80) {
        StartUtf8(byte, false);
    } else {
        out.push_back(MeaningOfCharacter(byte).value_or(kKeyNoAction));
    }
}

// After an ESC inside a paste: the paste's end, or a dropped ESC and the text after it.
void KeyDecoder::FeedPasteEnd(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (byte == static_cast<std::uint8_t>(kPasteEnd[pasteMatched_])) {
        if (++pasteMatched_ == kPasteEnd.size()) {
            state_ = State::Ground;
            pasting_ = false;
        }
        return;
    }
    state_ = State::Ground;
    for (std::size_t i = 0; i < pasteMatched_; ++i) FeedPaste(static_cast<std::uint8_t>(kPasteEnd[i]), out);
    Feed(byte, out);
}

void KeyDecoder::Expire(std::vector<KeyCode>& out) {
    if (state_ == State::Escape) out.insert(out.end(), static_cast<std::size_t>(escapeCount_), kKeyEscape);
    if (state_ == State::AnswerHeader) ReleaseAnswerHeader(out);
    if (state_ == State::PasteEnd) {
        state_ = State::Ground;
        for (std::size_t i = 0; i < pasteMatched_; ++i) FeedPaste(static_cast<std::uint8_t>(kPasteEnd[i]), out);
    }
    state_ = State::Ground;
    pasting_ = false;
}

void KeyDecoder::Reset() {
    state_ = State::Ground;
    pasting_ = false;
}

void KeyDecoder::FeedGround(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (pasting_) {
        FeedPaste(byte, out);
    } else if (byte == kEsc) {
        state_ = State::Escape;
        escapeCount_ = 1;
    } else if (byte == kEightBitCsi) {
        state_ = State::Sequence;
        introducer_ = '[';
        length_ = 0;
        withAlt_ = false;
    } else if (byte == kEightBitDcs) {
        StartAnswerHeader(true);
    } else if (byte >= 0x80) {
        StartUtf8(byte, false);
    } else {
        out.push_back(PlainByte(byte));
    }
}

void KeyDecoder::FeedEscape(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (byte == kEsc) {
        // A third ESC makes the first one a plain Esc key; the last two may still introduce an Alt sequence.
        if (escapeCount_ == 2) out.push_back(kKeyEscape);
        escapeCount_ = 2;
        return;
    }
    const bool doubled = escapeCount_ == 2;
    if (byte == 'P' && !doubled) {
        StartAnswerHeader(false);
        return;
    }
    if (byte == '[' || byte == 'O') {
        state_ = State::Sequence;
        introducer_ = byte;
        length_ = 0;
        withAlt_ = doubled;
        return;
    }
    state_ = State::Ground;
    if (doubled) out.push_back(kKeyEscape);
    if (byte >= 0x80) {
        StartUtf8(byte, true);
    } else if (byte == kDel || byte == kBs) {
        out.push_back(MeaningOf(NamedKey::Backspace, kAlt));
    } else if (byte < 0x20) {
        out.push_back(kKeyEscape);
        FeedGround(byte, out);
    } else {
        out.push_back(MeaningOfCharacter(byte, kAlt).value_or(kKeyNoAction));
    }
}

void KeyDecoder::FeedSequence(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (IsControlOrNonAscii(byte)) {
        state_ = State::Ground;
        FeedGround(byte, out);
        return;
    }
    // rxvt ends "ESC [ n $" (Shift) with a byte that is otherwise an intermediate one.
    const bool rxvtShift = byte == '$' && introducer_ == '[' && length_ > 0 && AllDigits(sequence_, length_);
    if (byte >= 0x40 || rxvtShift) {
        state_ = State::Ground;
        FinishSequence(byte, out);
        return;
    }
    if (length_ == 0 && introducer_ == '[' && !withAlt_ && (byte == '?' || byte == '>')) {
        // No key begins so: an answer (DA1, DA2, a mode report), swallowed whole however it arrives.
        state_ = State::AnswerCsi;
        answer_.assign("\x1b[");
        answer_ += static_cast<char>(byte);
        answerLength_ = 3;
        return;
    }
    if (length_ == kMaxSequence) {
        state_ = State::Overlong;
        return;
    }
    sequence_[length_++] = byte;
}

void KeyDecoder::FinishSequence(std::uint8_t finalByte, std::vector<KeyCode>& out) {
    const bool csi = introducer_ == '[';
    if (csi && length_ == 0 && finalByte == '[') {
        state_ = State::LinuxFunctionKey;
        return;
    }
    if (csi && length_ == 0 && finalByte == 'M') {
        state_ = State::MouseReport;
        mouseBytesLeft_ = 3;
        return;
    }
    if (const Capabilities::DescribedKey* described = FindDescribed(finalByte)) {
        out.push_back(MeaningOf(described->key, described->modifiers | (withAlt_ ? kAlt : 0)));
        return;
    }
    const std::optional<Parameters> parameters = ParseParameters(sequence_, length_);
    if (!parameters) return;
    const auto& values = parameters->values;
    Modifiers implied = 0;
    if (csi && (finalByte == '$' || finalByte == '^' || finalByte == '@')) {
        if (parameters->count != 1) return;
        implied = finalByte == '$' ? kShift : finalByte == '^' ? kCtrl : kCtrl | kShift;
        finalByte = '~';
    }
    int number = 0;
    int modifierParameter = 0;
    if (finalByte == '~') {
        if (parameters->count == 0 || values[0] == 0) return;
        if (csi && parameters->count == 1 && values[0] == kPasteStart && !withAlt_) {
            pasting_ = true;
            pasteCr_ = false;
            return;
        }
        number = values[0];
        modifierParameter = values[1];
    } else if (parameters->count == 2) {
        if (values[0] > 1) return;
        modifierParameter = values[1];
    } else if (parameters->count == 1) {
        modifierParameter = values[0];  // the short form ESC O 5 D; ESC [ 1 D is the key alone
    }
    if (modifierParameter > kMaxModifierParameter) return;
    const SequenceRow* row = FindSequence(csi ? kCsi : kSs3, finalByte, number);
    if (row == nullptr) return;
    if (row->types) {
        out.push_back(MeaningOfCharacter(row->typed).value_or(kKeyNoAction));
        return;
    }
    Modifiers modifiers = row->impliedModifiers | implied;
    if (modifierParameter > 1) modifiers |= static_cast<Modifiers>(modifierParameter - 1);
    if (withAlt_) modifiers |= kAlt;
    out.push_back(MeaningOf(row->key, modifiers));
}

const Capabilities::DescribedKey* KeyDecoder::FindDescribed(std::uint8_t finalByte) const {
    for (const Capabilities::DescribedKey& key : described_) {
        const std::string& bytes = key.bytes;
        if (bytes.size() != length_ + 3 || static_cast<std::uint8_t>(bytes[1]) != introducer_ ||
            static_cast<std::uint8_t>(bytes.back()) != finalByte) {
            continue;
        }
        if (std::memcmp(bytes.data() + 2, sequence_, length_) == 0) return &key;
    }
    return nullptr;
}

void KeyDecoder::StartUtf8(std::uint8_t lead, bool withAlt) {
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    int needed = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) low = 0xA0;   // shorter forms of U+0000..U+07FF
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) low = 0x90;   // shorter forms of U+0000..U+FFFF
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return;  // a stray continuation byte, C0, C1 or F5..FF: ignored
    }
    state_ = State::Utf8;
    withAlt_ = withAlt;
    utf8Needed_ = needed;
    utf8Low_ = low;
    utf8High_ = high;
    codePoint_ = static_cast<char32_t>(lead & (0x3F >> needed));
}

void KeyDecoder::FeedUtf8(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (byte < utf8Low_ || byte > utf8High_) {
        // The unfinished character is dropped; the byte starts afresh.
        state_ = State::Ground;
        FeedGround(byte, out);
        return;
    }
    codePoint_ = (codePoint_ << 6) | static_cast<char32_t>(byte & 0x3F);
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    if (--utf8Needed_ > 0) return;
    state_ = State::Ground;
    if (const std::optional<KeyCode> key = MeaningOfCharacter(codePoint_, withAlt_ ? kAlt : 0)) out.push_back(*key);
}

}  // namespace chill::terminal
