// Web host: the text screen drawn on the page's rows.
#include "web/page_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>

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
    shown_.fill(std::nullopt);
    PagePlaceCursor(1, 1, ShapeNumber(CursorShape::Hidden), 0x07);
    screen_.StartScreen(1, 1);
}

void PageDisplay::GiveBack() {
    if (!takenOver_) return;
    takenOver_ = false;
    DrawDifferences();
    PagePlaceCursor(1, 1, ShapeNumber(CursorShape::Hidden), 0x07);
}

void PageDisplay::Present(CursorShape shape) {
    if (!takenOver_) return;
    DrawDifferences();
    // The pending-wrap column shows on the last column.
    const int row = screen_.cursorRow();
    const int column = std::min(screen_.cursorColumn(), static_cast<int>(TextScreen::width));
    PagePlaceCursor(row, column, ShapeNumber(shape), screen_.cell(row, column).attribute);
}

void PageDisplay::DrawDifferences() {
    const ScreenChanges changes = screen_.TakeChanges();
    for (int bell = 0; bell < changes.bells; ++bell) PageBell();
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            if (shown_[Index(row, column)] != screen_.cell(row, column)) {
                DrawRow(row);
                break;
            }
        }
    }
}

void PageDisplay::DrawRow(int row) {
    std::array<std::uint16_t, TextScreen::width> characters{};
    std::array<std::uint8_t, TextScreen::width> attributes{};
    for (int column = 1; column <= TextScreen::width; ++column) {
        const Cell& cell = screen_.cell(row, column);
        characters[column - 1] = static_cast<std::uint16_t>(Cp437ToUnicode(cell.glyph));  // all in the BMP
        attributes[column - 1] = cell.attribute;
        shown_[Index(row, column)] = cell;
    }
    PageDrawRow(row, characters.data(), attributes.data());
}

}  // namespace chill::web
