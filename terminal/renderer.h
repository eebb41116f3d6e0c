// Terminal protocol: the renderer that brings a real terminal to the text screen model.
// It appends control sequences and UTF-8 text to a string that the host writes in one call, keeps a shadow of what
// the terminal shows (cells, colours, cursor, modes) and sends only what differs. It touches no file descriptor,
// termios or signal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/text_screen.h"
#include "terminal/display_modes.h"

namespace chill::terminal {

class Renderer {
public:
    // The take-over: autowrap off, the scroll region rows 1 to 24 (on a terminal of 25 rows or more), the cursor
    // hidden; a terminal known to be smaller than 80 by 25 is first asked to become 80 by 25. Nothing of the
    // terminal's contents is assumed known afterwards.
    void Begin(std::string& out);

    // The terminal's size; zero or negative means unknown, taken as 80 by 25. The model sits at the top-left and
    // only the part that fits is drawn. A change of size forgets what the terminal shows, as Invalidate does.
    void SetSize(int rows, int columns);

    // The terminal's contents and modes are unknown (after a resize or a resume): the next Present repaints all.
    void Invalidate();

    // Brings the terminal to the model and shows the cursor at the model's cursor in the given shape (or keeps it
    // hidden). Takes the screen's changes (clear, scrolls, bells). A Present that has nothing to change appends
    // nothing.
    void Present(TextScreen& screen, CursorShape shape, std::string& out);

    // The give-back at every end and before a suspend: the last changes drawn (scrolls replayed), then every
    // display mode changed since Begin given back (the record in display_modes.h), then the cursor at
    // (row, column) (column 81 shows on column 80). The screen's text stays.
    void End(TextScreen& screen, int row, int column, std::string& out);

    // The give-back of every display mode, for a crash handler to write as it is (it cannot know the cursor's
    // place or which modes were changed).
    static std::string EmergencyGiveBack();

private:
    struct Position {
        int row = 1;
        int column = 1;
    };
    enum class Region : std::uint8_t { Unknown, Window, WholeDisplay };
    // A way to move the cursor: its bytes, and the cells that it re-sends (none when runEnd is 0).
    struct Move {
        std::string bytes;
        int runStart = 0;
        int runEnd = 0;
    };

    static int Index(int row, int column) { return (row - 1) * TextScreen::width + (column - 1); }
    int visibleRows() const;
    int visibleColumns() const;
    bool canReplayScrolls() const;

    void Draw(const TextScreen& screen, const ScreenChanges& changes, std::string& out);
    void ClearDisplay(std::uint8_t attribute, std::string& out);
    void ReplayScroll(ScreenChanges::Scroll scroll, std::string& out);
    void ShiftShadowUp(int top, int bottom);
    void DrawDifferences(const TextScreen& screen, std::string& out);
    void PlaceCursor(const TextScreen& screen, CursorShape shape, std::string& out);

    void PrepareToDraw(std::string& out);
    void HideCursor(std::string& out);
    void SetRegion(Region region, std::string& out);
    void SetPen(std::uint8_t attribute, std::string& out);
    void UsePenFor(const Cell& cell, std::string& out);
    void PutGlyph(int row, int column, std::uint8_t glyph, std::string& out);
    void MoveCursor(const TextScreen& screen, int row, int column, std::string& out);
    bool AppendRun(const TextScreen& screen, int row, int start, int end, std::string& bytes) const;

    // The terminal's size (80 by 25 while unknown).
    int rows_ = TextScreen::height;
    int columns_ = TextScreen::width;
    bool sizeKnown_ = false;

    // What the terminal shows, cell by cell; nothing where it is unknown.
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shadow_{};
    std::optional<std::uint8_t> pen_;  // the colours last sent, as an attribute byte
    std::optional<Position> cursor_;   // where the terminal's cursor is
    std::optional<bool> cursorShown_;  // whether the terminal shows its cursor
    std::optional<CursorShape> shapeSent_;
    DisplayModeRecord modes_;  // what the renderer changed since the take-over, to give back at the end
    bool autowrapOff_ = false;
    bool cursorStaysShown_ = false;  // this Present ends with the cursor shown: drawing need not hide it
    Region region_ = Region::Unknown;
};

}  // namespace chill::terminal
