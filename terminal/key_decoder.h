// Terminal protocol: turns the bytes that a terminal sends for its keys into the key codes of the line editor.
//
// The decoder is a push-driven state machine with no clock of its own. The host feeds it every byte it reads;
// while a prefix is pending (an Esc, an unfinished escape sequence or an unfinished UTF-8 character) the host
// waits for the next byte at most kEscapeTimeout and calls Expire() when none came. Bytes split across reads
// at any point decode exactly as when they arrive together.
//
// What the terminal sends and what the editor gets:
//
//   plain bytes     13 Enter, 10 Ctrl-J, 9 Tab, 3 Ctrl-C and every other byte 1..31 stand for themselves;
//                   127 and 8 are Backspace (8); 0 (Ctrl-2) rings the bell; 32..126 are characters.
//   UTF-8           a well-formed character becomes its code-page byte; the byte 253 typed this way does
//                   nothing (kKeyNoAction); a character the code page lacks, overlong forms, surrogates, stray
//                   continuation bytes and bytes that cannot start a character are ignored.
//   ESC alone       the Esc key (27), once kEscapeTimeout has passed with nothing after it.
//   ESC x           Alt-x: with a letter, a digit, '-' or '=' the bell; with any other printable character,
//                   including a non-ASCII one, nothing (kKeyNoAction); ESC DEL and ESC BS (Alt-Backspace)
//                   nothing. ESC followed by another control byte is the Esc key and then that byte, so Enter
//                   and Ctrl-C are never lost. ESC ESC followed by '[' or 'O' is a sequence with Alt
//                   (ESC ESC [ D is Alt-Left); followed by anything else the first ESC is the Esc key.
//   CSI and SS3     ESC [ params final and ESC O params final, xterm, VT220, rxvt and Linux console forms,
//                   optionally with the modifier parameter (ESC [ 1 ; m X, ESC [ n ; m ~, ESC O m X) or the
//                   rxvt modifier finals (ESC [ n $ Shift, ESC [ n ^ Ctrl, ESC [ n @ Ctrl-Shift):
//                     Up A, Down B, PgUp 5~, PgDn 6~          bell
//                     Right C 28, Left D 29, Home H 1~ 7~ 11, End F 4~ 8~ 14, Insert 2~ 18, Delete 3~
//                     Ctrl-Right 6, Ctrl-Left 2, Ctrl-End 5, Ctrl-Home, Ctrl-PgUp, Ctrl-PgDn: bell
//                     Shift-Tab ESC [ Z                       bell
//                     F1..F4 (ESC O P..S, ESC [ 11~..14~, ESC [ 1 ; m P..S), F5..F12 (15~, 17~..21~, 23~,
//                     24~), the Linux console's F1..F5 (ESC [ [ A..E): nothing; with any modifier the bell;
//                     the rxvt and Linux console codes 25~..34~ (their Shift-F keys) the bell.
//                     The application keypad (ESC O p..y, M, j, k, l, m, n, o, X): its digit, Enter or sign.
//                   Shift leaves a cursor or editing key as it is (Shift-Left is Left); Ctrl and Ctrl-Shift
//                   give the Ctrl variant above, or nothing where there is none (Ctrl-Up, Ctrl-Insert,
//                   Ctrl-Delete); any combination with Alt or Meta is a key that delivers no character
//                   (kKeyNoAction).
//                   Every other complete sequence (unknown final byte or parameters, focus events ESC [ I and
//                   ESC [ O, a stray end of paste ESC [ 201~, SGR mouse reports, and the three
//                   bytes of an X10 mouse report after ESC [ M) is swallowed whole. A sequence that runs past
//                   kMaxSequence bytes is swallowed up to its final byte. A control byte or a non-ASCII byte
//                   inside a sequence ends it unfinished (it is dropped) and is then decoded on its own.
//   described keys  a sequence that the terminal's description gives for a key (its key strings, such as kich1
//                   and kLFT5, in the CSI and SS3 forms) is that key, before the table above.
//   answers         a terminal's answers (terminal_answers.h), whenever they come, are swallowed whole and handed
//                   to the answer sink: ESC P (or the 8-bit DCS, 0x90) with a header of parameter and
//                   intermediate bytes and a final byte, up to its terminator (ESC \\, the 8-bit ST 0x9C, or
//                   BEL), and ESC [ ? and ESC [ > (or the 8-bit CSI, 0x9B, with ? or >) up to their final byte.
//                   Inside them every byte is theirs (NUL, and in a DCS string an ESC that is no terminator);
//                   CAN and SUB cancel one, and an ESC or a non-ASCII byte cuts an unfinished CSI answer (both
//                   dropped). One of more than kMaxAnswer bytes is dropped whole at that length. No key begins
//                   so, and their rest may come later than the escape delay: the host waits kAnswerTimeout for
//                   it (AwaitsEnd). A 7-bit header without an intermediate byte was typed: Alt-P and its bytes.
//   paste           between ESC [ 200 ~ and ESC [ 201 ~ (bracketed paste) the bytes are a pasted text, typed as
//                   the web page types one: CR, LF and CR LF as Enter, Tab as Tab, every other byte as the
//                   character it is (UTF-8 decoded); an ESC that does not begin the end is dropped. A paste
//                   whose end does not come within kAnswerTimeout ends there.
//   8-bit CSI       0x9B is ESC [ (keys and answers alike); the other C1 bytes are ignored.
//   Expire          a pending ESC becomes the Esc key (ESC ESC two of them); an unfinished sequence or
//                   UTF-8 character is dropped; an unfinished 7-bit DCS header is Alt-P and its bytes; an
//                   unfinished answer is dropped; an unfinished paste ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "terminal/capabilities.h"
#include "terminal/terminal_answers.h"

