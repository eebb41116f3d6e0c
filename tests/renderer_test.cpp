// Tests of the terminal protocol's renderer: scripted screens shown on a fake terminal, and the bytes it chooses to
// send.
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/fake_terminal.h"
#include "tests/test_support.h"

namespace chill::terminal {
namespace {

using chill::testing::Escaped;
using chill::testing::FakeTerminal;

// Gives the DECSCUSR parameter that the fake terminal should report for a shape: 3 is a blinking
// underline, 1 a blinking block. Hidden would also fall through to 1, so callers have to deal with
// Hidden before they ask.
int CursorStyleOf(CursorShape shape) { return shape == CursorShape::Underline ? 3 : 1; }

// A renderer wired to a fake terminal of a given size (0 by 0: a size the host could not learn, really 80 by 25).
struct Rig {
    // A size of 0 goes to the renderer unchanged, while the fake terminal gets 25 by 80 in its
    // place. SetSize has to come before Begin, because the margins that Begin sends depend on the
    // number of rows. Feeding the bytes at once puts the terminal in the modes that the first
    // Present relies on.
    Rig(int rows, int columns) : terminal(rows > 0 ? rows : 25, columns > 0 ? columns : 80) {
        renderer.SetSize(rows, columns);
        std::string out;
        renderer.Begin(out);
        terminal.Feed(out);
    }
    // Shows the model as it stands and returns only the bytes of this call. They are fed to the
    // terminal even when the caller drops the result, so the terminal and the renderer's idea of
    // it stay in step from one call to the next.
    std::string Present(CursorShape shape = CursorShape::Hidden) {
        std::string out;
        renderer.Present(screen, shape, out);
        terminal.Feed(out);
        return out;
    }
    // Ends the session with the cursor asked for at a row and column of the model. The bytes are
    // fed like those of Present, so a test can then read the state the shell would find.
    std::string End(int row, int column) {
        std::string out;
        renderer.End(screen, row, column, out);
        terminal.Feed(out);
        return out;
    }

