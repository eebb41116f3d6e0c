// Benchmark of the terminal protocol's renderer: the bytes it sends for a scripted screen.
// They are set against the printable bytes that the screen holds, the least that any renderer must send.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/calculator_loop.h"
#include "console/cp437.h"
#include "console/text_screen.h"
#include "terminal/renderer.h"

namespace {

using chill::TextScreen;
using chill::terminal::Renderer;

// The position of a line matters: main picks the colour of index 4, the result, by its number, and
// draws index 6 again for the scrolling frame.
constexpr std::string_view kLines[] = {
    "      Please enter the present wind velocity? 15",
    "      The wind velocity is  15  miles per hour.",
    "      Please enter the present temperature in degrees Farenheit? 20",
    "      The present temperature is  20  degrees Farenheit.",
    "            The windchill temperature is -4  degrees Farenheit.",
    "           (Based upon formulas of the National Weather Service)",
    "                         (R)un again, or (E)xit? r",
};

// The printable bytes on the screen: the UTF-8 bytes of every cell that is not blank.
std::size_t PrintableBytes(const TextScreen& screen) {
    std::size_t bytes = 0;
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            // Rows and columns count from 1, so both loops include their upper limit.
            const std::uint8_t glyph = screen.cell(row, column).glyph;
            // Codes 0, 32 and 255 all show as blanks in code page 437. The size is that of the
            // UTF-8 form, so a letter counts 1 byte and a box-drawing character 3.
            if (glyph != 0 && glyph != ' ' && glyph != 255) bytes += chill::Cp437Utf8(glyph).size();
        }
    }
    return bytes;
}

// The bytes of each row from its first to its last non-blank cell: the floor with the blanks between words, which
// cost a byte each to send but are not printable.
std::size_t SpanBytes(const TextScreen& screen) {
    std::size_t bytes = 0;
    for (int row = 1; row <= TextScreen::height; ++row) {
        const std::string text = screen.rowText(row);
        // The explicit length of 3 keeps the zero byte in the set; without it the view would end
        // there and 255 would no longer count as blank.
        const std::size_t first = text.find_first_not_of(std::string_view(" \0\xff", 3));
        // An empty row adds nothing. Past this point a non-blank character exists, so the search
        // for the last one cannot fail.
        if (first == std::string::npos) continue;
        const std::size_t last = text.find_last_not_of(std::string_view(" \0\xff", 3));
        for (std::size_t at = first; at <= last; ++at) {
            // The cast keeps codes above 127 from turning negative where char is signed. A row
            // holding "15  miles" counts 9 bytes here but 7 in PrintableBytes.
            bytes += chill::Cp437Utf8(static_cast<std::uint8_t>(text[at])).size();
        }
    }
    return bytes;
}

}  // namespace

int main() {
    TextScreen screen;
    Renderer renderer;
    renderer.SetSize(25, 80);
    std::string begin;
    renderer.Begin(begin);

    std::vector<std::pair<const char*, std::size_t>> frames;
    const auto present = [&](const char* what) {
        std::string out;
        renderer.Present(screen, chill::CursorShape::Underline, out);
        frames.emplace_back(what, out.size());
    };

    screen.ClearScreen();
    screen.SelectScreenMode(0);
    screen.MoveCursor(3, 25);
    screen.SetColour(14);
    screen.WriteText(chill::kMakerName);
    screen.NewLine();
    screen.MoveCursor(4, 26);
    screen.WriteText(chill::kMakerAddress);
    screen.NewLine();
    screen.MoveCursor(6, 30);
    screen.SetColour(11);
    screen.WriteText("Wind-Chill Calculator");
    screen.NewLine();
    present("clear and banner");

    screen.MoveCursor(10, 1);
    for (int line = 0; line < 10; ++line) {
        screen.SetColour(line % 7 == 4 ? 10 : 15);
        screen.WriteText(kLines[line % 7]);
        screen.NewLine();
    }
    present("ten lines of text");

    screen.MoveCursor(24, 1);
    screen.SetColour(15);
    screen.WriteText(kLines[6]);
    screen.NewLine();
    present("a line on row 24 and a scroll");

    std::string end;
    renderer.GiveBack(screen, screen.cursorRow(), screen.cursorColumn(), end);

    std::size_t presented = 0;
    std::printf("%-34s %8s\n", "frame", "bytes");
    std::printf("%-34s %8zu\n", "Begin (take-over)", begin.size());
    for (const auto& [what, bytes] : frames) {
        std::printf("%-34s %8zu\n", what, bytes);
        presented += bytes;
    }
    std::printf("%-34s %8zu\n", "GiveBack (restore)", end.size());
    const std::size_t floor = PrintableBytes(screen);
    std::printf("\nPresent calls (= write calls): %zu\n", frames.size());
    std::printf("bytes sent by Present:          %zu\n", presented);
    std::printf("printable bytes on the screen:  %zu (the floor)\n", floor);
    std::printf("ratio sent / floor:             %.3f\n", static_cast<double>(presented) / static_cast<double>(floor));
    const std::size_t spans = SpanBytes(screen);
    std::printf("the rows' text spans:           %zu (blanks between words included), ratio %.3f\n", spans,
                static_cast<double>(presented) / static_cast<double>(spans));
    std::printf("with Begin and GiveBack:        %zu bytes, ratio %.3f\n", begin.size() + presented + end.size(),
                static_cast<double>(begin.size() + presented + end.size()) / static_cast<double>(floor));
    return 0;
}
