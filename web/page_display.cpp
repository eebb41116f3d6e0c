// Web host: the text screen drawn on the page's rows.
#include "web/page_display.h"

#include <emscripten.h>

#include <array>

#include "console/cp437.h"

namespace chill::web {
namespace {

// The bodies are JavaScript, which clang-format would take apart.
// clang-format off
// The page's side (web/page/page.js): one row's characters and attribute bytes, the cursor, the bell.
EM_JS(void, PageDrawRow, (int row, const std::uint16_t* characters, const std::uint8_t* attributes), {
    Module.page.drawRow(row, HEAPU16.subarray(characters >> 1, (characters >> 1) + 80),
                        HEAPU8.subarray(attributes, attributes + 80));
});
EM_JS(void, PagePlaceCursor, (int row, int column, int shape, int attribute),
      { Module.page.placeCursor(row, column, shape, attribute); });
EM_JS(void, PageBell, (), { Module.page.bell(); });
// clang-format on

// The page's numbers for the cursor's shapes.
int ShapeNumber(CursorShape shape) {
    switch (shape) {
        case CursorShape::Hidden:
            return 0;
        case CursorShape::Underline:
            return 1;
        case CursorShape::HalfBlock:
            return 2;
    }
    return 0;
}

}  // namespace

void PageDisplay::TakeOver() {
    if (takenOver_) return;
    takenOver_ = true;
    presenter_.Forget();
    PagePlaceCursor(1, 1, ShapeNumber(CursorShape::Hidden), 0x07);
    screen_.StartScreen(1, 1);
}

void PageDisplay::GiveBack() {
    if (!takenOver_) return;
    takenOver_ = false;
    presenter_.GiveBack(screen_, EndPlace::AtCursor);
}

void PageDisplay::Present(CursorShape shape) {
    if (!takenOver_) return;
    presenter_.Present(screen_, shape);
}

// The page draws a row whole: every run of a row is the row.
void PageDisplay::WriteCells(int row, int, std::span<const Cell>) {
    std::array<std::uint16_t, TextScreen::width> characters{};
    std::array<std::uint8_t, TextScreen::width> attributes{};
    for (int column = 1; column <= TextScreen::width; ++column) {
        const Cell& cell = cells_->at(row, column);
        characters[column - 1] = static_cast<std::uint16_t>(Cp437ToUnicode(cell.glyph));  // all in the BMP
        attributes[column - 1] = cell.attribute;
    }
    PageDrawRow(row, characters.data(), attributes.data());
}

void PageDisplay::PlaceCursor(int row, int column, CursorShape shape, std::uint8_t attribute) {
    PagePlaceCursor(row, column, ShapeNumber(shape), attribute);
}

void PageDisplay::Ring() { PageBell(); }

// The page keeps the screen's last state; its end shows below it, and the cursor goes.
void PageDisplay::GiveBack(const EndSpot&) { PagePlaceCursor(1, 1, ShapeNumber(CursorShape::Hidden), 0x07); }

}  // namespace chill::web
