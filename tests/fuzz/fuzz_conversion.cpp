// Fuzz target (console layer): the conversion of entry items into whole numbers and texts, from every position
// of an entry of up to 255 characters; only Overflow and Type mismatch may be raised, the position after an item
// stays inside the entry, and plain forms agree with an independent reading of the same characters.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "console/line_editor.h"
#include "console/line_input.h"
#include "errors/errors.h"
#include "tests/fuzz/fuzz_check.h"

namespace chill {
namespace {

// A conversion's result: the value and the next position, or the error it raised.
struct Outcome {
    std::optional<std::int16_t> value;
    std::size_t next = 0;
    ErrorCode error = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome Whole(std::string_view entry, std::size_t position) {
    try {
        const Converted<std::int16_t> converted = ConvertWholeNumber(entry, position);
        return {converted.value, converted.next, 0};
    } catch (const RunTimeError& error) {
        FUZZ_CHECK(error.code == kOverflow || error.code == kTypeMismatch);
        return {std::nullopt, 0, error.code};
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view entry, std::size_t position) {
    while (position < entry.size() && entry[position] == ' ') ++position;
    return position;
}

// What a whole-number item must give for a value read independently: the value itself within -32768..32767,
// otherwise Overflow.
void ExpectWhole(const Outcome& outcome, std::optional<std::int64_t> expected, std::size_t end) {
    if (expected && *expected >= INT16_MIN && *expected <= INT16_MAX) {
        FUZZ_CHECK(outcome.value && *outcome.value == *expected);
        FUZZ_CHECK(outcome.next == end);
    } else {
        FUZZ_CHECK(outcome.error == kOverflow);
    }
}

// An item that is nothing but an optional sign and digits: the value that std::from_chars reads.
void CrossCheckDigits(std::string_view item, const Outcome& outcome, std::size_t end) {
    std::string_view digits = item;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty()) return;
    for (char c : digits) {
        if (!IsDigit(c)) return;
    }
    std::int64_t value = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    FUZZ_CHECK(parsed.ec == std::errc() || parsed.ec == std::errc::result_out_of_range);
    if (parsed.ec != std::errc()) {
        ExpectWhole(outcome, std::nullopt, end);
        return;
    }
    ExpectWhole(outcome, negative ? -value : value, end);
}

// An item of an optional sign, digits and one decimal point, with at most 17 digits: strtod reads it exactly
// rounded, and the whole number is that rounded to the nearest, ties to even.
void CrossCheckDecimalPoint(std::string_view item, const Outcome& outcome, std::size_t end) {
    std::size_t digits = 0;
    std::size_t points = 0;
    for (std::size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        if (IsDigit(c)) {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else if (!(i == 0 && (c == '-' || c == '+'))) {
            return;
        }
    }
    if (points != 1 || digits == 0 || digits > 17) return;
    const std::string text(item);
    const double real = std::strtod(text.c_str(), nullptr);
    const double rounded = std::nearbyint(real);  // the default rounding: to nearest, ties to even
    if (rounded >= INT16_MIN && rounded <= INT16_MAX) {
        ExpectWhole(outcome, static_cast<std::int64_t>(rounded), end);
    } else {
        ExpectWhole(outcome, std::nullopt, end);
    }
}

// A based item "&H", "&O" or "&" with digits only (no sign, no mark): up to FFFF the 16-bit pattern, beyond it the
// 32-bit pattern, beyond 32 bits Overflow.
void CrossCheckBased(std::string_view item, const Outcome& outcome, std::size_t end) {
    if (item.size() < 2 || item.front() != '&') return;
    int base = 8;
    std::string_view digits = item.substr(1);
    if (digits.front() == 'H' || digits.front() == 'h') {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.front() == 'O' || digits.front() == 'o') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) return;
    std::uint64_t v = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (parsed.ptr != digits.data() + digits.size()) return;  // a character that is not a digit of the base
    if (parsed.ec != std::errc() || v > 0xFFFF'FFFFu) {
        ExpectWhole(outcome, std::nullopt, end);
        return;
    }
    const std::int64_t expected = v <= 0xFFFF ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                                              : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    ExpectWhole(outcome, expected, end);
}

void CheckWholeNumber(std::string_view entry, std::size_t position) {
    const Outcome outcome = Whole(entry, position);
    if (outcome.value) FUZZ_CHECK(outcome.next >= position && outcome.next <= entry.size());
    const std::size_t start = SkipBlanks(entry, position);
    if (start == entry.size() && outcome.value) FUZZ_CHECK(*outcome.value == 0);  // no digits give 0

    // The decimal form ignores blanks inside the number and before its mark: without any blanks it converts alike.
    if (start < entry.size() && entry[start] != '&') {
        std::string packed;
        for (char c : entry.substr(start)) {
            if (c != ' ') packed.push_back(c);
        }
        Outcome packedOutcome = Whole(packed, 0);
        packedOutcome.next = outcome.next;
        FUZZ_CHECK(packedOutcome == outcome);
    }

    const std::string_view item = entry.substr(position);
    CrossCheckDigits(item, outcome, entry.size());
    CrossCheckDecimalPoint(item, outcome, entry.size());
    CrossCheckBased(item, outcome, entry.size());
}

void CheckText(std::string_view entry, std::size_t position) {
    const Converted<std::string> converted = ConvertText(entry, position);
    const std::string& text = converted.value;
    const std::size_t next = converted.next;
    FUZZ_CHECK(next >= position && next <= entry.size());
    FUZZ_CHECK(text.size() <= LineEditor::maxLength && text.size() <= entry.size() - position);
    const std::size_t start = SkipBlanks(entry, position);
    if (start < entry.size() && entry[start] == '"') {
        // Quoted: everything up to the closing quote or the end, exactly as typed; the item ends after the quote.
        const std::size_t close = entry.find('"', start + 1);
        if (close == std::string_view::npos) {
            FUZZ_CHECK(text == entry.substr(start + 1) && next == entry.size());
        } else {
            FUZZ_CHECK(text == entry.substr(start + 1, close - start - 1) && next == close + 1);
        }
        return;
    }
    // Unquoted: up to the next comma, without the blanks at either end.
    FUZZ_CHECK(text.find(',') == std::string::npos);
    FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
    FUZZ_CHECK(entry.substr(start, text.size()) == text);
    const std::size_t after = SkipBlanks(entry, next);
    FUZZ_CHECK(after == entry.size() || entry[after] == ',');
}

}  // namespace
}  // namespace chill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > chill::LineEditor::maxLength) return -1;  // an entry holds at most 255 characters
    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    for (std::size_t position = 0; position <= size; ++position) {
        chill::CheckWholeNumber(entry, position);
        chill::CheckText(entry, position);
    }
    // A position past the end reads nothing: it converts as the end of the entry does.
    FUZZ_CHECK(chill::Whole(entry, size + 1) == chill::Whole(entry, size));
    FUZZ_CHECK(chill::ConvertText(entry, size + 1).next == size);
    return 0;
}
