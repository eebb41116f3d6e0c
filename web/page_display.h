// Web host: the page that shows the text screen, drawn by the presenter (host/presenter.h). Each of the 25 rows is
// one element of the page whose text is that row's 80 characters (the code-page glyphs as Unicode) in runs of one
// colour, so that a screen reader, a copy and a test read the screen as text; a row is drawn anew when any of its
// cells differs from what the page shows. The cursor is an element of its own over its cell, in the shape the
// program asks for and the cell's colour. The bell is a short tone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/presenter.h"

namespace chill::web {

class PageDisplay : private CellSink {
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
    // The cell sink: whole rows.
    void StartUpdate(const WindowCells& cells, bool) override { cells_ = &cells; }
    int GapToJoin() const override { return TextScreen::width; }
    void WriteCells(int row, int column, std::span<const Cell> cells) override;
    bool Clear(const WindowArea&, std::optional<std::uint8_t>) override { return false; }
    void PlaceCursor(int row, int column, CursorShape shape, std::uint8_t attribute) override;
    void Ring() override;
    void GiveBack(const EndSpot& spot) override;
    void Flush() override { cells_ = nullptr; }

    TextScreen& screen_;
    Presenter presenter_{*this};
    const WindowCells* cells_ = nullptr;
    bool takenOver_ = false;
};

}  // namespace chill::web