    // The model: tests draw here, and nothing reaches the terminal until Present or End is called.
    TextScreen screen;
    Renderer renderer;
    FakeTerminal terminal;
};

// Whether the terminal shows the model's cells through the renderer's view: the glyph, and the colours (only the
// background for a blank); and, on a terminal larger than the model, nothing but blanks in the default colours
// outside it.
::testing::AssertionResult CellsMatch(const FakeTerminal& terminal, const TextScreen& screen, const Renderer& renderer,
                                      int throughRow = TextScreen::height) {
    // Only cells that exist on both sides can be compared. On a 10 by 40 terminal that is 10 rows
    // of 40 cells, and a smaller throughRow cuts the rows further, down to none for 0.
    const int rows = std::min({TextScreen::height, terminal.rows(), throughRow});
    const int columns = std::min(TextScreen::width, terminal.columns());
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            // Terminal places count from 1 and the view's corner is a model place that also counts
            // from 1, hence the -1. With viewTop 16, terminal row 1 shows model row 16 and
            // terminal row 10 shows row 25.
            const Cell& model = screen.cell(row + renderer.viewTop() - 1, column + renderer.viewLeft() - 1);
            const chill::testing::FakeCell& shown = terminal.at(row, column);
            const char32_t glyph = Cp437ToUnicode(model.glyph);
            // The attribute packs the foreground in bits 0 to 3, the background in bits 4 to 6 and
            // blinking in bit 7. 0xBE, for example, is foreground 14 on background 3, blinking.
            const int foreground = model.attribute & 15;
            const int background = (model.attribute >> 4) & 7;
            const bool blink = (model.attribute & 0x80) != 0;
            // The test for a blank is made on the mapped character, not on the byte, so every byte
            // that maps to a space counts as one. Foreground and blinking can't be seen on a
            // blank, which leaves the renderer free not to send them.
            const bool same = glyph == U' ' ? shown.codePoint == U' ' && shown.background == background
                                            : shown.codePoint == glyph && shown.foreground == foreground &&
                                                  shown.background == background && shown.blink == blink;
            if (!same) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << " shows U+" << std::hex
                       << static_cast<unsigned>(shown.codePoint) << std::dec << " fg " << shown.foreground << " bg "
                       << shown.background << " blink " << shown.blink << "; the model has byte "
                       << static_cast<int>(model.glyph) << " attribute 0x" << std::hex
                       << static_cast<int>(model.attribute);
            }
        }
    }
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) {
            // Skips the area of the model by its full height, not by throughRow, so rows left out
            // of the comparison above are not mistaken for cells outside the model. On 30 by 132
            // this leaves rows 26 to 30 and columns 81 to 132 to check; on 25 by 80 or smaller it
            // leaves nothing.
            if (row <= std::min(TextScreen::height, terminal.rows()) && column <= columns) continue;
            const chill::testing::FakeCell& shown = terminal.at(row, column);
            if (shown.codePoint != U' ' || shown.background != FakeTerminal::kDefaultColour) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << " outside the model shows U+" << std::hex
                       << static_cast<unsigned>(shown.codePoint) << std::dec << " bg " << shown.background;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether the terminal's cursor is as the model and the shape say: hidden, or shown in that shape at the model's
// cursor (the pending-wrap column on column 80) as the renderer's view places it; the view always holds it.
::testing::AssertionResult CursorMatches(const FakeTerminal& terminal, const TextScreen& screen, CursorShape shape,
                                         const Renderer& renderer) {
    // The reverse of the mapping in CellsMatch: from a model place to a terminal place. A model
    // column of 81, the pending wrap, counts as 80 before the view's offset is taken off.
    const int row = screen.cursorRow() - renderer.viewTop() + 1;
    const int column = std::min(screen.cursorColumn(), static_cast<int>(TextScreen::width)) - renderer.viewLeft() + 1;
    // This comes before the look at the shape, so the view has to hold the model's cursor even
    // while the cursor is hidden.
    if (row < 1 || row > terminal.rows() || column < 1 || column > terminal.columns()) {
        return ::testing::AssertionFailure() << "the model's cursor is outside the view";
    }
    // The place of a hidden cursor is not compared: it may rest wherever the last glyph was
    // written.
    if (shape == CursorShape::Hidden) {
        if (terminal.cursorVisible()) return ::testing::AssertionFailure() << "the cursor is shown";
        return ::testing::AssertionSuccess();
    }
    if (!terminal.cursorVisible()) return ::testing::AssertionFailure() << "the cursor is hidden";
    if (terminal.cursorRow() != row || terminal.cursorColumn() != column) {
        return ::testing::AssertionFailure() << "the cursor is at " << terminal.cursorRow() << ","
                                             << terminal.cursorColumn() << ", not " << row << "," << column;
    }
    if (terminal.cursorStyle() != CursorStyleOf(shape)) {
        return ::testing::AssertionFailure() << "the cursor style is " << terminal.cursorStyle();
    }
    return ::testing::AssertionSuccess();
}

// Writes numbered lines in the bright colours 9 to 15 in turn; the numbers start from 0 again on
// every call. After a clear, 23 lines fill rows 1 to 23 and leave the cursor on row 24 without a
// scroll. From there every further line is written on row 24 and scrolls the window once.
void Lines(TextScreen& screen, int count) {
    for (int i = 0; i < count; ++i) {
        screen.SetColour(9 + i % 7);
        screen.WriteText("Line number " + std::to_string(i) + " of the text");
        screen.NewLine();
    }
}

using Action = std::function<void(TextScreen&)>;

// One drawing action followed by one Present in the given shape. Whatever the action does is seen
// by the renderer as a single frame, so several scrolls or clears in one step test how they
// combine.
struct Step {
    const char* what;
    Action act;
    CursorShape shape = CursorShape::Hidden;
};

// The steps run in order on one Rig, so a step starts from the screen, colours and cursor that the
// steps before it left.
struct Script {
    const char* name;
    std::vector<Step> steps;
};

std::vector<Script> Scripts() {
    return {
        {"the first frame over an unknown display",
         {{"nothing drawn yet", [](TextScreen&) {}},
          {"a word", [](TextScreen& s) { s.WriteText("Hello"); }, CursorShape::Underline}}},
        {"a banner, a prompt and an answer",
         {{"banner and prompt",
           [](TextScreen& s) {
               s.ClearScreen();
               s.SelectScreenMode(0);
               s.SetColour(14);
               s.MoveCursor(3, 25);
               s.WriteText("Polar Instruments Company");
               s.SetColour(11);
               s.MoveCursor(4, 26);
               s.WriteText("77 Glacier Road, Nome AK");
               s.SetColour(14);
               s.MoveCursor(6, 30);
               s.WriteText("Wind-Chill Calculator");
               s.NewLine();
               s.NewLine();
               s.NewLine();
               s.SetColour(15);
               s.WriteText("What is the wind velocity (mph)? ");
           },
           CursorShape::Underline},
          {"typed 15",
           [](TextScreen& s) {
               s.WriteText("15");
               s.NewLine();
           }},
          {"the result",
           [](TextScreen& s) {
               s.SetColour(10);
               s.WriteText("The wind-chill temperature is -4");
               s.NewLine();
               s.SetColour(15);
               s.WriteText("Run again (R)? ");
           },
           CursorShape::HalfBlock}}},
        {"every glyph in every colour",
         {{"all bytes in 32 foregrounds and 16 backgrounds",
           [](TextScreen& s) {
               s.ClearScreen();
               // 24 * 80 glyphs fill rows 1 to 24 exactly. The foreground argument runs through 0
               // to 31, where 16 and up add blinking, and the background moves on after each 32
               // glyphs, so all 512 pairs come up within the first 512 cells.
               for (int k = 0; k < 24 * 80; ++k) {
                   s.SetColour(k % 32, (k / 32) % 16);
                   s.ShowGlyph(static_cast<std::uint8_t>(k % 256));
               }
           }},
          {"again, shifted",
           [](TextScreen& s) {
               s.MoveCursor(1, 1);
               for (int k = 0; k < 24 * 80; ++k) {
                   // The foreground argument differs from the one of the pass before in every
                   // cell, so no cell can be skipped as unchanged. Since 3 and 256 share no
                   // factor, k * 3 still goes through all 256 bytes.
                   s.SetColour((k + 7) % 32, (k / 5) % 8);
                   s.ShowGlyph(static_cast<std::uint8_t>((k * 3) % 256));
               }
           }},
          {"cleared",
           [](TextScreen& s) {
               s.SetColour(7, 0);
               s.ClearScreen();
           }}}},
        {"scrolling text",
         {{"23 lines",
           [](TextScreen& s) {
               s.ClearScreen();
               // Stops one line short of the first scroll, so that the next step's single line
               // causes exactly one.
               Lines(s, 23);
           }},
          {"one scroll", [](TextScreen& s) { Lines(s, 1); }},
          {"five scrolls", [](TextScreen& s) { Lines(s, 5); }},
          {"forty scrolls", [](TextScreen& s) { Lines(s, 40); }},
          {"a line longer than the row", [](TextScreen& s) { s.WriteText(std::string(130, 'w')); },
           CursorShape::Underline}}},
        {"scrolls and clears in another background",
         {{"a full window",
           [](TextScreen& s) {
               s.ClearScreen();
               // The 24th line is written on row 24 and its line end already scrolls once, so this
               // first frame holds a clear, text and a scroll together.
               Lines(s, 24);
           }},
          {"a scroll in blue",
           [](TextScreen& s) {
               // The scroll happens while background 1 is set. The colour that the incoming row
               // gets in the model must be the one the terminal shows there, also to the right of
               // the text.
               s.SetColour(15, 1);
               s.MoveCursor(24, 1);
               s.NewLine();
               s.WriteText("on blue");
           }},
          {"a clear in red",
           [](TextScreen& s) {
               s.SetColour(14, 4);
               s.ClearScreen();
               s.WriteText("on red");
               // The clear, the text on row 1 and this scroll fall into one Present. The scroll
               // takes "on red" off the window again, so the frame must not show a row as it was
               // before the scroll.
               s.MoveCursor(24, 1);
               s.NewLine();
           }}}},
        {"key labels and whole-display scrolls",
         {{"labels on",
           [](TextScreen& s) {
               s.ClearScreen();
               s.SetKeyLabels(true);
           }},
          {"labels off, plain output on the last row",
           [](TextScreen& s) {
               s.SetKeyLabels(false);
               // A line feed of PlainChar on row 25 scrolls all 25 rows, unlike NewLine on row 24,
               // which scrolls only rows 1 to 24.
               s.MoveCursor(25, 1);
               for (char c : std::string("*Break*")) s.PlainChar(static_cast<std::uint8_t>(c));
               s.PlainChar(13);
               s.PlainChar(10);
           }},
          {"two more",
           [](TextScreen& s) {
               s.PlainChar('a');
               s.PlainChar(10);
               s.PlainChar('b');
               s.PlainChar(10);
           }}}},
        {"pending wrap and cursor shapes",
         {{"a full row",
           [](TextScreen& s) {
               // 80 characters from column 1 leave the model's cursor pending at the wrap, while
               // the terminal has to show it on column 80 of the same row.
               s.MoveCursor(5, 1);
               s.WriteText(std::string(80, 'x'));
           },
           CursorShape::Underline},
          {"another shape", [](TextScreen&) {}, CursorShape::HalfBlock},
          {"the last cell", [](TextScreen& s) { s.MoveCursor(25, 80); }, CursorShape::Underline},
          {"hidden again", [](TextScreen&) {}},
          {"shown with a bell", [](TextScreen& s) { s.WriteChar(7); }, CursorShape::Underline}}},
        {"blank glyphs",
         {{"text, then blanks of every kind over it",
           [](TextScreen& s) {
               // The bytes 0, 255 and 32 replace a, b and c in different colours, and "def" stays.
               // The old letters must go even though the new glyphs have nothing to draw but their
               // background.
               s.ClearScreen();
               s.WriteText("abcdef");
               s.MoveCursor(1, 1);
               s.SetColour(12);
               s.ShowGlyph(0);
               s.SetColour(20);
               s.ShowGlyph(255);
               s.SetColour(7, 3);
               s.ShowGlyph(' ');
           }},
          {"blanks in new foregrounds over blanks",
           [](TextScreen& s) {
               // The same three cells stay blank and get new foregrounds, a change that can't be
               // seen. The renderer may send nothing for it, but must still count the frame as
               // shown.
               s.MoveCursor(1, 1);
               s.SetColour(15, 0);
               s.ShowGlyph(' ');
               s.ShowGlyph(0);
               s.SetColour(9, 3);
               s.ShowGlyph(255);
           }}}},
        {"a start on the last row",
         {{"the first operation scrolls",
           [](TextScreen& s) {
               s.StartScreen(25, 1);
               s.WriteText("first");
           },
           CursorShape::Underline}}},
    };
}

// A size as the host reports it; 0 by 0 stands for one it could not learn.
struct Size {
    int rows;
    int columns;
};

// The model's own size, one smaller both ways, a single cell, one larger both ways, one row short,
// one column short, and unknown. On 24 rows the view has to move down to hold a cursor on row 25.
constexpr Size kSizes[] = {{25, 80}, {10, 40}, {1, 1}, {30, 132}, {24, 80}, {25, 79}, {0, 0}};

// Runs every script on every size with a fresh Rig and compares the terminal with the model after
// each step, not only at the end, so a wrong cell is reported at the step that caused it.
TEST(RendererTest, ScriptedScreensShowOnEverySize) {
    for (const Script& script : Scripts()) {
        for (const Size size : kSizes) {
            SCOPED_TRACE(std::string(script.name) + " on " + std::to_string(size.rows) + "x" +
                         std::to_string(size.columns));
            Rig rig(size.rows, size.columns);
            for (const Step& step : script.steps) {
                SCOPED_TRACE(step.what);
                step.act(rig.screen);
                rig.Present(step.shape);
                EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
                EXPECT_TRUE(CursorMatches(rig.terminal, rig.screen, step.shape, rig.renderer));
                EXPECT_EQ(rig.terminal.wraps(), 0) << "autowrap is off before the last column is written";
                EXPECT_EQ(rig.terminal.writesOutsideModel(), 0);
                // Present must remember what it has sent. Any byte here means that its record of
                // the cells, cursor, shape or bells does not agree with what it just wrote.
                EXPECT_EQ(rig.Present(step.shape), "") << "a second Present with no change";
            }
        }
    }
}

// The exact bytes of one Present after a prepared screen, on an 80 by 25 terminal.
struct BytesCase {
    const char* name;
    // Drawn and presented first in prepareShape. Its bytes are not compared, but the cursor place
    // and colours it leaves on the terminal decide what the act has to send.
    Action prepare;
    CursorShape prepareShape;
    Action act;
    CursorShape actShape;
    // Compared in full, so it pins the choice between several byte strings that would show the
    // same screen. A change in how the renderer picks its moves needs new strings here even when
    // the cells stay right.
    std::string expected;
    bool invalidateBefore = false;  // the terminal was scrambled and the renderer told so before the act
};

void Clear(TextScreen& s) { s.ClearScreen(); }
// The usual start of a case: "Hello" in colour 14 on row 1, the terminal's cursor left on column 6
// and foreground 14 already sent.
void Hello(TextScreen& s) {
    s.ClearScreen();
    s.SetColour(14);
    s.WriteText("Hello");
}
// For cases in which only the cursor's shape or visibility changes between the two Presents.
void Nothing(TextScreen&) {}

TEST(RendererTest, SendsOnlyWhatChanged) {
    constexpr CursorShape kHidden = CursorShape::Hidden;
    constexpr CursorShape kUnderline = CursorShape::Underline;
    const std::vector<BytesCase> cases = {
        {"text at the cursor sends only its glyphs", Hello, kHidden, [](TextScreen& s) { s.WriteText(", world"); },
         kHidden, ", world"},
        {"the same colour elsewhere sends no SGR",
         [](TextScreen& s) {
             Hello(s);
             s.MoveCursor(3, 25);
             s.WriteText("ab");
         },
         kHidden,
         [](TextScreen& s) {
             // The terminal's cursor is on row 3, column 27 after "ab", so both row and column
             // change and an absolute move is sent. The colour still holds, so no SGR follows.
             s.MoveCursor(4, 26);
             s.WriteText("cd");
         },
         kHidden, "\x1b[4;26Hcd"},
        {"a new foreground sends only itself", Hello, kHidden,
         [](TextScreen& s) {
             // The model's colours have blue in bit 0 and red in bit 2, ANSI has them the other
             // way round. 11 is bright (8) plus 3, green and blue; in ANSI order that is 6, and
             // the bright foregrounds start at 90, which gives 96.
             s.SetColour(11);
             s.WriteText("!");
         },
         kHidden, "\x1b[96m!"},
        {"a dark foreground in ANSI order", Hello, kHidden,
         [](TextScreen& s) {
             // Blue is 1 in the model and 4 in ANSI, hence 34.
             s.SetColour(1);
             s.WriteText("!");
         },
         kHidden, "\x1b[34m!"},
        {"a bright foreground in ANSI order", Hello, kHidden,
         [](TextScreen& s) {
             // 12 is 8 plus 4, bright red; red is 1 in ANSI, hence 91.
             s.SetColour(12);
             s.WriteText("!");
         },
         kHidden, "\x1b[91m!"},
        {"a new background sends only itself", Hello, kHidden,
         [](TextScreen& s) {
             // The empty first argument leaves the foreground at 14, so only the background is
             // sent: red, 4 in the model and 1 in ANSI, gives 41.
             s.SetColour({}, 4);
             s.WriteText("!");
         },
         kHidden, "\x1b[41m!"},
        {"blinking on", Hello, kHidden,
         [](TextScreen& s) {
             // 30 is 16 for blinking plus the foreground 14 that is already set, so SGR 5 alone is
             // enough.
             s.SetColour(30);
             s.WriteText("!");
         },
         kHidden, "\x1b[5m!"},
        {"blinking off",
         [](TextScreen& s) {
             Hello(s);
             s.SetColour(30);
             s.WriteText("!");
         },
         kHidden,
         [](TextScreen& s) {
             // Blinking goes off with SGR 25 and not with a full reset, which would cost sending
             // the foreground and background again.
             s.SetColour(14);
             s.WriteText("?");
         },
         kHidden, "\x1b[25m?"},
        {"unknown colours: a reset and the background before the clear", Hello, kHidden,
         [](TextScreen& s) {
             // After Invalidate the renderer knows neither the colours nor whether the cursor
             // shows, so it hides the cursor and resets before it erases. The background has to
             // come before the erase, which fills with it; foreground 14 is not sent because no
             // glyph needs it yet.
             s.SetColour(14);
             s.ClearScreen();
         },
         kHidden, "\x1b[?25l\x1b[0;40m\x1b[2J", true},
        {"the clear of blinking colours sets only the background", Hello, kHidden,
         [](TextScreen& s) {
             // Neither blinking nor foreground 14 is sent, since an erased cell shows only its
             // background, here 2, which is 42.
             s.SetColour(30, 2);
             s.ClearScreen();
         },
         kHidden, "\x1b[?25l\x1b[0;42m\x1b[2J", true},
        {"back to column 1 is CR",
         [](TextScreen& s) {
             Hello(s);
             s.WriteText(" there, you");
         },
         kHidden,
         [](TextScreen& s) {
             // The row stays the same and the target is column 1, so the single byte CR beats any
             // escape sequence.
             s.MoveCursor(1, 1);
             s.WriteText("J");
         },
         kHidden, "\rJ"},
        {"a short gap is re-sent", Hello, kHidden,
         [](TextScreen& s) {
             // The cursor is on column 6 and Z goes to column 8. Writing the two blanks between
             // takes 2 bytes, a jump of two columns takes 4.
             s.MoveCursor(1, 8);
             s.WriteText("Z");
         },
         kHidden, "  Z"},
        {"a gap in other colours is jumped", Hello, kHidden,
         [](TextScreen& s) {
             s.MoveCursor(1, 1);
             s.SetColour(11);
             s.WriteText("J");
             // After J the cursor is on column 2, and columns 2 and 3 hold "el" in colour 14.
             // Sending them again now would turn them to colour 11, so the gap is jumped with CUF
             // 2.
             s.MoveCursor(1, 4);
             s.WriteText("p");
         },
         kHidden, "\r\x1b[96mJ\x1b[2Cp"},
        {"a long gap is CUF", Hello, kHidden,
         [](TextScreen& s) {
             // From column 6 to column 40 is 34 columns: 5 bytes as CUF against 34 blanks.
             s.MoveCursor(1, 40);
             s.WriteText("Z");
         },
         kHidden, "\x1b[34CZ"},
        {"a short way back is CUB", Hello, kHidden,
         [](TextScreen& s) {
             // From column 6 back to column 4. CUB 2 takes 4 bytes, and so would CR with "Hel"
             // sent again; the expected bytes settle this tie for CUB.
             s.MoveCursor(1, 4);
             s.WriteText("p");
         },
         kHidden, "\x1b[2Dp"},
        {"a CR and a re-sent cell",
         [](TextScreen& s) {
             Hello(s);
             s.WriteText(" and goodbye, all");
         },
         kHidden,
         [](TextScreen& s) {
             // The text ends on column 22 and the cursor stands on 23. Going back 21 columns as
             // CUB takes 5 bytes, while CR and the H sent again take 2.
             s.MoveCursor(1, 2);
             s.WriteText("a");
         },
         kHidden, "\rHa"},
        {"nothing changed, cursor hidden", Hello, kHidden, Nothing, kHidden, ""},
        {"nothing changed, cursor shown", Hello, kUnderline, Nothing, kUnderline, ""},
        {"the same cursor place again", Hello, kUnderline, [](TextScreen& s) { s.MoveCursor(1, 6); }, kUnderline, ""},
        {"text under a cursor that stays shown sends no hide and show", Hello, kUnderline,
         [](TextScreen& s) { s.WriteText("!"); }, kUnderline, "!"},
        {"text under a cursor that is hidden afterwards hides it first", Hello, kUnderline,
         [](TextScreen& s) { s.WriteText("!"); }, kHidden, "\x1b[?25l!"},
        {"a cursor move alone is only the move", Hello, kUnderline, [](TextScreen& s) { s.MoveCursor(10, 1); },
         kUnderline, "\x1b[10H"},
        {"a new shape", Hello, kUnderline, Nothing, CursorShape::HalfBlock, "\x1b[1 q"},
        {"hiding the cursor", Hello, kUnderline, Nothing, kHidden, "\x1b[?25l"},
        {"showing the cursor the first time", Hello, kHidden, Nothing, kUnderline, "\x1b[3 q\x1b[?25h"},
        {"the pending-wrap cursor shows on column 80",
         [](TextScreen& s) {
             Clear(s);
             // The clear sent only a background, so the first glyph also brings foreground 7 as
             // SGR 37. Autowrap goes off just before the glyph on column 80, so the terminal's
             // cursor stays there; shape and visibility come after the text.
             s.MoveCursor(2, 79);
         },
         kHidden, [](TextScreen& s) { s.WriteText("ab"); }, kUnderline,
         "\x1b[2;79H\x1b[37ma\x1b[?7lb\x1b[3 q\x1b[?25h"},
        {"a window scroll is one IND",
         [](TextScreen& s) {
             Clear(s);
             s.MoveCursor(24, 1);
             // Leaves the terminal's cursor on row 24, the bottom margin, where IND scrolls. The
             // line end after it therefore needs no move first.
             s.WriteText("bottom");
         },
         kHidden, [](TextScreen& s) { s.NewLine(); }, kHidden,
         "\x1b"
         "D"},
        {"two scrolls, then the new lines",
         [](TextScreen& s) {
             Clear(s);
             s.MoveCursor(24, 1);
         },
         kHidden,
         [](TextScreen& s) {
             // Both scrolls are sent before any text, and the text then goes straight to its final
             // place: "a" was written on row 24 and rises twice to row 22, "b" rises once to row
             // 23. Neither is ever sent to row 24.
             s.WriteText("a");
             s.NewLine();
             s.WriteText("b");
             s.NewLine();
         },
         kHidden,
         "\x1b[24H\x1b"
         "D\x1b"
         "D\x1b[22H\x1b[37ma\x1b[23Hb"},
        {"a whole-display scroll uses the margins of all 25 rows",
         [](TextScreen& s) {
             Clear(s);
             s.MoveCursor(25, 1);
             // Row 25 lies outside the usual margins 1 to 24, so they are widened for the scroll
             // and set back after it. Setting margins sends the cursor home, which is why the move
             // to row 25 comes after the first margin change.
             s.PlainChar('z');
         },
         kHidden, [](TextScreen& s) { s.PlainChar(10); }, kHidden,
         "\x1b[1;25r\x1b[25H\x1b"
         "D\x1b[1;24r"},
    };
    for (const BytesCase& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig(25, 80);
        test.prepare(rig.screen);
        rig.Present(test.prepareShape);
        // The fake terminal's contents are spoilt before the renderer is told, so a renderer that
        // still trusted its record would fail the cell comparison below.
        if (test.invalidateBefore) {
            rig.terminal.Scramble();
            rig.renderer.Invalidate();
        }
        test.act(rig.screen);
        const std::string sent = rig.Present(test.actShape);
        EXPECT_EQ(Escaped(sent), Escaped(test.expected));
        // Checks the expected string itself as well: bytes that equal the table but draw the wrong
        // screen still fail.
        EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
        EXPECT_TRUE(CursorMatches(rig.terminal, rig.screen, test.actShape, rig.renderer));
    }
}

// Seven rows, 2 to 20 in steps of 3, are written in colour 14, each in its own Present. Only the
// first needs an SGR; neither the cursor moves and shape in between nor setting the same colour
// again may cause another.
TEST(RendererTest, RepeatedWritesInOneColourSendOneSgr) {
    Rig rig(25, 80);
    rig.screen.ClearScreen();
    rig.screen.SetColour(14);
    rig.Present();
    // Taken after the clear has been shown, so that the clear's own SGR does not count.
    const int before = rig.terminal.count("SGR");
    for (int row = 2; row <= 20; row += 3) {
        rig.screen.MoveCursor(row, 10);
        rig.screen.WriteText("the same yellow");
        rig.screen.SetColour(14);
        rig.Present(CursorShape::Underline);
    }
    EXPECT_EQ(rig.terminal.count("SGR") - before, 1);
    EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
}

TEST(RendererTest, ScrollsAreReplayedNotRedrawn) {
    Rig rig(25, 80);
    rig.screen.ClearScreen();
    Lines(rig.screen, 23);
    rig.Present();
    const int glyphsBefore = rig.terminal.count("text");
    // The cursor is already on row 24, so these three lines scroll three times.
    Lines(rig.screen, 3);
    const std::string sent = rig.Present();
    // Three scrolls end with the new lines on rows 21 to 23: only their glyphs are sent, no other row's.
    int newGlyphs = 0;
    // Counts up to the last character that is not a blank, inner blanks included; an empty row
    // gives npos + 1, which is 0. "Line number 0 of the text" has 25 characters, so the three rows
    // make 75.
    for (int row = 21; row <= 23; ++row) {
        newGlyphs += static_cast<int>(rig.screen.rowText(row).find_last_not_of(' ') + 1);
    }
    // These two counts run from the start of the Rig: neither Begin nor the first Present may have
    // scrolled.
    EXPECT_EQ(rig.terminal.count("IND"), 3) << Escaped(sent);
    EXPECT_EQ(rig.terminal.count("ED"), 1) << "only the first clear";
    EXPECT_EQ(rig.terminal.count("text") - glyphsBefore, newGlyphs) << Escaped(sent);
    EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
}

struct BellCase {
    // How often byte 7 is written to the model between two Presents; expected is how many bells
    // that one Present sounds.
    int rings;
    int expected;
};

// Bells beyond three in a frame are dropped, not kept for later: after 7 rings the first Present
// sounds 3 and the next one sends nothing.
TEST(RendererTest, BellsAreSoundedUpToThree) {
    const BellCase cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const BellCase& test : cases) {
        SCOPED_TRACE(test.rings);
        Rig rig(25, 80);
        rig.Present();
        for (int i = 0; i < test.rings; ++i) rig.screen.WriteChar(7);
        const std::string sent = rig.Present();
        EXPECT_EQ(rig.terminal.bells(), test.expected);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), test.expected);
        EXPECT_EQ(rig.Present(), "") << "the bells are sounded once";
    }
}

