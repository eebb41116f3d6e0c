// Terminal protocol: the questions the program asks a terminal at the take-over, and what its answers change.
//
// Asked, in this order: the cursor's shape (DECRQSS for DECSCUSR), the terminal's kind (DA2), and the primary
// device attributes (DA1). Every terminal answers DA1, and answers in the order asked, so the answer to DA1 says
// that nothing more is coming: a terminal that does not know the first two questions just does not answer them,
// and no fixed wait is needed. The host waits for the DA1 answer at most kAnswerWait (a terminal that answers
// nothing, such as a serial line's, costs that once); bytes that arrive meanwhile and belong to no answer are
// typed keys, kept for the key decoder. An answer that arrives after the wait is swallowed by the key decoder.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/capabilities.h"

namespace chill::terminal {

// The most the host waits for the answers at the take-over.
inline constexpr std::chrono::milliseconds kAnswerWait{1000};

// The questions, as one write.
std::string TakeOverQuestions();

struct TerminalAnswers {
    bool complete = false;            // DA1 answered: every other answer came before it
    std::optional<int> cursorStyle;   // the DECSCUSR parameter in force, where DECRQSS was answered
    std::optional<int> terminalKind;  // DA2's first parameter (85: rxvt-unicode)
};

// Sorts the bytes read while the answers are awaited into answers and the rest.
class AnswerScanner {
public:
    // Takes one byte; a byte that belongs to no answer (with the bytes held before it) is appended to `other`.
    void Feed(std::uint8_t byte, std::vector<std::uint8_t>& other);
    // The wait is over: an answer still unfinished was none, and its bytes go to `other`.
    void Finish(std::vector<std::uint8_t>& other);
    const TerminalAnswers& answers() const { return answers_; }

private:
    void Release(std::vector<std::uint8_t>& other);
    void Take(const std::string& answer);

    std::string held_;  // the bytes of an answer in progress, from its ESC
    TerminalAnswers answers_;
};

// The kind of terminal that DA2 names rxvt-unicode ('U').
inline constexpr int kRxvtUnicodeKind = 85;

// What the answers change: a terminal that told its cursor shape gets exactly that shape back at the end and shows
// the program's shapes whatever its description says; rxvt-unicode, which understands the shapes but does not
// tell its own, gets its own default back (a steady block) and its cursor drawn in a colour that shows.
void ApplyAnswers(const TerminalAnswers& answers, Capabilities& capabilities);

}  // namespace chill::terminal
