// Web host: the page that shows the text screen. Each of the 25 rows is one element of the page whose text is
// that row's 80 characters (the code-page glyphs as Unicode) in runs of one colour, so that a screen reader, a
// copy and a test read the screen as text; a row is drawn anew when any of its cells differs from what the page
// shows. The cursor is an element of its own over its cell, in the shape the program asks for and the cell's
// colour. The bell is a short tone.
#pragma once

#include <array>
#include <optional>

#include "console/keys.h"
#include "console/text_screen.h"

namespace chill::web {

class PageDisplay {
public:
    explicit PageDisplay(TextScreen& screen) : screen_(screen) {}

    // Nothing of the page's rows is assumed known afterwards; the cursor is hidden and the screen starts at the
    // top-left.
    void TakeOver();
    // Idempotent: the page shows the screen's last state, the cursor hidden.
    void GiveBack();

    // Brings the page up to date with the cursor shown in the shape (or hidden).
    void Present(CursorShape shape);

private:
    static int Index(int row, int column) { return (row - 1) * TextScreen::width + (column - 1); }
    void DrawDifferences();
    void DrawRow(int row);

    TextScreen& screen_;
    bool takenOver_ = false;
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shown_{};
};

}  // namespace chill::web
