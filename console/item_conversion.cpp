// Console layer: the conversion of one entry item into a whole number or a text, for line input.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <version>

#include "console/line_input.h"
#include "errors/errors.h"

namespace chill {
namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

// Digits beyond this many significant ones only count for the size of a decimal number.
constexpr int kKeptDigits = 18;

// An exponent this large already decides overflow or underflow; the accumulator stops growing here.
constexpr std::int64_t kExponentClamp = 1'000'000'000;
// The power of ten handed to the decimal-to-binary conversion is clamped to this; far past the double range.
constexpr std::int64_t kPowerClamp = 99'999;

constexpr std::uint64_t kTwoTo31 = std::uint64_t{1} << 31;
constexpr std::uint64_t kMax32Bits = 0xFFFF'FFFFu;
constexpr std::uint64_t kMax16Bits = 0xFFFFu;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTypeMark(char c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

std::size_t SkipBlanks(std::string_view entry, std::size_t position) {
    while (position < entry.size() && entry[position] == kBlank) {
        ++position;
    }
    return position;
}

bool FitsWholeNumber(std::int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

// Rounds to the nearest whole number, ties to the even neighbour, whatever the host's rounding mode.
double RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;  // exact for every double
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (fraction < 0.5) {
        return below;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// The last step of every number that is not short: the real number rounded into a whole number, or error 6.
std::int16_t RealToWholeNumber(double real) {
    if (!(real > -65536.0 && real < 65536.0)) {  // also catches infinities and NaN
        RaiseError(kOverflow);
    }
    const double rounded = RoundHalfEven(real);
    if (rounded < INT16_MIN || rounded > INT16_MAX) {
        RaiseError(kOverflow);
    }
    return static_cast<std::int16_t>(rounded);
}

// The type-mark rules shared by both forms: "%" wants a short number, "&" a plain one.
void CheckTypeMark(char mark, bool plain, bool isShort) {
    if ((mark == '%' && !isShort) || (mark == '&' && !plain)) {
        RaiseError(kTypeMismatch);
    }
}

// The significant digits of a decimal number: its value is kept * 10^power.
struct DecimalDigits {
    std::uint64_t kept = 0;  // the first 18 significant digits, exactly
    int keptCount = 0;       // significant digits in `kept` (leading zeros are not significant)
    std::int64_t power = 0;  // the power of ten that scales `kept`
    bool anyDigit = false;
    bool point = false;
    bool exponentLetter = false;
    bool negative = false;
};

// The digits and power of ten in `text` ("<digits>e<power>") as the nearest double; false when that lies beyond
// the double range either way.
bool ScaledToReal(const std::string& text, double& real) {
#if defined(__cpp_lib_to_chars)
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), real);
    return parsed.ec != std::errc::result_out_of_range;
#else
    // Where the C++ library has no conversion of doubles (the WebAssembly build's), the C library's, also
    // correctly rounded; the text has no decimal point, so the locale plays no part.
    errno = 0;
    real = std::strtod(text.c_str(), nullptr);
    return errno != ERANGE;
#endif
}

// One correctly rounded conversion of kept * 10^power into a double, signed. Beyond the double range raises
// error 6; too small gives 0.
double DecimalToReal(const DecimalDigits& digits) {
    if (digits.kept == 0) {
        return 0.0;
    }
    std::int64_t power = digits.power;
    if (power > kPowerClamp) {
        power = kPowerClamp;
    } else if (power < -kPowerClamp) {
        power = -kPowerClamp;
    }
    const std::string text = std::to_string(digits.kept) + 'e' + std::to_string(power);
    double real = 0.0;
    if (!ScaledToReal(text, real)) {
        // kept >= 1, so a power of at least 0 can only overflow and a negative one only underflow.
        if (power >= 0) {
            RaiseError(kOverflow);
        }
        real = 0.0;
    }
    return digits.negative ? -real : real;
}

// The decimal form: blanks are ignored anywhere inside the number and before its type mark.
// Reads a number's characters with the blanks between them skipped: `Look` gives the next non-blank character
// ('\0' at the end of the entry) and `Take` makes it part of the item.
class BlankSkippingReader {
public:
    BlankSkippingReader(std::string_view entry, std::size_t position) : entry_(entry), next_(position) {}
    char Look() {
        at_ = SkipBlanks(entry_, next_);
        return at_ < entry_.size() ? entry_[at_] : '\0';
    }
    void Take() { next_ = at_ + 1; }
    // Right after the last character that belongs to the item.
    std::size_t next() const { return next_; }

private:
    std::string_view entry_;
    std::size_t next_;
    std::size_t at_ = 0;
};

void KeepDigit(DecimalDigits& digits, char c) {
    digits.anyDigit = true;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digits.keptCount < kKeptDigits) {
        if (digit != 0 || digits.keptCount > 0) {
            ++digits.keptCount;
        }
        digits.kept = digits.kept * 10 + digit;
        if (digits.point) {
            --digits.power;
        }
    } else if (!digits.point) {
        ++digits.power;  // a digit past the kept ones still makes the number ten times larger
    }
}

// The sign, the digits and the point; returns the first character after them.
char ReadMantissa(BlankSkippingReader& reader, DecimalDigits& digits) {
    char c = reader.Look();
    if (c == '+' || c == '-') {
        digits.negative = c == '-';
        reader.Take();
        c = reader.Look();
    }
    for (;; c = reader.Look()) {
        if (IsDigit(c)) {
            reader.Take();
            KeepDigit(digits, c);
        } else if (c == '.' && !digits.point) {
            reader.Take();
            digits.point = true;
        } else {
            return c;
        }
    }
}

// The exponent after its letter (E or D, either case), if there is one; returns the first character after it.
char ReadExponent(BlankSkippingReader& reader, DecimalDigits& digits, char c) {
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') {
        return c;
    }
    reader.Take();
    digits.exponentLetter = true;
    bool exponentNegative = false;
    c = reader.Look();
    if (c == '+' || c == '-') {
        exponentNegative = c == '-';
        reader.Take();
        c = reader.Look();
    }
    std::int64_t exponent = 0;
    for (; IsDigit(c); c = reader.Look()) {
        reader.Take();
        exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), kExponentClamp);
    }
    digits.power += exponentNegative ? -exponent : exponent;
    return c;
}

