// Terminal protocol: checks of a description's strings.
#include "terminal/capability_strings.h"

#include <array>

namespace chill::terminal {
namespace {

// Scans terminal capability strings byte by byte, without expanding them. PaddingAt recognises a
// delay marker and gives its length; PlainCapability and DropPadding both use that length to jump
// over it. TakesNumbersOnly looks only at % operations, and the last two functions compare whole
// strings. Nothing is shared between calls.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the padding that starts at text[at] ("$<" digits ["." digit] ["*"] ["/"] ">"), or 0.
std::size_t PaddingAt(std::string_view text, std::size_t at) {
    if (text.compare(at, 2, "$<") != 0) return 0;
    std::size_t i = at + 2;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // At least one digit is required, so "$<>" stays ordinary text.
    if (i == digits) return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    if (i < text.size() && text[i] == '*') ++i;
    if (i < text.size() && text[i] == '/') ++i;
    if (i >= text.size() || text[i] != '>') return 0;
    // For "$<5>" at 0, i stops at 3 and the result is 4.
    return i + 1 - at;
}

}  // namespace

bool TakesNumbersOnly(std::string_view capability) {
    for (std::size_t i = 0; i + 1 < capability.size(); ++i) {
        if (capability[i] != '%') continue;
        // Stepping onto the operation consumes it, so in "%%s" the second % cannot pair with the
        // s.
        const char operation = capability[++i];
        if (operation == 's' || operation == 'l') return false;
        // %:-s and the like: a format whose conversion is a string.
        if (operation == ':' || (operation >= '0' && operation <= '9') || operation == '.' || operation == '#' ||
            operation == ' ') {
            std::size_t j = i;
            while (j < capability.size() &&
                   std::string_view(":-+# .0123456789").find(capability[j]) != std::string_view::npos) {
                ++j;
            }
            // "%:-5s" is refused here, while "%5.2d" passes.
            if (j < capability.size() && capability[j] == 's') return false;
        }
    }
    return true;
}

std::optional<std::string> PlainCapability(std::string_view capability) {
    std::string plain;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability[i] == '%') {
            // A lone % at the end is refused too.
            if (i + 1 >= capability.size() || capability[i + 1] != '%') return std::nullopt;
            plain += '%';
            ++i;
        } else if (const std::size_t padding = PaddingAt(capability, i); padding > 0) {
            // One less than the length, because the loop's ++i adds the last step.
            i += padding - 1;
        } else {
            plain += capability[i];
        }
    }
    return plain;
}

// Leaves % operations untouched, so it also suits parameterised strings.
std::string DropPadding(std::string_view capability) {
    std::string kept;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (const std::size_t padding = PaddingAt(capability, i); padding > 0) {
            i += padding - 1;
        } else {
            kept += capability[i];
        }
    }
    return kept;
}

// The match is exact: leftover padding or a leading zero makes it false.
bool IsAnsiCursorAddress(std::string_view expanded) { return expanded == "\x1b[5;10H" || expanded == "\x1b[5;10f"; }

bool CannotShowScreenByName(std::string_view term) {
    constexpr std::array<std::string_view, 11> kNames = {
        "dumb", "glasstty", "lpr", "printer", "tty33", "tty35", "tty37", "tty43", "vt50", "vt50h", "vt52",
    };
    for (std::string_view name : kNames) {
        // Whole names only, hence separate entries for vt50 and vt50h.
        if (term == name) return true;
    }
    return false;
}

bool TakesNoAnsiSequencesByName(std::string_view term) { return term == "vt50" || term == "vt50h" || term == "vt52"; }

}  // namespace chill::terminal
