// Terminal protocol: the renderer that brings a real terminal to the text screen model.
// It is the presenter's cell sink for a terminal (host/presenter.h): it appends control sequences and UTF-8 text to a
// string that the host writes in one call, knows the terminal's colours, cursor and modes, and chooses the cheapest
// bytes for each change. It touches no file descriptor, termios or signal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/keys.h"
#include "console/text_screen.h"
#include "host/presenter.h"
#include "host/screen_view.h"
#include "runtime/host.h"
#include "terminal/capabilities.h"
#include "terminal/display_modes.h"
#include "terminal/terminal_answers.h"

namespace chill::terminal {

class Renderer : private CellSink {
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

    // The terminal's size; zero or negative means unknown, taken as 80 by 25. The screen is shown on it as the
    // presenter shows it on any window (host/presenter.h). A change of size forgets what the terminal shows, as
    // Invalidate does.
    void SetSize(int rows, int columns);

    // The terminal's contents and modes are unknown (after a resize or a resume): the next Present repaints all.
    void Invalidate();

    // Brings the terminal to the model and shows the cursor at the model's cursor in the given shape (or keeps it
    // hidden). Takes the screen's changes (clear, scrolls, bells). A Present that has nothing to change appends
    // nothing.
    void Present(TextScreen& screen, CursorShape shape, std::string& out);

    // The give-back at every end and before a suspend: the last changes drawn (scrolls replayed), then every
    // display mode changed since Begin given back (the record in display_modes.h), then the cursor at the
    // model's (row, column) (column 81 shows on column 80) or on a fresh line below it, and what follows the
    // cursor erased in the terminal's own colours when the model has only blanks there, so that the shell's next
    // line has its own colours. The screen's text stays.
    void GiveBack(TextScreen& screen, int row, int column, std::string& out, EndPlace place = EndPlace::AtCursor);

    // The give-back of every display mode, for a crash handler to write as it is (it cannot know the cursor's
    // place or which modes were changed), ending at the start of the line below the cursor.
    std::string EmergencyGiveBack() const;

    // Where the model's row 1, column 1 is on the terminal (a smaller terminal shows a view that can move).
    int viewTop() const { return presenter_.view().top; }
    int viewLeft() const { return presenter_.view().left; }

private:
    // Where the terminal's cursor is, in terminal cells.
    struct Position {
        int row = 1;
        int column = 1;
        bool atLastColumn = false;  // after a glyph in the terminal's last column: no relative move from here
    };
    enum class Region : std::uint8_t { Unknown, Window, WholeDisplay };
    // The cell sink: terminal bytes appended to out_.
    void StartUpdate(const WindowCells& cells, bool cursorShownAtEnd) override;
    bool ShowsSame(const Cell& shown, const Cell& wanted) const override;
    void WriteCells(int row, int column, std::span<const Cell> cells) override;
    bool Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) override;
    Scrolled Scroll(ScreenChanges::Scroll scroll) override;
    void PlaceCursor(int row, int column, CursorShape shape, std::uint8_t attribute) override;
    void Ring() override;
    void GiveBack(const EndSpot& spot) override;

    GiveBackContext giveBackContext() const;
    void SetModes(std::string& out, bool saveFound);

    void PrepareToDraw();
    void HideCursor();
    void PrepareLastColumn(int column);
    void SetRegion(Region region);
    void RegionAfterScrolls();
    void SetPen(std::uint8_t attribute);
    void SetBackground(std::uint8_t attribute);
    void UsePenFor(const Cell& cell);
    void PutGlyph(int row, int column, std::uint8_t glyph);
    void MoveCursor(int row, int column);
    bool AppendRun(int row, int start, int end, std::string& bytes) const;

    Capabilities capabilities_;
    Presenter presenter_{*this};
    std::string* out_ = nullptr;          // where the bytes of a Present or a GiveBack go
    const WindowCells* cells_ = nullptr;  // what the terminal is to show, during an update

    // The terminal's size (80 by 25 while unknown).
    int rows_ = TextScreen::height;
    int columns_ = TextScreen::width;
    bool sizeKnown_ = false;

    std::optional<std::uint8_t> pen_;  // the colours last sent, as an attribute byte
    bool penForegroundKnown_ = true;   // false after an erase that set only the background
    std::optional<Position> cursor_;   // where the terminal's cursor is
    std::optional<bool> cursorShown_;  // whether the terminal shows its cursor
    std::optional<CursorShape> shapeSent_;
    bool cursorColourSent_ = false;
    DisplayModeRecord modes_;  // what the renderer changed since the take-over, to give back at the end
    bool autowrapOff_ = false;
    bool cursorStaysShown_ = false;  // this update ends with the cursor shown: drawing need not hide it
    Region region_ = Region::Unknown;
};

}  // namespace chill::terminal
