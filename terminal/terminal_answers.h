// Terminal protocol: the questions the program asks a terminal at the take-over, and what its answers change.
//
// Asked, in the take-over's own write, before the first screen: the cursor's shape (DECRQSS for DECSCUSR) and the
// terminal's kind (DA2). Nothing waits for the answers: the first screen is drawn at once, and each answer is
// applied when the key decoder meets it among the keys (key_decoder.h), however late it comes. What is known at
// the end is what the give-back uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/capabilities.h"

namespace chill::terminal {

// How long the rest of an answer may take to arrive, from its last byte: an answer whose rest does not come by
// then is dropped whole. Longer than the escape delay, since no key begins as an answer does.
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

// The questions, as one string for the take-over's write. `askCursorShape` false leaves out DECRQSS, which GNU
// screen hands on to the terminal around it as text.
std::string TakeOverQuestions(bool askCursorShape = true);

// Whether the terminal is GNU screen, by its description's name (TERM: screen, screen-256color, screen.xterm...)
// or by the variable it sets for the programs inside it (STY): it hands the cursor-shape question on to the
// terminal around it as text (Capabilities::cursorShapeQuestionShowsAsText).
bool IsGnuScreen(const char* term, const char* sty);

struct TerminalAnswers {
    std::optional<int> cursorStyle;   // the DECSCUSR parameter in force, where DECRQSS was answered
    std::optional<int> terminalKind;  // DA2's first parameter (85: rxvt-unicode)
    std::optional<int> version;       // DA2's second parameter (kitty's is 4000 and more)
    friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// Reads one whole answer, in its 7-bit form without its terminator (ESC P ... for DECRPSS, ESC [ > ... c for
// DA2), into `answers`; an answer to something else (DA1, an unknown request) changes nothing. Returns whether
// `answers` changed.
bool ReadAnswer(std::string_view answer, TerminalAnswers& answers);

// The kinds of terminal that DA2 names.
inline constexpr int kRxvtUnicodeKind = 85;  // 'U'
inline constexpr int kGenericKind = 1;       // a VT220, as kitty and others call themselves
inline constexpr int kMltermKind = 24;
inline constexpr int kKittyVersions = 4000;  // kitty's versions: 4000 and its minor version

// What the answers change: a terminal that told its cursor shape gets exactly that shape back at the end and shows
// the program's shapes whatever its description says, except kitty, which answers 1 while no program has set a
// shape and gets CSI 0 SP q (its configured shape) back for it; rxvt-unicode, which understands the shapes but does
// not tell its own, gets its own default back (a steady block) and its cursor drawn in a colour that shows; mlterm,
// which draws an underline (or a bar) cursor in its default foreground whatever colour is set, so that it vanishes
// on the program's black cells, shows a steady block for the underline (the insert shape stays a blinking one). Applied
// again whenever another answer arrives: the whole of what is known decides.
void ApplyAnswers(const TerminalAnswers& answers, Capabilities& capabilities);

}  // namespace chill::terminal