// The size given to SetSize and the whole output of the Begin that follows it.
struct BeginCase {
    Size size;
    std::string expected;
};

// Meta-sends-escape saved, then the private modes in one sequence: meta-sends-escape, bracketed paste, the cursor
// shown.
TEST(RendererTest, BeginTakesOverTheTerminal) {
    const std::string kModes = "\x1b[?1036s\x1b[?1036;2004;25h";
    const BeginCase cases[] = {
        {{25, 80}, kModes + "\x1b[1;24r"}, {{30, 132}, kModes + "\x1b[1;24r"},
        {{0, 0}, kModes + "\x1b[1;24r"},   {{10, 40}, kModes},
        {{25, 79}, kModes + "\x1b[1;24r"}, {{1, 1}, kModes},
    };
    for (const BeginCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.size.rows) + "x" + std::to_string(test.size.columns));
        Renderer renderer;
        renderer.SetSize(test.size.rows, test.size.columns);
        std::string out;
        renderer.Begin(out);
        EXPECT_EQ(Escaped(out), Escaped(test.expected));
    }
}

struct ResizeCase {
    const char* name;
    std::vector<Size> sizes;  // the terminal's size at start and after each resize
};

// After a resize the terminal's contents count as lost, and the model alone must be enough to
// paint the new view.
TEST(RendererTest, InvalidateAndResizeRepaintFromTheModel) {
    const ResizeCase cases[] = {
        {"smaller and back", {{25, 80}, {10, 40}, {25, 80}}},
        {"to one cell and larger", {{25, 80}, {1, 1}, {30, 132}}},
        {"an unknown size, then a known one", {{0, 0}, {25, 80}}},
        {"contents lost at the same size", {{25, 80}, {25, 80}}},
    };
    for (const ResizeCase& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig(test.sizes.front().rows, test.sizes.front().columns);
        rig.screen.ClearScreen();
        // 23 lines fill the window and the other 7 scroll, so the model holds text down to row 23
        // before the sizes change.
        Lines(rig.screen, 30);
        rig.screen.SetColour(12, 2);
        rig.screen.WriteText("Redo from start");
        rig.Present(CursorShape::Underline);
        for (std::size_t i = 1; i < test.sizes.size(); ++i) {
            const Size size = test.sizes[i];
            SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
            // The terminal changes first and the renderer hears of it afterwards, as with a real
            // window. Scramble makes sure that cells which happen to survive the resize can't hide
            // a missing repaint.
            rig.terminal.Resize(size.rows > 0 ? size.rows : 25, size.columns > 0 ? size.columns : 80);
            rig.terminal.Scramble();
            rig.renderer.SetSize(size.rows, size.columns);
            rig.renderer.Invalidate();
            rig.Present(CursorShape::Underline);
            EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
            EXPECT_TRUE(CursorMatches(rig.terminal, rig.screen, CursorShape::Underline, rig.renderer));
            // Invalidate is not called this time, so setting a size that is already set must not
            // by itself force a repaint.
            rig.renderer.SetSize(size.rows, size.columns);
            EXPECT_EQ(rig.Present(CursorShape::Underline), "") << "the same size again changes nothing";
            // Scrolls after the resize use margins that the new size allows.
            Lines(rig.screen, 2);
            rig.Present(CursorShape::HalfBlock);
            EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer));
            EXPECT_TRUE(CursorMatches(rig.terminal, rig.screen, CursorShape::HalfBlock, rig.renderer));
            EXPECT_EQ(rig.terminal.writesOutsideModel(), 0);
        }
    }
}