Converted<std::int16_t> ConvertDecimal(std::string_view entry, std::size_t position) {
    BlankSkippingReader reader(entry, position);
    DecimalDigits digits;
    char c = ReadExponent(reader, digits, ReadMantissa(reader, digits));
    char mark = '\0';
    if (IsTypeMark(c)) {
        reader.Take();
        mark = c;
    }

    // With fewer than 18 significant digits and no point or exponent, `kept` is the whole value exactly.
    const bool integral = digits.anyDigit && !digits.point && !digits.exponentLetter && digits.power == 0;
    const bool plain = integral && digits.kept <= (digits.negative ? kTwoTo31 : kTwoTo31 - 1);
    const std::int64_t plainValue =
        digits.negative ? -static_cast<std::int64_t>(digits.kept) : static_cast<std::int64_t>(digits.kept);
    const bool isShort = plain && FitsWholeNumber(plainValue);
    CheckTypeMark(mark, plain, isShort);
    if (isShort) {
        return {static_cast<std::int16_t>(plainValue), reader.next()};
    }
    return {RealToWholeNumber(DecimalToReal(digits)), reader.next()};
}

int DigitValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 99;
}

// The based form: "&H", "&O" or "&" with octal digits; no blanks inside, and none before its type mark.
Converted<std::int16_t> ConvertBased(std::string_view entry, std::size_t position) {
    std::size_t at = position + 1;  // past the "&"
    auto current = [&]() -> char { return at < entry.size() ? entry[at] : '\0'; };
    int base = 8;
    if (current() == 'H' || current() == 'h') {
        base = 16;
        ++at;
    } else if (current() == 'O' || current() == 'o') {
        ++at;
    }
    bool negative = false;
    if (current() == '+' || current() == '-') {
        negative = current() == '-';
        ++at;
    }
    std::uint64_t v = 0;
    bool anyDigit = false;
    for (int digit = DigitValue(current()); digit < base; digit = DigitValue(current())) {
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (v > kMax32Bits) {
            RaiseError(kOverflow);
        }
        anyDigit = true;
        ++at;
    }
    char mark = '\0';
    if (IsTypeMark(current())) {
        mark = current();
        ++at;
    }

    const bool plain = anyDigit && (negative ? v <= kTwoTo31 : v < kTwoTo31);
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    const bool shortPattern = !negative && mark != '&' && v <= kMax16Bits;
    const bool isShort = (plain && FitsWholeNumber(signedValue)) || shortPattern;
    CheckTypeMark(mark, plain, isShort);
    if (shortPattern) {
        return {static_cast<std::int16_t>(static_cast<std::uint16_t>(v)), at};
    }
    if (isShort) {
        return {static_cast<std::int16_t>(signedValue), at};
    }
    // The real number is the 32-bit two's-complement pattern of v, or of minus v.
    const auto pattern = static_cast<std::uint32_t>(negative ? (~v + 1) : v);
    return {RealToWholeNumber(static_cast<double>(static_cast<std::int32_t>(pattern))), at};
}

}  // namespace

namespace {

// The common entry of a few digits, with an optional sign, that the end of the entry or a comma follows: a short
// number, taken exactly, as the decimal form takes it. Anything else is left to the decimal form.
std::optional<Converted<std::int16_t>> ConvertFewDigits(std::string_view entry, std::size_t start) {
    constexpr std::size_t kMostDigits = 4;  // 9999 is short whatever its sign
    std::size_t at = start;
    const bool negative = at < entry.size() && entry[at] == '-';
    if (at < entry.size() && (entry[at] == '-' || entry[at] == '+')) ++at;
    const std::size_t first = at;
    int value = 0;
    while (at < entry.size() && IsDigit(entry[at]) && at - first < kMostDigits) {
        value = value * 10 + (entry[at] - '0');
        ++at;
    }
    if (at == first || (at < entry.size() && entry[at] != ',')) return std::nullopt;
    return Converted<std::int16_t>{static_cast<std::int16_t>(negative ? -value : value), at};
}

}  // namespace

Converted<std::int16_t> ConvertWholeNumber(std::string_view entry, std::size_t position) {
    const std::size_t start = SkipBlanks(entry, position < entry.size() ? position : entry.size());
    if (start < entry.size() && entry[start] == '&') {
        return ConvertBased(entry, start);
    }
    if (const auto few = ConvertFewDigits(entry, start)) return *few;
    return ConvertDecimal(entry, start);
}

Converted<std::string> ConvertText(std::string_view entry, std::size_t position) {
    const std::size_t start = SkipBlanks(entry, position < entry.size() ? position : entry.size());
    if (start < entry.size() && entry[start] == kQuote) {
        const std::size_t close = entry.find(kQuote, start + 1);
        if (close == std::string_view::npos) {
            return {std::string(entry.substr(start + 1)), entry.size()};
        }
        return {std::string(entry.substr(start + 1, close - start - 1)), close + 1};
    }
    std::size_t end = entry.find(',', start);
    if (end == std::string_view::npos) {
        end = entry.size();
    }
    while (end > start && entry[end - 1] == kBlank) {
        --end;
    }
    return {std::string(entry.substr(start, end - start)), end};
}

}  // namespace chill