namespace chill::terminal {

// How long the host waits for the rest of a pending prefix before it calls Expire(), unless ESCDELAY says.
inline constexpr std::chrono::milliseconds kEscapeTimeout{25};
// The longest wait that ESCDELAY may ask for.
inline constexpr std::chrono::milliseconds kMaxEscapeTimeout{10000};

// The wait for the rest of a prefix from the value of ESCDELAY (milliseconds, as curses programs take it): a
// whole number from 0 to kMaxEscapeTimeout; kEscapeTimeout where it is unset or anything else.
std::chrono::milliseconds EscapeTimeoutFrom(const char* escapeDelay);

class KeyDecoder {
public:
    // Told what is known of the terminal whenever an answer adds to it.
    using AnswerSink = std::function<void(const TerminalAnswers&)>;

    // keys: the terminal's described keys (capabilities.h); those not in the CSI or SS3 form are not used.
    explicit KeyDecoder(std::vector<Capabilities::DescribedKey> keys = {}, AnswerSink onAnswers = {});

    // The most parameter and intermediate bytes an escape sequence may hold before it is swallowed.
    static constexpr std::size_t kMaxSequence = 32;
    // The most bytes an answer may hold: one that runs longer is dropped whole there.
    static constexpr std::size_t kMaxAnswer = 4096;

    // Consumes one byte of terminal input and appends the keys it completes (zero or more) to out.
    void Feed(std::uint8_t byte, std::vector<KeyCode>& out);

    // Whether a prefix is held that further bytes or Expire() will resolve.
    bool Pending() const { return state_ != State::Ground || pasting_; }
    // Whether what is pending waits for its end (an answer, a paste): kAnswerTimeout, not the escape delay.
    bool AwaitsEnd() const {
        return pasting_ || state_ == State::AnswerHeader || state_ == State::AnswerString || state_ == State::AnswerCsi;
    }

    // What the answers so far told.
    const TerminalAnswers& answers() const { return answers_; }