// The place asked of End is in the model's rows and columns; the expected place is where the
// terminal's cursor must then be. Column 81 becomes 80, and on 10 by 40 the place 24,70 becomes
// 10,40.
struct EndCase {
    const char* name;
    Size size;
    CursorShape shapeShown;  // the shape of the Present before the end
    int row;
    int column;
    int expectedRow;
    int expectedColumn;
};

TEST(RendererTest, EndRestoresTheTerminalAndKeepsTheText) {
    const EndCase cases[] = {
        {"a shape was shown", {25, 80}, CursorShape::Underline, 12, 5, 12, 5},
        {"no shape was ever sent", {25, 80}, CursorShape::Hidden, 24, 1, 24, 1},
        {"the pending-wrap column", {25, 80}, CursorShape::HalfBlock, 25, 81, 25, 80},
        {"clamped to a small terminal", {10, 40}, CursorShape::Underline, 24, 70, 10, 40},
        {"a large terminal", {30, 132}, CursorShape::Hidden, 25, 81, 25, 80},
    };
    for (const EndCase& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig(test.size.rows, test.size.columns);
        rig.screen.ClearScreen();
        rig.screen.SetColour(10, 1);
        rig.screen.WriteText("shown before the end");
        rig.Present(test.shapeShown);
        // Drawn but not presented: End itself has to bring the terminal up to date before it gives
        // it back.
        rig.screen.NewLine();
        rig.screen.WriteText("written after the last Present");
        const std::string sent = rig.End(test.row, test.column);
        // The text stays; from the cursor on (only blanks in the model) the shell's lines in its own colours.
        EXPECT_TRUE(CellsMatch(rig.terminal, rig.screen, rig.renderer, test.expectedRow - 1));
        for (int row = test.expectedRow; row <= rig.terminal.rows(); ++row) {
            // On the cursor's own row the check starts at the cursor's column, on the rows below
            // it at column 1.
            for (int column = row == test.expectedRow ? test.expectedColumn : 1; column <= rig.terminal.columns();
                 ++column) {
                EXPECT_EQ(rig.terminal.at(row, column).background, FakeTerminal::kDefaultColour)
                    << row << "," << column;
            }
        }
        EXPECT_TRUE(rig.terminal.cursorVisible());
        EXPECT_TRUE(rig.terminal.autowrap());
        EXPECT_EQ(rig.terminal.marginTop(), 1);
        // The bottom margin is back at the terminal's real height, 30 on the large one, not at the
        // model's 25 rows.
        EXPECT_EQ(rig.terminal.marginBottom(), rig.terminal.rows());
        EXPECT_EQ(rig.terminal.foreground(), FakeTerminal::kDefaultColour);
        EXPECT_EQ(rig.terminal.background(), FakeTerminal::kDefaultColour);
        EXPECT_EQ(rig.terminal.cursorRow(), test.expectedRow);
        EXPECT_EQ(rig.terminal.cursorColumn(), test.expectedColumn);
        // A style is given back only if one was sent: -1 is the fake terminal untouched by any
        // style sequence, 2 is the steady block that End chooses otherwise.
        EXPECT_EQ(rig.terminal.cursorStyle(), test.shapeShown == CursorShape::Hidden ? -1 : 2) << Escaped(sent);
    }
}

