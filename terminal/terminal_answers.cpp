// Terminal protocol: the take-over's questions and what their answers tell.
#include "terminal/terminal_answers.h"

#include "terminal/escape_sequences.h"

namespace chill::terminal {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at `at` (digits only, at most four), or nothing; `at` moves past it.
std::optional<int> LeadingNumber(std::string_view text, std::size_t& at) {
    int value = 0;
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]) && at - start < 4) value = value * 10 + (text[at++] - '0');
    if (at == start) return std::nullopt;
    return value;
}

bool Set(std::optional<int>& field, std::optional<int> value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

bool IsGnuScreen(const char* term, const char* sty) {
    if (sty != nullptr && *sty != '\0') return true;
    return term != nullptr && std::string_view(term).starts_with("screen");
}

std::string TakeOverQuestions(bool askCursorShape) {
    std::string questions;
    if (askCursorShape) questions += vt::kDecrqssCursorShape;
    questions += vt::kDa2;
    return questions;
}

bool ReadAnswer(std::string_view answer, TerminalAnswers& answers) {
    if (answer.size() < 3 || answer[0] != '\x1b') return false;
    if (answer[1] == '[') {
        // DA2: CSI > kind ; version ; ... c
        if (answer[2] != '>' || answer.back() != 'c') return false;
        std::size_t at = 3;
        const std::optional<int> kind = LeadingNumber(answer, at);
        std::optional<int> version;
        if (at < answer.size() && answer[at] == ';') {
            ++at;
            version = LeadingNumber(answer, at);
        }
        const bool kindChanged = Set(answers.terminalKind, kind);
        return Set(answers.version, version) || kindChanged;
    }
    if (answer[1] != 'P') return false;
    // DECRPSS: DCS Ps $ r D...D ST, where the setting is "n SP q" for DECSCUSR. Terminals differ in what Ps says
    // for a valid request (0 or 1), so the setting itself decides: an empty one is the answer to a request the
    // terminal does not know.
    std::size_t at = 2;
    if (!LeadingNumber(answer, at) || answer.compare(at, 2, "$r") != 0) return false;
    at += 2;
    const std::optional<int> style = LeadingNumber(answer, at);
    if (!style || *style > 6 || answer.substr(at) != " q") return false;
    return Set(answers.cursorStyle, style);
}

void ApplyAnswers(const TerminalAnswers& answers, Capabilities& capabilities) {
    std::string reset;
    const bool kitty = answers.terminalKind == kGenericKind && answers.version >= kKittyVersions;
    if (answers.cursorStyle && kitty && *answers.cursorStyle == 1) {
        reset = vt::kDecscusrConfigured;  // kitty's answer while no program has set a shape
    } else if (answers.cursorStyle) {
        vt::AppendDecscusr(reset, *answers.cursorStyle);
    } else if (answers.terminalKind == kRxvtUnicodeKind) {
        reset = vt::kDecscusrSteadyBlock;
        capabilities.cursorColourVanishes = true;
    } else {
        return;
    }
    capabilities.blockCursor = vt::kDecscusrBlock;
    capabilities.underlineCursor =
        answers.terminalKind == kMltermKind ? vt::kDecscusrSteadyBlock : vt::kDecscusrUnderline;
    capabilities.cursorShapeReset = reset;
}

}  // namespace chill::terminal