    // Resolves the pending prefix after kEscapeTimeout passed with no byte; does nothing when none is pending.
    void Expire(std::vector<KeyCode>& out);

    // Drops any pending prefix (when the keys typed ahead are discarded).
    void Reset();

private:
    enum class State : std::uint8_t {
        Ground,            // nothing pending
        Escape,            // ESC seen (escapeCount_ of them)
        Sequence,          // ESC [ or ESC O seen, collecting parameter and intermediate bytes
        LinuxFunctionKey,  // ESC [ [ seen
        MouseReport,       // ESC [ M seen, swallowing mouseBytesLeft_ more bytes
        Overlong,          // a sequence grew past kMaxSequence, swallowed up to its final byte
        Utf8,              // a UTF-8 lead byte seen, utf8Needed_ continuation bytes to come
        AnswerHeader,      // ESC P or DCS seen, collecting the header's parameter and intermediate bytes
        AnswerString,      // a DCS header's final byte seen: its string, swallowed up to its terminator
        AnswerCsi,         // ESC [ ? or ESC [ > (or CSI ? or CSI >) seen: swallowed up to its final byte
        PasteEnd,          // an ESC inside a paste: pasteMatched_ bytes of "[201~" seen after it
    };

    void FeedGround(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedEscape(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedSequence(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedUtf8(std::uint8_t byte, std::vector<KeyCode>& out);
    void StartUtf8(std::uint8_t lead, bool withAlt);
    void FinishSequence(std::uint8_t finalByte, std::vector<KeyCode>& out);
    void StartAnswerHeader(bool eightBit);
    void FeedAnswerHeader(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedAnswerString(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedAnswerCsi(std::uint8_t byte, std::vector<KeyCode>& out);
    void ReleaseAnswerHeader(std::vector<KeyCode>& out);
    void CollectAnswer(std::uint8_t byte);
    void EndAnswer(bool whole);
    void FeedPaste(std::uint8_t byte, std::vector<KeyCode>& out);
    void FeedPasteEnd(std::uint8_t byte, std::vector<KeyCode>& out);
    const Capabilities::DescribedKey* FindDescribed(std::uint8_t finalByte) const;

    std::vector<Capabilities::DescribedKey> described_;

    State state_ = State::Ground;
    int escapeCount_ = 0;          // Escape: 1 for ESC, 2 for ESC ESC
    bool withAlt_ = false;         // Sequence, LinuxFunctionKey, Utf8: introduced by an extra ESC
    std::uint8_t introducer_ = 0;  // Sequence: '[' or 'O'
    std::size_t length_ = 0;       // Sequence: bytes held in sequence_
    std::uint8_t sequence_[kMaxSequence] = {};
    int mouseBytesLeft_ = 0;     // MouseReport
    int utf8Needed_ = 0;         // Utf8: continuation bytes still to come
    char32_t codePoint_ = 0;     // Utf8: the bits gathered so far
    std::uint8_t utf8Low_ = 0;   // Utf8: the range of the next continuation byte (excludes overlongs and
    std::uint8_t utf8High_ = 0;  // surrogates at the second byte)
    AnswerSink onAnswers_;
    TerminalAnswers answers_;
    std::string answer_;               // the answer so far, in its 7-bit form (ESC P ... or ESC [ ...)
    std::size_t answerLength_ = 0;     // its bytes as they came, for kMaxAnswer
    bool answerEightBit_ = false;      // AnswerHeader: introduced by 0x90 (no key), not ESC P (Alt-P)
    bool answerIntermediate_ = false;  // AnswerHeader: an intermediate byte seen
    bool answerEscape_ = false;        // AnswerString: an ESC seen, which a backslash makes the terminator
    bool pasting_ = false;             // between the paste's brackets
    bool pasteCr_ = false;             // the last pasted byte was CR: a LF after it is the same line end
    std::size_t pasteMatched_ = 0;     // PasteEnd
};

}  // namespace chill::terminal