// A resume without a give-back before it (a stop the program did not cause) sets the program's modes again on a
// terminal that a shell may have changed meanwhile, saves nothing a second time, and repaints everything; the end
// then gives back what the terminal had before the take-over, whatever the terminal's own settings were.
TEST(RendererTest, ResumeSetsTheModesAgainAndSavesNothingAgain) {
    // Both settings are tried because an end that simply switched the mode off, or left it on,
    // would pass with one of them.
    for (const bool ownMeta : {false, true}) {
        SCOPED_TRACE(ownMeta ? "metaSendsEscape on" : "metaSendsEscape off");
        TextScreen screen;
        Renderer renderer;
        FakeTerminal terminal(25, 80);
        terminal.SetMetaSendsEscape(ownMeta);
        // Recorded before Begin, as this is the state that the last comparison expects back.
        const chill::testing::TerminalModes found = terminal.Modes();
        renderer.SetSize(25, 80);
        std::string out;
        renderer.Begin(out);
        screen.WriteText("x");
        renderer.Present(screen, CursorShape::Underline, out);
        terminal.Feed(out);
        // The renderer adds to the string it is given. Without this, the next Feed would repeat
        // the bytes of Begin, and the saving of mode 1036 would be counted twice.
        out.clear();
        terminal.Scramble();  // the shell's turn, which leaves the modes as they were
        // Resume and not Begin: saving again now would store the program's own setting over the
        // one found at the start, and End would then restore the wrong one.
        renderer.Resume(out);
        renderer.Present(screen, CursorShape::Underline, out);
        terminal.Feed(out);
        EXPECT_TRUE(CellsMatch(terminal, screen, renderer));
        EXPECT_TRUE(terminal.metaSendsEscape());
        EXPECT_EQ(terminal.marginBottom(), 24);
        EXPECT_EQ(terminal.count("XTSAVE 1036"), 1);
        out.clear();
        renderer.End(screen, screen.cursorRow(), screen.cursorColumn(), out);
        terminal.Feed(out);
        EXPECT_EQ(terminal.Modes().Text(), found.Text());
    }
}

