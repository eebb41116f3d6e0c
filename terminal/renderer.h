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
#include <utility>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/screen_view.h"
#include "runtime/host.h"
#include "terminal/capabilities.h"
#include "terminal/display_modes.h"
#include "terminal/terminal_answers.h"

namespace chill::terminal {

class Renderer {
public:
    explicit Renderer(Capabilities capabilities = {}) : capabilities_(std::move(capabilities)) {}

    // The take-over: the keypad in transmit mode (where the terminal has one), on an xterm-compatible terminal
    // Alt keys sent with an Escape before them, and the scroll region rows 1 to 24 (on a terminal of 25 rows or
    // more); autowrap and the cursor change later, only where a write needs it. A smaller terminal is not asked
    // to grow: it shows a view. Nothing of the terminal's contents is assumed known afterwards.
    void Begin(std::string& out);

    // What the terminal answered at the take-over (terminal_answers.h): its cursor shape, given back at the end.
    void TakeAnswers(const TerminalAnswers& answers);

    // The take-over again after the program was stopped without giving the terminal back (a stop it did not cause,
    // a debugger): what the terminal shows is unknown and its modes may have been changed meanwhile, so they are
    // set again, but nothing is saved again: the record and the answers of the first take-over are what the end
    // gives back.
    void Resume(std::string& out);

    // The terminal's size; zero or negative means unknown, taken as 80 by 25. On a smaller terminal a view of the
    // model is shown: the part that holds the model's cursor, moved as little as possible and only when the cursor
    // would leave it. On a larger one the model sits at the top-left and everything outside it is cleared in the
    // terminal's default colours on every full repaint. A change of size forgets what the terminal shows, as
    // Invalidate does.
    void SetSize(int rows, int columns);

    // The terminal's contents and modes are unknown (after a resize or a resume): the next Present repaints all.
    void Invalidate();

    // Brings the terminal to the model and shows the cursor at the model's cursor in the given shape (or keeps it
    // hidden). Takes the screen's changes (clear, scrolls, bells). A Present that has nothing to change appends
    // nothing.
    void Present(TextScreen& screen, CursorShape shape, std::string& out);

    // Where the cursor is left at the end (runtime/host.h): at the model's cursor, or at column 1 of the line below
    // it (unless it is already at the start of an empty line), so that a message of the shell starts a line of its
    // own.

    // The give-back at every end and before a suspend: the last changes drawn (scrolls replayed), then every
    // display mode changed since Begin given back (the record in display_modes.h), then the cursor at the
    // model's (row, column) (column 81 shows on column 80) or on a fresh line below it, and what follows the
    // cursor erased in the terminal's own colours when the model has only blanks there, so that the shell's next
    // line has its own colours. The screen's text stays.
    void End(TextScreen& screen, int row, int column, std::string& out, EndPlace place = EndPlace::AtCursor);

    // The give-back of every display mode, for a crash handler to write as it is (it cannot know the cursor's
    // place or which modes were changed), ending at the start of the line below the cursor.
    std::string EmergencyGiveBack() const;

    // Where the model's row 1, column 1 is on the terminal (a smaller terminal shows a view that can move).
    int viewTop() const { return viewTop_; }
    int viewLeft() const { return viewLeft_; }

private:
    struct Position {
        int row = 1;
        int column = 1;
        bool atLastColumn = false;  // after a glyph in the terminal's last column: no relative move from here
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
    int viewBottom() const { return viewTop_ + visibleRows() - 1; }
    int viewRight() const { return viewLeft_ + visibleColumns() - 1; }
    bool canReplayScrolls() const;
    bool largerThanModel() const;
    WindowSize window() const;
    GiveBackContext giveBackContext() const;

    void SetModes(std::string& out, bool saveFound);
    void FollowCursor(const TextScreen& screen);
    void ClearOutside(std::string& out);

    void Draw(const TextScreen& screen, const ScreenChanges& changes, std::string& out);
    void ClearDisplay(std::uint8_t attribute, std::string& out);
    void ReplayScroll(ScreenChanges::Scroll scroll, std::string& out);
    void ShiftShadowUp(int top, int bottom);
    void DrawDifferences(const TextScreen& screen, std::string& out);
    void PlaceCursor(const TextScreen& screen, CursorShape shape, std::string& out);

    void PrepareToDraw(std::string& out);
    void HideCursor(std::string& out);
    void PrepareLastColumn(int column, std::string& out);
    void SetRegion(Region region, std::string& out);
    void SetPen(std::uint8_t attribute, std::string& out);
    void SetBackground(std::uint8_t attribute, std::string& out);
    void UsePenFor(const Cell& cell, std::string& out);
    void PutGlyph(int row, int column, std::uint8_t glyph, std::string& out);
    void MoveCursor(const TextScreen& screen, int row, int column, std::string& out);
    bool AppendRun(const TextScreen& screen, int row, int start, int end, std::string& bytes) const;

    Capabilities capabilities_;

    // The terminal's size (80 by 25 while unknown).
    int rows_ = TextScreen::height;
    int columns_ = TextScreen::width;
    bool sizeKnown_ = false;

    // The model's cell that the terminal shows at its row 1, column 1.
    int viewTop_ = 1;
    int viewLeft_ = 1;
    bool outsideCleared_ = false;  // on a larger terminal: everything outside the model is known blank

    // What the terminal shows, cell by cell; nothing where it is unknown.
    std::array<std::optional<Cell>, std::size_t{TextScreen::width} * TextScreen::height> shadow_{};
    std::optional<std::uint8_t> pen_;  // the colours last sent, as an attribute byte
    bool penForegroundKnown_ = true;   // false after an erase that set only the background
    std::optional<Position> cursor_;   // where the terminal's cursor is
    std::optional<bool> cursorShown_;  // whether the terminal shows its cursor
    std::optional<CursorShape> shapeSent_;
    bool cursorColourSent_ = false;
    DisplayModeRecord modes_;  // what the renderer changed since the take-over, to give back at the end
    bool autowrapOff_ = false;
    bool cursorStaysShown_ = false;  // this Present ends with the cursor shown: drawing need not hide it
    Region region_ = Region::Unknown;
};

}  // namespace chill::terminal
