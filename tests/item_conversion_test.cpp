// Tests of the console layer's item conversion: whole-number entries (both forms, type marks, rounding, errors)
// and text entries.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/line_input.h"
#include "errors/errors.h"

namespace chill {
namespace {

struct WholeNumberCase {
    std::string entry;
    std::int16_t value = 0;                // expected when `error` is 0
    ErrorCode error = 0;                   // expected run-time error, 0 for none
    std::optional<std::size_t> next = {};  // checked when given
    std::size_t position = 0;
};

constexpr ErrorCode kNone = 0;
constexpr ErrorCode k6 = kOverflow;
constexpr ErrorCode k13 = kTypeMismatch;

std::vector<WholeNumberCase> WholeNumberCases() {
    const std::string manyNines(300, '9');
    const std::string manyZeros(300, '0');
    return {
        // Blanks: before, after and inside the decimal form, and before its type mark.
        {.entry = "", .value = 0, .error = kNone, .next = 0},
        {.entry = "   ", .value = 0, .error = kNone, .next = 3},
        {.entry = "  12  ", .value = 12, .error = kNone, .next = 4},
        {.entry = "1 2", .value = 12, .error = kNone, .next = 3},
        {.entry = "- 5", .value = -5, .error = kNone, .next = 3},
        {.entry = " 1 2 . 5 0 ", .value = 12, .error = kNone, .next = 10},
        {.entry = "12 %", .value = 12, .error = kNone, .next = 4},
        {.entry = "1 E 2", .value = 100, .error = kNone, .next = 5},
        // A sign after the exponent letter belongs to the exponent, blanks or not; with no digits it is exponent 0.
        {.entry = "12E - 2", .value = 0, .error = kNone, .next = 7},
        {.entry = "12E -", .value = 12, .error = kNone, .next = 5},
        {.entry = "12E-x", .value = 12, .error = kNone, .next = 4},
        // Where the number ends: the caller sees what is left.
        {.entry = "12abc", .value = 12, .error = kNone, .next = 2},
        {.entry = "12 abc", .value = 12, .error = kNone, .next = 2},
        {.entry = "abc", .value = 0, .error = kNone, .next = 0},
        {.entry = "1,2", .value = 1, .error = kNone, .next = 1},
        {.entry = "1.2.3", .value = 1, .error = kNone, .next = 3},
        {.entry = "1E2.5", .value = 100, .error = kNone, .next = 3},
        {.entry = "+-5", .value = 0, .error = kNone, .next = 1},
        {.entry = "12%%", .value = 12, .error = kNone, .next = 3},
        {.entry = "7, -5", .value = -5, .error = kNone, .next = 5, .position = 2},
        // Numbers without digits give 0.
        {.entry = "-", .value = 0, .error = kNone, .next = 1},
        {.entry = ".", .value = 0, .error = kNone, .next = 1},
        {.entry = "e", .value = 0, .error = kNone, .next = 1},
        {.entry = "-0", .value = 0, .error = kNone},
        {.entry = "-0.4", .value = 0, .error = kNone},
        // Rounding to nearest, ties to even.
        {.entry = "12.5", .value = 12, .error = kNone},
        {.entry = "13.5", .value = 14, .error = kNone},
        {.entry = "-2.5", .value = -2, .error = kNone},
        {.entry = "0.5", .value = 0, .error = kNone},
        {.entry = "1E2", .value = 100, .error = kNone},
        {.entry = "1e2", .value = 100, .error = kNone},
        {.entry = "1D2", .value = 100, .error = kNone},
        {.entry = "1d+2", .value = 100, .error = kNone},
        {.entry = "12E", .value = 12, .error = kNone, .next = 3},
        {.entry = "1250E-2", .value = 12, .error = kNone},
        // The ends of the range.
        {.entry = "32767", .value = 32767, .error = kNone},
        {.entry = "-32768", .value = -32768, .error = kNone},
        {.entry = "32768", .value = 0, .error = k6},
        {.entry = "-32769", .value = 0, .error = k6},
        {.entry = "32767.4999", .value = 32767, .error = kNone},
        {.entry = "32767.5", .value = 0, .error = k6},
        {.entry = "-32768.4999", .value = -32768, .error = kNone},
        {.entry = "-32768.5", .value = -32768, .error = kNone},
        {.entry = "-32768.5000001", .value = 0, .error = k6},
        {.entry = "1E10", .value = 0, .error = k6},
        {.entry = "1E400", .value = 0, .error = k6},
        {.entry = "-1E400", .value = 0, .error = k6},
        {.entry = "1E-400", .value = 0, .error = kNone},
        {.entry = "1E999999999999", .value = 0, .error = k6},
        {.entry = "1E-999999999999", .value = 0, .error = kNone},
        {.entry = "0E999999999999", .value = 0, .error = kNone},
        {.entry = manyNines, .value = 0, .error = k6},
        {.entry = manyNines + "E-299", .value = 10, .error = kNone},  // 300 digits: 9.99... rounds to 10
        {.entry = "0." + manyZeros + "1E302", .value = 10, .error = kNone},
        {.entry = manyZeros + "12", .value = 12, .error = kNone},
        // The conversion completes, errors included, before anything after the item is looked at.
        {.entry = "40000abc", .value = 0, .error = k6},
        // Only the first 18 significant digits are taken; each entry below has a 19th digit that would change the
        // result if it were used. 0.500000000000000055 lies below the midpoint 0.5 + 2^-54 between 0.5 and the
        // next double, so it is 0.5 and rounds to 0; 0.5000000000000000556 lies above it and would give 1.
        {.entry = "0.5000000000000000556", .value = 0, .error = kNone},
        // 1.49999999999999988 lies below 1.5 - 2^-53 and gives 1; 1.499999999999999889 would be 1.5 and give 2.
        {.entry = "1.499999999999999889", .value = 1, .error = kNone},
        // 2.50000000000000022 is 2.5 and gives 2; 2.500000000000000223 would be the next double and give 3.
        {.entry = "2.500000000000000223", .value = 2, .error = kNone},
        {.entry = "0000000000002.500000000000000223", .value = 2, .error = kNone},  // leading zeros do not count
        // Dropped digits still count for the size: 20 digits times 10^-16 is 1234.56..., not 12.34...
        {.entry = "12345678901234567890E-16", .value = 1235, .error = kNone},
        // One rounding into a double, then one into a whole number: 32767.4999999999999 is nearest to the double
        // 32767.5, whose even neighbour 32768 is out of range.
        {.entry = "32767.4999999999999", .value = 0, .error = k6},
        // Type marks.
        {.entry = "12%", .value = 12, .error = kNone, .next = 3},
        {.entry = "12!", .value = 12, .error = kNone, .next = 3},
        {.entry = "12#", .value = 12, .error = kNone, .next = 3},
        {.entry = "12&", .value = 12, .error = kNone, .next = 3},
        {.entry = "1.5!", .value = 2, .error = kNone},
        {.entry = "1E2#", .value = 100, .error = kNone},
        {.entry = "40000!", .value = 0, .error = k6},
        {.entry = "40000%", .value = 0, .error = k13},
        {.entry = "1.5%", .value = 0, .error = k13},
        {.entry = "12.0%", .value = 0, .error = k13},
        {.entry = "1E2&", .value = 0, .error = k13},
        {.entry = "1E400%", .value = 0, .error = k13},
        {.entry = "%", .value = 0, .error = k13},  // no digits: not plain
        {.entry = "!", .value = 0, .error = kNone, .next = 1},
        // "&" asks for a plain number, one that fits 32 bits; whether it then fits 16 bits is error 6.
        {.entry = "40000&", .value = 0, .error = k6},
        {.entry = "2147483647&", .value = 0, .error = k6},
        {.entry = "2147483648&", .value = 0, .error = k13},
        {.entry = "-2147483648&", .value = 0, .error = k6},
        {.entry = "-2147483649&", .value = 0, .error = k13},
        {.entry = "99999999999999999999&", .value = 0, .error = k13},
        // Based forms.
        {.entry = "&H1F", .value = 31, .error = kNone, .next = 4},
        {.entry = "&h1f", .value = 31, .error = kNone},
        {.entry = "  &H7FFF", .value = 32767, .error = kNone, .next = 8},
        {.entry = "&H8000", .value = -32768, .error = kNone},
        {.entry = "&HFFFF", .value = -1, .error = kNone},
        {.entry = "&HFFFF%", .value = -1, .error = kNone},
        {.entry = "&O177777", .value = -1, .error = kNone},
        {.entry = "&O17", .value = 15, .error = kNone},
        {.entry = "&o17", .value = 15, .error = kNone},
        {.entry = "&17", .value = 15, .error = kNone, .next = 3},
        {.entry = "&H-1F", .value = -31, .error = kNone},
        {.entry = "&-17", .value = -15, .error = kNone},
        {.entry = "&H-8000", .value = -32768, .error = kNone},
        {.entry = "&H-8001", .value = 0, .error = k6},
        {.entry = "&HFFFF8000", .value = -32768, .error = kNone},
        {.entry = "&HFFFF7FFF", .value = 0, .error = k6},
        {.entry = "&HFFFFFFFF", .value = -1, .error = kNone},
        {.entry = "&H-FFFFFFFF", .value = 1, .error = kNone},  // the pattern of minus v
        {.entry = "&H000000000001", .value = 1, .error = kNone},
        {.entry = "&O37777777777", .value = -1, .error = kNone},
        {.entry = "&H10000", .value = 0, .error = k6},
        {.entry = "&HFFFF&", .value = 0, .error = k6},
        {.entry = "&H7FFFFFFF&", .value = 0, .error = k6},
        {.entry = "&H80000000&", .value = 0, .error = k13},
        {.entry = "&H-80000000&", .value = 0, .error = k6},
        {.entry = "&H-80000001&", .value = 0, .error = k13},
        {.entry = "&H-1%", .value = -1, .error = kNone},
        {.entry = "&H-FFFF%", .value = 0, .error = k13},
        // Too many digits is error 6 at once, whatever follows.
        {.entry = "&H123456789", .value = 0, .error = k6},
        {.entry = "&H123456789%", .value = 0, .error = k6},
        {.entry = "&H123456789xyz", .value = 0, .error = k6},
        {.entry = "&O40000000000", .value = 0, .error = k6},
        // Prefixes without digits give 0; no blanks inside or before the mark.
        {.entry = "&", .value = 0, .error = kNone, .next = 1},
        {.entry = "&H", .value = 0, .error = kNone, .next = 2},
        {.entry = "&O", .value = 0, .error = kNone, .next = 2},
        {.entry = "&H-", .value = 0, .error = kNone, .next = 3},
        {.entry = "&H 1F", .value = 0, .error = kNone, .next = 2},
        {.entry = "&H1F %", .value = 31, .error = kNone, .next = 4},
        {.entry = "&8", .value = 0, .error = kNone, .next = 1},
        {.entry = "&O8", .value = 0, .error = kNone, .next = 2},
        {.entry = "&HG", .value = 0, .error = kNone, .next = 2},
        {.entry = "&&", .value = 0, .error = k13},
    };
}

TEST(ItemConversionTest, WholeNumbers) {
    for (const WholeNumberCase& c : WholeNumberCases()) {
        SCOPED_TRACE("entry \"" + c.entry + "\" at " + std::to_string(c.position));
        ErrorCode error = kNone;
        std::optional<Converted<std::int16_t>> converted;
        try {
            converted = ConvertWholeNumber(c.entry, c.position);
        } catch (const RunTimeError& raised) {
            error = raised.code;
        }
        EXPECT_EQ(error, c.error);
        if (c.error == kNone && converted) {
            EXPECT_EQ(converted->value, c.value);
            if (c.next) {
                EXPECT_EQ(converted->next, *c.next);
            }
        }
    }
}

struct TextCase {
    std::string entry;
    std::string text;
    std::size_t next;
    std::size_t position = 0;
};

TEST(ItemConversionTest, Texts) {
    const std::vector<TextCase> cases = {
        {.entry = "", .text = "", .next = 0},
        {.entry = "    ", .text = "", .next = 4},
        {.entry = "r", .text = "r", .next = 1},
        {.entry = " r ", .text = "r", .next = 2},
        {.entry = " R ", .text = "R", .next = 2},
        {.entry = "\" r \"", .text = " r ", .next = 5},
        {.entry = "  \" r \"  ", .text = " r ", .next = 7},
        {.entry = "r,x", .text = "r", .next = 1},
        {.entry = "r  , x", .text = "r", .next = 1},
        {.entry = "\"r\"x", .text = "r", .next = 3},
        {.entry = "\"a, b\"", .text = "a, b", .next = 6},
        {.entry = "\"unclosed, still text ", .text = "unclosed, still text ", .next = 22},
        {.entry = "\"\"", .text = "", .next = 2},
        {.entry = "  , x", .text = "", .next = 2},
        {.entry = "Run Again  ", .text = "Run Again", .next = 9},
        {.entry = "say \"hi\" now", .text = "say \"hi\" now", .next = 12},
        {.entry = "a\tb\t", .text = "a\tb\t", .next = 4},  // only character 32 is a blank
        {.entry = "x, Yes ", .text = "Yes", .next = 6, .position = 2},
        {.entry = "x,\"q\"", .text = "q", .next = 5, .position = 2},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("entry \"" + c.entry + "\" at " + std::to_string(c.position));
        const Converted<std::string> converted = ConvertText(c.entry, c.position);
        EXPECT_EQ(converted.value, c.text);
        EXPECT_EQ(converted.next, c.next);
    }
}

}  // namespace
}  // namespace chill