TEST(RendererTest, EmergencyGiveBackUndoesEveryModeOfTheTakeOver) {
    Rig rig(25, 80);
    EXPECT_EQ(Escaped(rig.renderer.EmergencyGiveBack()),
              Escaped("\x1b[m\x1b\x37\x1b[r\x1b[?7;25h\x1b[?1036r\x1b[2 q\x1b[?2004l\x1b\x38\r\n"));
    rig.screen.SetColour(30, 3);
    rig.screen.WriteText("x");
    rig.Present(CursorShape::Underline);
    const int row = rig.terminal.cursorRow();
    rig.terminal.Feed(rig.renderer.EmergencyGiveBack());
    // Below where the crash left the cursor, at the start of the line, for the shell's message.
    EXPECT_EQ(rig.terminal.cursorRow(), row + 1);
    EXPECT_EQ(rig.terminal.cursorColumn(), 1);
    EXPECT_TRUE(rig.terminal.cursorVisible());
    EXPECT_TRUE(rig.terminal.autowrap());
    EXPECT_EQ(rig.terminal.marginBottom(), 25);
    EXPECT_EQ(rig.terminal.cursorStyle(), 2);
    EXPECT_FALSE(rig.terminal.blink());
    EXPECT_EQ(rig.terminal.foreground(), FakeTerminal::kDefaultColour);
}

}  // namespace
}  // namespace chill::terminal
