// Terminal protocol: the renderer that turns the text screen model into terminal bytes, sending only differences.
#include "terminal/renderer.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"
#include "terminal/escape_sequences.h"

namespace chill::terminal {
namespace {

// The most bells one Present sounds, however many the screen rang.
constexpr int kMaxBells = 3;
// The longest run of unchanged cells worth re-sending instead of a cursor move (a CUP is at most 8 bytes).
constexpr int kMaxRerun = 8;

constexpr int Foreground(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr int Background(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool Blinking(std::uint8_t attribute) { return (attribute & 0x80) != 0; }
constexpr std::uint8_t Attribute(int foreground, int background, bool blink) {
    return static_cast<std::uint8_t>(foreground | (background << 4) | (blink ? 0x80 : 0));
}

// Whether two cells look the same on the terminal.
constexpr bool LooksSame(const Cell& a, const Cell& b) {
    if (ShowsBlank(a.glyph) && ShowsBlank(b.glyph)) return Background(a.attribute) == Background(b.attribute);
    return a == b;
}

// The PC palette numbers its colours blue, green, cyan, red, ...; the ANSI colours run red, green, yellow, blue, ...
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundParameter(int colour) {
    return (colour < 8 ? vt::kSgrForeground : vt::kSgrBrightForeground) + kAnsiColour[colour & 7];
}
int BackgroundParameter(int colour) { return vt::kSgrBackground + kAnsiColour[colour & 7]; }

}  // namespace

// --- Size and state ---------------------------------------------------------------------------------------------

int Renderer::visibleRows() const { return std::min(TextScreen::height, rows_); }
int Renderer::visibleColumns() const { return std::min(TextScreen::width, columns_); }
bool Renderer::canReplayScrolls() const { return rows_ >= TextScreen::height && columns_ >= TextScreen::width; }
bool Renderer::largerThanModel() const { return LargerThanScreen(window()); }
WindowSize Renderer::window() const { return sizeKnown_ ? WindowSize{rows_, columns_} : WindowSize{}; }

GiveBackContext Renderer::giveBackContext() const { return GiveBackContext{capabilities_}; }

void Renderer::TakeAnswers(const TerminalAnswers& answers) { ApplyAnswers(answers, capabilities_); }

void Renderer::SetSize(int rows, int columns) {
    const bool known = rows > 0 && columns > 0;
    const int newRows = known ? rows : TextScreen::height;
    const int newColumns = known ? columns : TextScreen::width;
    if (known == sizeKnown_ && newRows == rows_ && newColumns == columns_) return;
    sizeKnown_ = known;
    rows_ = newRows;
    columns_ = newColumns;
    Invalidate();
}

void Renderer::Invalidate() {
    shadow_.fill(std::nullopt);
    outsideCleared_ = false;
    pen_.reset();
    cursor_.reset();
    cursorShown_.reset();
    shapeSent_.reset();
    autowrapOff_ = false;
    region_ = Region::Unknown;
}

// On a smaller terminal the view follows the cursor, and holds the key labels as well while they are on
// (host/screen_view.h). What the terminal showed no longer matches its cells when the view moved.
void Renderer::FollowCursor(const TextScreen& screen) {
    const ScreenView view =
        ViewOf(window(), screen.cursorRow(), screen.cursorColumn(),
               ScreenView{viewTop_, viewLeft_, visibleRows(), visibleColumns()}, screen.keyLabelsOn());
    if (view.top == viewTop_ && view.left == viewLeft_) return;
    viewTop_ = view.top;
    viewLeft_ = view.left;
    shadow_.fill(std::nullopt);
    cursor_.reset();
}

// --- Begin and end ----------------------------------------------------------------------------------------------

void Renderer::Begin(std::string& out) { SetModes(out, true); }

void Renderer::Resume(std::string& out) { SetModes(out, false); }

// The take-over's modes. Meta-sends-escape is saved only at the first take-over: saving it again, while the
// program's own setting is in force, would save that.
void Renderer::SetModes(std::string& out, bool saveFound) {
    Invalidate();
    cursorColourSent_ = false;
    if (capabilities_.xtermExtensions && saveFound) out += vt::kXtsaveMetaSendsEscape;
    // The private modes in one sequence where they can be: a paste arrives bracketed (so that its line ends are
    // typed as Enter and no emulator asks about it), the cursor is shown, and the Alt keys send an Escape.
    if (capabilities_.xtermExtensions) {
        vt::AppendJoined(out, vt::kDecsetMetaSendsEscape);
        modes_.Changed(DisplayMode::MetaSendsEscape);
    }
    vt::AppendJoined(out, vt::kDecsetBracketedPaste);
    modes_.Changed(DisplayMode::BracketedPaste);
    vt::AppendJoined(out, vt::kDectcemSet);
    cursorShown_ = true;
    if (!capabilities_.keypadTransmit.empty()) {
        vt::AppendJoined(out, capabilities_.keypadTransmit);
        modes_.Changed(DisplayMode::KeypadTransmit);
    }
    // Autowrap is turned off only before a glyph goes into the terminal's last column, and the cursor is hidden
    // only while a write does not end with it shown: a pass that needs neither changes neither.
    if (rows_ >= TextScreen::height) SetRegion(Region::Window, out);
}

void Renderer::End(TextScreen& screen, int row, int column, std::string& out, EndPlace place) {
    const ScreenChanges changes = screen.TakeChanges();
    cursorStaysShown_ = true;
    Draw(screen, changes, out);
    for (int bell = 0; bell < std::min(changes.bells, kMaxBells); ++bell) out += vt::kBel;
    modes_.GiveBack(giveBackContext(), out);
    pen_.reset();  // the terminal's own colours, whatever they are
    region_ = Region::Unknown;
    autowrapOff_ = false;
    shapeSent_.reset();
    cursorShown_ = true;
    cursorColourSent_ = false;

    // The place on the terminal (inside the view).
    const EndSpot spot = EndSpotOf(screen, row, column,
                                   ScreenView{viewTop_, viewLeft_, visibleRows(), visibleColumns()}, window(), place);
    vt::AppendCup(out, spot.row, spot.column);
    if (spot.scrolls) out += vt::kLf;  // in the terminal's own colours
    // The shell's next lines in the terminal's own colours, not in the model's blanks.
    if (spot.scrolls || spot.blankAfter) out += vt::kEdBelow;
    cursor_.reset();
}

// The cursor is where the crash left it: saved right before the margins' reset homes it (the colours are reset
// already), put back after, and then at the start of the next line, so that the shell's message has a line of its
// own.
std::string Renderer::EmergencyGiveBack() const {
    std::string out;
    DisplayModeRecord::GiveBackAll(giveBackContext(), out);
    const std::size_t home = out.find(vt::kDecstbmReset);
    out.insert(home == std::string::npos ? 0 : home, vt::kDecsc);
    out += vt::kDecrc;
    out += vt::kCr;
    out += vt::kLf;
    return out;
}

// --- Present ----------------------------------------------------------------------------------------------------

void Renderer::Present(TextScreen& screen, CursorShape shape, std::string& out) {
    const ScreenChanges changes = screen.TakeChanges();
    cursorStaysShown_ = shape != CursorShape::Hidden;
    Draw(screen, changes, out);
    for (int bell = 0; bell < std::min(changes.bells, kMaxBells); ++bell) out += vt::kBel;
    PlaceCursor(screen, shape, out);
}

void Renderer::Draw(const TextScreen& screen, const ScreenChanges& changes, std::string& out) {
    FollowCursor(screen);
    if (changes.cleared) ClearDisplay(changes.clearAttribute, out);
    if (largerThanModel() && !outsideCleared_) ClearOutside(out);
    if (canReplayScrolls()) {
        for (ScreenChanges::Scroll scroll : changes.scrolls) ReplayScroll(scroll, out);
        if (region_ == Region::WholeDisplay) SetRegion(Region::Window, out);
    }
    DrawDifferences(screen, out);
}

// A clear of the model. Erasing fills the model's cells with the colours in force only on a terminal with
// background-colour erase, and only a terminal no larger than the model has nothing else to keep in its own
// colours; otherwise the blanks are drawn as differences (or, on a larger terminal with background-colour erase,
// erased row by row within the model).
void Renderer::ClearDisplay(std::uint8_t attribute, std::string& out) {
    PrepareToDraw(out);
    if (!capabilities_.backgroundColourErase) {
        shadow_.fill(std::nullopt);
        return;
    }
    if (!largerThanModel()) {
        SetBackground(attribute, out);
        out += vt::kEdAll;  // the cursor stays where it was
        shadow_.fill(Cell{' ', *pen_});
        return;
    }
    if (!outsideCleared_) ClearOutside(out);
    for (int row = 1; row <= TextScreen::height; ++row) {
        vt::AppendCup(out, row, 1);
        cursor_ = Position{row, 1};
        SetBackground(attribute, out);
        vt::AppendEch(out, TextScreen::width);
        std::fill_n(shadow_.begin() + Index(row, 1), TextScreen::width, Cell{' ', *pen_});
    }
}

// On a larger terminal, everything outside the model: erased in the terminal's own colours (with the model's
// cells, which are then drawn afresh).
void Renderer::ClearOutside(std::string& out) {
    PrepareToDraw(out);
    out += vt::kSgrReset;
    modes_.Changed(DisplayMode::Colours);
    pen_.reset();
    out += vt::kEdAll;
    shadow_.fill(std::nullopt);
    outsideCleared_ = true;
}

void Renderer::ReplayScroll(ScreenChanges::Scroll scroll, std::string& out) {
    PrepareToDraw(out);
    const bool window = scroll == ScreenChanges::Scroll::Window;
    const int bottom = window ? TextScreen::windowBottom : TextScreen::height;
    SetRegion(window ? Region::Window : Region::WholeDisplay, out);
    if (!cursor_ || cursor_->row != bottom) {
        vt::AppendCup(out, bottom, 1);
        cursor_ = Position{bottom, 1};
    }
    // On a wider terminal the new row reaches past the model: it is blanked in the terminal's own colours.
    if (columns_ > TextScreen::width && capabilities_.backgroundColourErase && pen_) {
        out += vt::kSgrReset;
        pen_.reset();
    }
    out += vt::kInd;
    ShiftShadowUp(TextScreen::windowTop, bottom);
}

// The terminal's own scroll: rows top + 1 to bottom move up; the new bottom row is blank in the colours last sent
// (with background-colour erase) or in the terminal's own (without): then it is not known to match the model.
void Renderer::ShiftShadowUp(int top, int bottom) {
    std::copy(shadow_.begin() + Index(top + 1, 1), shadow_.begin() + Index(bottom + 1, 1),
              shadow_.begin() + Index(top, 1));
    std::optional<Cell> blank;
    if (pen_ && capabilities_.backgroundColourErase) blank = Cell{' ', *pen_};
    std::fill_n(shadow_.begin() + Index(bottom, 1), TextScreen::width, blank);
}

void Renderer::DrawDifferences(const TextScreen& screen, std::string& out) {
    for (int row = viewTop_; row <= viewBottom(); ++row) {
        for (int column = viewLeft_; column <= viewRight(); ++column) {
            const Cell& wanted = screen.cell(row, column);
            const std::optional<Cell>& shown = shadow_[Index(row, column)];
            if (shown && LooksSame(*shown, wanted)) continue;
            PrepareToDraw(out);
            MoveCursor(screen, row, column, out);
            UsePenFor(wanted, out);
            PutGlyph(row, column, wanted.glyph, out);
        }
    }
}

void Renderer::PlaceCursor(const TextScreen& screen, CursorShape shape, std::string& out) {
    if (shape == CursorShape::Hidden) {
        HideCursor(out);
        return;
    }
    // The pending-wrap column shows on the last column. The view holds the cursor (FollowCursor).
    const int row = std::clamp(screen.cursorRow(), viewTop_, viewBottom());
    const int column =
        std::clamp(std::min(screen.cursorColumn(), static_cast<int>(TextScreen::width)), viewLeft_, viewRight());
    if (!cursor_ || cursor_->row != row || cursor_->column != column) MoveCursor(screen, row, column, out);
    if (capabilities_.cursorColourVanishes && !cursorColourSent_) {
        out += vt::kOscCursorColourGrey;
        cursorColourSent_ = true;
        modes_.Changed(DisplayMode::CursorColour);
    }
    if (shapeSent_ != shape && capabilities_.hasCursorShapes()) {
        out += shape == CursorShape::Underline ? capabilities_.underlineCursor : capabilities_.blockCursor;
        shapeSent_ = shape;
        modes_.Changed(DisplayMode::CursorShape);
    }
    if (cursorShown_ != true) out += vt::kDectcemSet;
    cursorShown_ = true;
}

// --- Drawing steps ----------------------------------------------------------------------------------------------

// Before anything changes on the display: the cursor hidden unless this write ends with it shown (a hide and a show
// in one write would cancel out: the terminal shows the write's result).
void Renderer::PrepareToDraw(std::string& out) {
    if (!cursorStaysShown_) HideCursor(out);
}

// Before a glyph goes into the terminal's last column (or, while the width is unknown, the model's last): autowrap
// off, so that the cursor stays there and nothing wraps.
void Renderer::PrepareLastColumn(int column, std::string& out) {
    const bool last = sizeKnown_ ? column - viewLeft_ + 1 >= columns_ : column >= TextScreen::width;
    if (!last || autowrapOff_) return;
    out += vt::kDecawmReset;
    modes_.Changed(DisplayMode::Autowrap);
    autowrapOff_ = true;
}

void Renderer::HideCursor(std::string& out) {
    if (cursorShown_ != false) {
        out += vt::kDectcemReset;
        modes_.Changed(DisplayMode::CursorVisibility);
    }
    cursorShown_ = false;
}

void Renderer::SetRegion(Region region, std::string& out) {
    if (region_ == region) return;
    vt::AppendDecstbm(out, TextScreen::windowTop,
                      region == Region::Window ? TextScreen::windowBottom : TextScreen::height);
    modes_.Changed(DisplayMode::ScrollRegion);
    region_ = region;
    cursor_ = Position{viewTop_, viewLeft_};  // setting the margins homes the cursor
}

// The colours of an attribute: one full SGR while the terminal's colours are unknown, otherwise only the changes.
void Renderer::SetPen(std::uint8_t attribute, std::string& out) {
    int parameters[4];
    std::size_t count = 0;
    if (!pen_) {
        parameters[count++] = 0;
        parameters[count++] = ForegroundParameter(Foreground(attribute));
        parameters[count++] = BackgroundParameter(Background(attribute));
        if (Blinking(attribute)) parameters[count++] = vt::kSgrBlink;
    } else {
        const std::uint8_t in = *pen_;
        if (!penForegroundKnown_ || Foreground(in) != Foreground(attribute)) {
            parameters[count++] = ForegroundParameter(Foreground(attribute));
        }
        if (Background(in) != Background(attribute)) parameters[count++] = BackgroundParameter(Background(attribute));
        if (Blinking(in) != Blinking(attribute)) {
            parameters[count++] = Blinking(attribute) ? vt::kSgrBlink : vt::kSgrNoBlink;
        }
    }
    vt::AppendSgr(out, parameters, count);
    modes_.Changed(DisplayMode::Colours);
    pen_ = attribute;
    penForegroundKnown_ = true;
}

// The background of an attribute, for an erase, which shows nothing else: while the terminal's colours are unknown,
// a reset and the background alone, and the foreground stays unknown until a glyph needs it.
void Renderer::SetBackground(std::uint8_t attribute, std::string& out) {
    if (pen_) {
        SetPen(Attribute(Foreground(*pen_), Background(attribute), Blinking(*pen_)), out);
        return;
    }
    const int parameters[] = {0, BackgroundParameter(Background(attribute))};
    vt::AppendSgr(out, parameters, std::size(parameters));
    modes_.Changed(DisplayMode::Colours);
    pen_ = Attribute(Foreground(attribute), Background(attribute), false);
    penForegroundKnown_ = false;
}

// A blank needs only its background: it keeps the foreground and blinking that are in force.
void Renderer::UsePenFor(const Cell& cell, std::string& out) {
    std::uint8_t attribute = cell.attribute;
    if (ShowsBlank(cell.glyph) && pen_) {
        attribute = Attribute(Foreground(*pen_), Background(cell.attribute), Blinking(*pen_));
    }
    SetPen(attribute, out);
}

void Renderer::PutGlyph(int row, int column, std::uint8_t glyph, std::string& out) {
    PrepareLastColumn(column, out);
    out += Cp437Utf8(glyph);
    shadow_[Index(row, column)] = Cell{glyph, *pen_};
    // With autowrap off the cursor stays in the terminal's last column. While the width is unknown, the terminal
    // may be wider than the model, so the column after the model's last one is not known.
    // There terminals disagree on where a relative move counts from (kitty counts from one column further right
    // than xterm): the cursor's place is marked so that the next move is an absolute one.
    if (!sizeKnown_ && column >= TextScreen::width) {
        cursor_.reset();
    } else if (column - viewLeft_ + 1 >= columns_) {
        cursor_ = Position{row, column, true};
    } else {
        cursor_ = Position{row, column + 1};
    }
}

// Re-sends the model's cells start to end - 1 of a row in the colours in force, when they would look as the model
// says in those colours; false (and bytes unspecified) when they would not.
bool Renderer::AppendRun(const TextScreen& screen, int row, int start, int end, std::string& bytes) const {
    if (!pen_ || end - start > kMaxRerun || end > viewRight() + 1) return false;
    for (int column = start; column < end; ++column) {
        const Cell& wanted = screen.cell(row, column);
        if (!penForegroundKnown_ && !ShowsBlank(wanted.glyph)) return false;
        if (!LooksSame(wanted, Cell{wanted.glyph, *pen_})) return false;
        bytes += Cp437Utf8(wanted.glyph);
    }
    return true;
}

// Moves the terminal's cursor to a cell of the model the cheapest way: not at all, CUP, CUF or CUB on the same row,
// CR, or re-sending the unchanged cells in between (after a CR or from the cursor). From the terminal's last column
// only the absolute moves (CUP, CR) are used. Positions are the model's; the terminal's differ by the view's place.
void Renderer::MoveCursor(const TextScreen& screen, int row, int column, std::string& out) {
    if (cursor_ && cursor_->row == row && cursor_->column == column && !cursor_->atLastColumn) return;
    Move best;
    vt::AppendCup(best.bytes, row - viewTop_ + 1, column - viewLeft_ + 1);
    const auto consider = [&best](Move&& candidate) {
        if (candidate.bytes.size() < best.bytes.size()) best = std::move(candidate);
    };
    if (cursor_ && cursor_->row == row && cursor_->atLastColumn) {
        Move carriageReturn{std::string(vt::kCr), viewLeft_, column};
        if (column == viewLeft_) {
            carriageReturn.runEnd = 0;
            consider(std::move(carriageReturn));
        } else if (AppendRun(screen, row, viewLeft_, column, carriageReturn.bytes)) {
            consider(std::move(carriageReturn));
        }
    } else if (cursor_ && cursor_->row == row) {
        const int from = cursor_->column;
        if (column > from) {
            Move forward;
            vt::AppendCuf(forward.bytes, column - from);
            consider(std::move(forward));
            Move rerun{{}, from, column};
            if (AppendRun(screen, row, from, column, rerun.bytes)) consider(std::move(rerun));
        } else {
            Move backward;
            vt::AppendCub(backward.bytes, from - column);
            consider(std::move(backward));
        }
        Move carriageReturn{std::string(vt::kCr), viewLeft_, column};
        if (column == viewLeft_) {
            carriageReturn.runEnd = 0;
            consider(std::move(carriageReturn));
        } else if (column < from && AppendRun(screen, row, viewLeft_, column, carriageReturn.bytes)) {
            consider(std::move(carriageReturn));
        }
    }
    out += best.bytes;
    for (int at = best.runStart; at < best.runEnd; ++at) {
        shadow_[Index(row, at)] = Cell{screen.cell(row, at).glyph, *pen_};
    }
    cursor_ = Position{row, column};
}

}  // namespace chill::terminal
