// Tests of the take-over's questions and answers, and of the checks of a terminal description's strings.
#include "terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "terminal/capability_strings.h"
#include "terminal/key_decoder.h"
#include "tests/test_support.h"

namespace chill::terminal {
namespace {

using chill::testing::Escaped;
using namespace std::string_literals;

struct ReadCase {
    const char* name;
    std::string bytes;
    std::optional<int> cursorStyle;
    std::optional<int> kind;
    std::vector<KeyCode> keys;  // what is left as keys
};

// The answers as the key decoder meets them among the keys, in one read and split at every byte: what they tell
// reaches the sink, and nothing of them is a key.
TEST(TerminalAnswers, AnswersAreReadAmongTheKeysAndAreNoKeys) {
    const std::string xterm = "\x1bP1$r2 q\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    const ReadCase cases[] = {
        {"xterm", xterm, 2, 41, {}},
        {"xterm, 8-bit",
         "\x90"
         "1$r2 q\x9c\x9b>41;379;0c\x9b?64;1;2c",
         2,
         41,
         {}},
        {"kitty", "\x1bP1$r1 q\x1b\\\x1b[>1;4000;26c\x1b[?62;c", 1, 1, {}},
        {"VTE: the terminal's own default", "\x1bP1$r0 q\x1b\\\x1b[>65;7000;1c\x1b[?65;1;9c", 0, 65, {}},
        {"DEC's flag for a valid request", "\x1bP0$r4 q\x1b\\\x1b[?62c", 4, std::nullopt, {}},
        {"rxvt-unicode: DA2 and DA1 only", "\x1b[>85;95;0c\x1b[?1;2c", std::nullopt, 85, {}},
        {"a request the terminal does not know", "\x1bP0$r\x1b\\", std::nullopt, std::nullopt, {}},
        {"an answer ended by BEL", "\x1bP1$r3 q\a", 3, std::nullopt, {}},
        {"a nul inside",
         "\x1bP1$r3\0 q\x1b\\\x1b[>8\0"
         "5;1c"s,
         3,
         85,
         {}},
        {"a shape out of range", "\x1bP1$r9 q\x1b\\", std::nullopt, std::nullopt, {}},
        {"an answer too long to read",
         "\x1bP1$r" + std::string(100, '0') + "4 q\x1b\\",
         std::nullopt,
         std::nullopt,
         {}},
        {"keys typed before, between and after",
         "ab\x1b[D\x1bP1$r2 q\x1b\\\r\x1b[?62cz",
         2,
         std::nullopt,
         {'a', 'b', kKeyLeft, kKeyEnter, 'z'}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            TerminalAnswers told;
            KeyDecoder decoder({}, [&](const TerminalAnswers& answers) { told = answers; });
            std::vector<KeyCode> keys;
            for (std::size_t i = 0; i < split; ++i) decoder.Feed(static_cast<std::uint8_t>(c.bytes[i]), keys);
            // Between the reads the host waits the escape delay only where a key may be pending: after an ESC or
            // an ESC [ (an answer's ESC alone can only be taken for the Esc key). Anywhere else it waits for the
            // answer's end.
            const std::string_view before = std::string_view(c.bytes).substr(0, split);
            const bool atIntroducer = before.ends_with("\x1b") && split < c.bytes.size() && c.bytes[split] != '\\';
            const bool keyPrefix = atIntroducer || before.ends_with("\x1b[") || before.ends_with("\x9b");
            EXPECT_EQ(decoder.Pending() && !decoder.AwaitsEnd(), keyPrefix) << "split at " << split;
            for (std::size_t i = split; i < c.bytes.size(); ++i)
                decoder.Feed(static_cast<std::uint8_t>(c.bytes[i]), keys);
            EXPECT_FALSE(decoder.Pending()) << "split at " << split;
            EXPECT_EQ(told.cursorStyle, c.cursorStyle) << "split at " << split;
            EXPECT_EQ(told.terminalKind, c.kind) << "split at " << split;
            EXPECT_EQ(told, decoder.answers());
            EXPECT_EQ(keys, c.keys) << "split at " << split;
        }
    }
}

// The answers are written in the order complete, shape, kind: {true, 4, 41} is a finished exchange
// with shape 4 from a terminal of kind 41.
struct ApplyCase {
    const char* name;
    TerminalAnswers answers;
    bool describedShapes;  // the description has Ss and Se
    std::string block;
    std::string underline;
    std::string reset;
    bool cursorColour;
};

TEST(TerminalAnswers, TheAnswersDecideTheShapesAndTheirGiveBack) {
    const ApplyCase cases[] = {
        {"answered: exactly that back", {4, 41, 379}, true, "\x1b[1 q", "\x1b[3 q", "\x1b[4 q", false},
        {"answered without Ss: shapes shown", {1, 41, 379}, false, "\x1b[1 q", "\x1b[3 q", "\x1b[1 q", false},
        {"mlterm: a steady block for the underline it cannot show",
         {2, 24, 279},
         false,
         "\x1b[1 q",
         "\x1b[2 q",
         "\x1b[2 q",
         false},
        {"kitty: 1 while nothing is set, its configured shape back",
         {1, 1, 4026},
         false,
         "\x1b[1 q",
         "\x1b[3 q",
         "\x1b[0 q",
         false},
        {"kitty set to a blinking block by a program before: that back",
         {2, 1, 4026},
         false,
         "\x1b[1 q",
         "\x1b[3 q",
         "\x1b[2 q",
         false},
        {"rxvt-unicode: its default back, a cursor colour",
         {std::nullopt, 85, 95},
         false,
         "\x1b[1 q",
         "\x1b[3 q",
         "\x1b[2 q",
         true},
        {"not answered: the description's",
         {std::nullopt, std::nullopt, std::nullopt},
         true,
         "<Ss 1>",
         "<Ss 3>",
         "<Se>",
         false},
        {"not answered and no Ss: no shapes", {std::nullopt, 84, 0}, false, "", "", "", false},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Capabilities capabilities;
        if (c.describedShapes) {
            capabilities.blockCursor = "<Ss 1>";
            capabilities.underlineCursor = "<Ss 3>";
            capabilities.cursorShapeReset = "<Se>";
        } else {
            capabilities.blockCursor.clear();
            capabilities.underlineCursor.clear();
            capabilities.cursorShapeReset.clear();
        }
        ApplyAnswers(c.answers, capabilities);
        EXPECT_EQ(Escaped(capabilities.blockCursor), Escaped(c.block));
        EXPECT_EQ(Escaped(capabilities.underlineCursor), Escaped(c.underline));
        EXPECT_EQ(Escaped(capabilities.cursorShapeReset), Escaped(c.reset));
        EXPECT_EQ(capabilities.cursorColourVanishes, c.cursorColour);
    }
}

TEST(TerminalAnswers, GnuScreenIsNotAskedWhatItShowsAsText) {
    EXPECT_EQ(Escaped(TakeOverQuestions()), Escaped("\x1bP$q q\x1b\\\x1b[>c"));
    EXPECT_EQ(Escaped(TakeOverQuestions(false)), Escaped("\x1b[>c"));
    EXPECT_TRUE(IsGnuScreen("screen", nullptr));
    EXPECT_TRUE(IsGnuScreen("screen.xterm-256color", nullptr));
    EXPECT_TRUE(IsGnuScreen("xterm-256color", "1234.pts-0.host"));
    EXPECT_FALSE(IsGnuScreen("xterm-256color", ""));
    EXPECT_FALSE(IsGnuScreen("tmux-256color", nullptr));
    EXPECT_FALSE(IsGnuScreen(nullptr, nullptr));
}

// The two expectations are independent: numbersOnly is for a string that will be given numbers,
// plain for one sent without parameters, where nullopt means it cannot be used so. Hence xterm's
// Ss is true and nullopt at once.
struct CapabilityCase {
    const char* name;
    std::string capability;
    bool numbersOnly;
    std::optional<std::string> plain;
};

TEST(CapabilityStrings, ParametersOfOtherKindsAndPaddingAreNeverUsed) {
    // Only well-formed padding is cut: "$<2.5*>" goes, while "$<x>$<" stays as it is. A doubled
    // percent comes out as one, and a lone one at the end makes the string unusable.
    const CapabilityCase cases[] = {
        {"xterm's Ss", "\x1b[%p1%d q", true, std::nullopt},
        {"a string parameter", "\x1b[%p1%s q", false, std::nullopt},
        {"a string length", "%p1%l%d", false, std::nullopt},
        {"a formatted string", "%p1%:-10s", false, std::nullopt},
        {"a literal percent", "100%%", true, "100%"},
        {"xterm's Se", "\x1b[2 q", true, "\x1b[2 q"},
        {"padding", "\x1b[2 q$<100000>", true, "\x1b[2 q"},
        {"padding of every form", "a$<5>b$<2.5*>c$<3/>d$<1*/>", true, "abcd"},
        {"not padding", "$<x>$<", true, "$<x>$<"},
        {"parameters where none are passed", "\x1b[%p1%d q", true, std::nullopt},
        {"a lone percent at the end", "abc%", true, std::nullopt},
    };
    for (const CapabilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakesNumbersOnly(c.capability), c.numbersOnly);
        EXPECT_EQ(PlainCapability(c.capability), c.plain);
    }
    EXPECT_EQ(DropPadding("\x1b[5;10H$<5>"), "\x1b[5;10H");
}

TEST(CapabilityStrings, TerminalsThatCannotShowTheScreenAreKnownByName) {
    for (const char* term : {"dumb", "glasstty", "lpr", "printer", "tty33", "tty43", "vt52", "vt50h"}) {
        EXPECT_TRUE(CannotShowScreenByName(term)) << term;
        // Only the VT50s and the VT52 move their cursor, with sequences of their own.
        EXPECT_EQ(TakesNoAnsiSequencesByName(term), std::string_view(term).starts_with("vt5")) << term;
    }
    for (const char* term : {"xterm", "vt100", "vt220", "linux", "dumb-emacs-ansi", "st-256color", ""}) {
        EXPECT_FALSE(CannotShowScreenByName(term)) << term;
    }
    EXPECT_TRUE(IsAnsiCursorAddress("\x1b[5;10H"));
    EXPECT_TRUE(IsAnsiCursorAddress("\x1b[5;10f"));
    EXPECT_FALSE(IsAnsiCursorAddress("\x1bY$)"));    // vt52
    EXPECT_FALSE(IsAnsiCursorAddress("\x1b[4;9H"));  // not 1-based
}

}  // namespace
}  // namespace chill::terminal
