// Tests of the take-over's questions and answers, and of the checks of a terminal description's strings.
#include "terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/capability_strings.h"
#include "tests/test_support.h"

namespace chill::terminal {
namespace {

using chill::testing::Escaped;

struct ScanCase {
    const char* name;
    std::string bytes;
    bool complete;
    std::optional<int> cursorStyle;
    std::optional<int> kind;
    std::string other;  // what is left for the key decoder, after Finish
};

TEST(TerminalAnswers, AnswersAreTakenAndEverythingElseIsKept) {
    const ScanCase cases[] = {
        {"xterm", "\x1bP1$r2 q\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, 2, 41, ""},
        {"kitty", "\x1bP1$r1 q\x1b\\\x1b[>1;4000;26c\x1b[?62;c", true, 1, 1, ""},
        {"VTE: the terminal's own default", "\x1bP1$r0 q\x1b\\\x1b[>65;7000;1c\x1b[?65;1;9c", true, 0, 65, ""},
        {"DEC's flag for a valid request", "\x1bP0$r4 q\x1b\\\x1b[?62c", true, 4, std::nullopt, ""},
        {"rxvt-unicode: DA2 and DA1 only", "\x1b[>85;95;0c\x1b[?1;2c", true, std::nullopt, 85, ""},
        {"st and tmux: DA1 only", "\x1b[?6c", true, std::nullopt, std::nullopt, ""},
        {"a request the terminal does not know", "\x1bP0$r\x1b\\\x1b[?62c", true, std::nullopt, std::nullopt, ""},
        {"an answer ended by BEL", "\x1bP1$r3 q\a\x1b[?62c", true, 3, std::nullopt, ""},
        {"a shape out of range", "\x1bP1$r9 q\x1b\\\x1b[?62c", true, std::nullopt, std::nullopt, ""},
        {"keys typed before, between and after", "ab\x1b[D\x1bP1$r2 q\x1b\\\r\x1b[?62cz", true, 2, std::nullopt,
         "ab\x1b[D\rz"},
        {"Esc and Alt keys", "\x1b\x1bx\x1bPx\x1b[?62c", true, std::nullopt, std::nullopt, "\x1b\x1bx\x1bPx"},
        {"no answer yet: an unfinished one is given to the keys", "\x1bP1$r2", false, std::nullopt, std::nullopt,
         "\x1bP1$r2"},
        {"nothing at all", "", false, std::nullopt, std::nullopt, ""},
        {"a DCS that is too long is no answer", "\x1bP" + std::string(80, '1') + "\x1b\\", false, std::nullopt,
         std::nullopt, "\x1bP" + std::string(80, '1') + "\x1b\\"},
        {"a control byte inside a DCS", "\x1bP1\r\x1b[?6c", true, std::nullopt, std::nullopt, "\x1bP1\r"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerScanner scanner;
        std::vector<std::uint8_t> other;
        for (char byte : c.bytes) scanner.Feed(static_cast<std::uint8_t>(byte), other);
        scanner.Finish(other);
        EXPECT_EQ(scanner.answers().complete, c.complete);
        EXPECT_EQ(scanner.answers().cursorStyle, c.cursorStyle);
        EXPECT_EQ(scanner.answers().terminalKind, c.kind);
        EXPECT_EQ(Escaped(std::string(other.begin(), other.end())), Escaped(c.other));
    }
}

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
        {"answered: exactly that back", {true, 4, 41}, true, "\x1b[1 q", "\x1b[3 q", "\x1b[4 q", false},
        {"answered without Ss (kitty, mlterm): shapes shown",
         {true, 1, 1},
         false,
         "\x1b[1 q",
         "\x1b[3 q",
         "\x1b[1 q",
         false},
        {"rxvt-unicode: its default back, a cursor colour",
         {true, std::nullopt, 85},
         false,
         "\x1b[1 q",
         "\x1b[3 q",
         "\x1b[2 q",
         true},
        {"not answered: the description's",
         {true, std::nullopt, std::nullopt},
         true,
         "<Ss 1>",
         "<Ss 3>",
         "<Se>",
         false},
        {"not answered and no Ss: no shapes", {false, std::nullopt, 84}, false, "", "", "", false},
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

TEST(TerminalAnswers, TheQuestionsEndWithTheOneEveryTerminalAnswers) {
    EXPECT_EQ(Escaped(TakeOverQuestions()), Escaped("\x1bP$q q\x1b\\\x1b[>c\x1b[c"));
}

struct CapabilityCase {
    const char* name;
    std::string capability;
    bool numbersOnly;
    std::optional<std::string> plain;
};

TEST(CapabilityStrings, ParametersOfOtherKindsAndPaddingAreNeverUsed) {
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
