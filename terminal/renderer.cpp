// Terminal protocol: the renderer that turns the text screen model into terminal bytes, sending only differences.
#include "terminal/renderer.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"
#include "terminal/escape_sequences.h"

namespace chill::terminal {
namespace {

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
    presenter_.SetWindow(known ? WindowSize{rows, columns} : WindowSize{});
    Invalidate();
}

void Renderer::Invalidate() {
    presenter_.Forget();
    pen_.reset();
    cursor_.reset();
    cursorShown_.reset();
    shapeSent_.reset();
    autowrapOff_ = false;
    region_ = Region::Unknown;
}

// --- Begin and end ----------------------------------------------------------------------------------------------

void Renderer::Begin(std::string& out) { SetModes(out, true); }

void Renderer::Resume(std::string& out) { SetModes(out, false); }

// The take-over's modes. Meta-sends-escape is saved only at the first take-over: saving it again, while the
// program's own setting is in force, would save that.
void Renderer::SetModes(std::string& out, bool saveFound) {
    Invalidate();
    cursorColourSent_ = false;
    out_ = &out;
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
    if (rows_ >= TextScreen::height) SetRegion(Region::Window);
    out_ = nullptr;
}

void Renderer::Present(TextScreen& screen, CursorShape shape, std::string& out) {
    out_ = &out;
    presenter_.Present(screen, shape);
    out_ = nullptr;
    cells_ = nullptr;
}

void Renderer::GiveBack(TextScreen& screen, int row, int column, std::string& out, EndPlace place) {
    out_ = &out;
    presenter_.GiveBack(screen, row, column, place);
    out_ = nullptr;
    cells_ = nullptr;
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

// --- The cell sink ----------------------------------------------------------------------------------------------

void Renderer::StartUpdate(const WindowCells& cells, bool cursorShownAtEnd) {
    cells_ = &cells;
    cursorStaysShown_ = cursorShownAtEnd;
}

// A blank shows only its background.
bool Renderer::ShowsSame(const Cell& shown, const Cell& wanted) const { return LooksSame(shown, wanted); }

void Renderer::WriteCells(int row, int column, std::span<const Cell> cells) {
    RegionAfterScrolls();
    for (const Cell& cell : cells) {
        PrepareToDraw();
        MoveCursor(row, column);
        UsePenFor(cell);
        PutGlyph(row, column, cell.glyph);
        ++column;
    }
}

// In the terminal's own colours: the whole display erased (the screen's cells are then drawn afresh). In a
// background: erasing fills cells with the colours in force only on a terminal with background-colour erase;
// without it the blanks are drawn as cells. The whole terminal is erased at once, a part of it row by row.
bool Renderer::Clear(const WindowArea& area, std::optional<std::uint8_t> attribute) {
    RegionAfterScrolls();
    PrepareToDraw();
    if (!attribute) {
        *out_ += vt::kSgrReset;
        modes_.Changed(DisplayMode::Colours);
        pen_.reset();
        *out_ += vt::kEdAll;  // the cursor stays where it was
        return true;
    }
    if (!capabilities_.backgroundColourErase) return false;
    if (area.firstRow == 1 && area.firstColumn == 1 && area.lastRow >= rows_ && area.lastColumn >= columns_) {
        SetBackground(*attribute);
        *out_ += vt::kEdAll;
        return true;
    }
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        vt::AppendCup(*out_, row, area.firstColumn);
        cursor_ = Position{row, area.firstColumn};
        SetBackground(*attribute);
        vt::AppendEch(*out_, area.lastColumn - area.firstColumn + 1);
    }
    return true;
}

// The terminal's own scroll, on a terminal that shows the whole screen: rows 2 to the bottom move up; the new bottom
// row is blank in the colours last sent (with background-colour erase) or in the terminal's own (without): then it
// is not known to match the screen.
Scrolled Renderer::Scroll(ScreenChanges::Scroll scroll) {
    if (rows_ < TextScreen::height || columns_ < TextScreen::width) return {};
    PrepareToDraw();
    const bool window = scroll == ScreenChanges::Scroll::Window;
    const int bottom = window ? TextScreen::windowBottom : TextScreen::height;
    SetRegion(window ? Region::Window : Region::WholeDisplay);
    if (!cursor_ || cursor_->row != bottom) {
        vt::AppendCup(*out_, bottom, 1);
        cursor_ = Position{bottom, 1};
    }
    // On a wider terminal the new row reaches past the screen: it is blanked in the terminal's own colours.
    if (columns_ > TextScreen::width && capabilities_.backgroundColourErase && pen_) {
        *out_ += vt::kSgrReset;
        pen_.reset();
    }
    *out_ += vt::kInd;
    Scrolled scrolled{true, std::nullopt};
    if (pen_ && capabilities_.backgroundColourErase) scrolled.newRow = Cell{' ', *pen_};
    return scrolled;
}

// After the scrolls of the whole display, the margins of the screen's window again.
void Renderer::RegionAfterScrolls() {
    if (region_ == Region::WholeDisplay) SetRegion(Region::Window);
}

void Renderer::PlaceCursor(int row, int column, CursorShape shape, std::uint8_t) {
    RegionAfterScrolls();
    if (shape == CursorShape::Hidden) {
        HideCursor();
        return;
    }
    if (!cursor_ || cursor_->row != row || cursor_->column != column) MoveCursor(row, column);
    if (capabilities_.cursorColourVanishes && !cursorColourSent_) {
        *out_ += vt::kOscCursorColourGrey;
        cursorColourSent_ = true;
        modes_.Changed(DisplayMode::CursorColour);
    }
    if (shapeSent_ != shape && capabilities_.hasCursorShapes()) {
        *out_ += shape == CursorShape::Underline ? capabilities_.underlineCursor : capabilities_.blockCursor;
        shapeSent_ = shape;
        modes_.Changed(DisplayMode::CursorShape);
    }
    if (cursorShown_ != true) *out_ += vt::kDectcemSet;
    cursorShown_ = true;
}

void Renderer::Ring() { *out_ += vt::kBel; }

void Renderer::GiveBack(const EndSpot& spot) {
    RegionAfterScrolls();
    modes_.GiveBack(giveBackContext(), *out_);
    pen_.reset();  // the terminal's own colours, whatever they are
    region_ = Region::Unknown;
    autowrapOff_ = false;
    shapeSent_.reset();
    cursorShown_ = true;
    cursorColourSent_ = false;
    vt::AppendCup(*out_, spot.row, spot.column);
    if (spot.scrolls) *out_ += vt::kLf;  // in the terminal's own colours
    // The shell's next lines in the terminal's own colours, not in the model's blanks.
    if (spot.scrolls || spot.blankAfter) *out_ += vt::kEdBelow;
    cursor_.reset();
}

// --- Drawing steps ----------------------------------------------------------------------------------------------

// Before anything changes on the display: the cursor hidden unless this write ends with it shown (a hide and a show
// in one write would cancel out: the terminal shows the write's result).
void Renderer::PrepareToDraw() {
    if (!cursorStaysShown_) HideCursor();
}

// Before a glyph goes into the terminal's last column (or, while the width is unknown, the screen's last): autowrap
// off, so that the cursor stays there and nothing wraps.
void Renderer::PrepareLastColumn(int column) {
    const bool last = sizeKnown_ ? column >= columns_ : column >= TextScreen::width;
    if (!last || autowrapOff_) return;
    *out_ += vt::kDecawmReset;
    modes_.Changed(DisplayMode::Autowrap);
    autowrapOff_ = true;
}

void Renderer::HideCursor() {
    if (cursorShown_ != false) {
        *out_ += vt::kDectcemReset;
        modes_.Changed(DisplayMode::CursorVisibility);
    }
    cursorShown_ = false;
}

void Renderer::SetRegion(Region region) {
    if (region_ == region) return;
    vt::AppendDecstbm(*out_, TextScreen::windowTop,
                      region == Region::Window ? TextScreen::windowBottom : TextScreen::height);
    modes_.Changed(DisplayMode::ScrollRegion);
    region_ = region;
    cursor_ = Position{1, 1};  // setting the margins homes the cursor
}

// The colours of an attribute: one full SGR while the terminal's colours are unknown, otherwise only the changes.
void Renderer::SetPen(std::uint8_t attribute) {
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
    vt::AppendSgr(*out_, parameters, count);
    modes_.Changed(DisplayMode::Colours);
    pen_ = attribute;
    penForegroundKnown_ = true;
}

// The background of an attribute, for an erase, which shows nothing else: while the terminal's colours are unknown,
// a reset and the background alone, and the foreground stays unknown until a glyph needs it.
void Renderer::SetBackground(std::uint8_t attribute) {
    if (pen_) {
        SetPen(Attribute(Foreground(*pen_), Background(attribute), Blinking(*pen_)));
        return;
    }
    const int parameters[] = {0, BackgroundParameter(Background(attribute))};
    vt::AppendSgr(*out_, parameters, std::size(parameters));
    modes_.Changed(DisplayMode::Colours);
    pen_ = Attribute(Foreground(attribute), Background(attribute), false);
    penForegroundKnown_ = false;
}

// A blank needs only its background: it keeps the foreground and blinking that are in force.
void Renderer::UsePenFor(const Cell& cell) {
    std::uint8_t attribute = cell.attribute;
    if (ShowsBlank(cell.glyph) && pen_) {
        attribute = Attribute(Foreground(*pen_), Background(cell.attribute), Blinking(*pen_));
    }
    SetPen(attribute);
}

void Renderer::PutGlyph(int row, int column, std::uint8_t glyph) {
    PrepareLastColumn(column);
    *out_ += Cp437Utf8(glyph);
    // With autowrap off the cursor stays in the terminal's last column. While the width is unknown, the terminal
    // may be wider than the screen, so the column after the screen's last one is not known.
    // There terminals disagree on where a relative move counts from (kitty counts from one column further right
    // than xterm): the cursor's place is marked so that the next move is an absolute one.
    if (!sizeKnown_ && column >= TextScreen::width) {
        cursor_.reset();
    } else if (column >= columns_) {
        cursor_ = Position{row, column, true};
    } else {
        cursor_ = Position{row, column + 1};
    }
}

// Re-sends the cells start to end - 1 of a row that the terminal is to show, in the colours in force, when they
// would look as they must in those colours; false (and bytes unspecified) when they would not. They are shown
// already (the presenter draws each row from left to right), so re-sending them changes nothing.
bool Renderer::AppendRun(int row, int start, int end, std::string& bytes) const {
    if (!pen_ || end - start > kMaxRerun || end > cells_->columns() + 1) return false;
    for (int column = start; column < end; ++column) {
        const Cell& wanted = cells_->at(row, column);
        if (!penForegroundKnown_ && !ShowsBlank(wanted.glyph)) return false;
        if (!LooksSame(wanted, Cell{wanted.glyph, *pen_})) return false;
        bytes += Cp437Utf8(wanted.glyph);
    }
    return true;
}

// Moves the terminal's cursor to a cell the cheapest way: not at all, CUP, CUF or CUB on the same row, CR, or
// re-sending the cells in between (after a CR or from the cursor). From the terminal's last column only the
// absolute moves (CUP, CR) are used.
void Renderer::MoveCursor(int row, int column) {
    if (cursor_ && cursor_->row == row && cursor_->column == column && !cursor_->atLastColumn) return;
    std::string best;
    vt::AppendCup(best, row, column);
    const auto consider = [&best](std::string&& candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    const auto carriageReturn = [&](bool rerunAllowed) {
        std::string bytes(vt::kCr);
        if (column == 1 || (rerunAllowed && AppendRun(row, 1, column, bytes))) consider(std::move(bytes));
    };
    if (cursor_ && cursor_->row == row && cursor_->atLastColumn) {
        carriageReturn(true);
    } else if (cursor_ && cursor_->row == row) {
        const int from = cursor_->column;
        if (column > from) {
            std::string forward;
            vt::AppendCuf(forward, column - from);
            consider(std::move(forward));
            std::string rerun;
            if (AppendRun(row, from, column, rerun)) consider(std::move(rerun));
        } else {
            std::string backward;
            vt::AppendCub(backward, from - column);
            consider(std::move(backward));
        }
        carriageReturn(column < from);
    }
    *out_ += best;
    cursor_ = Position{row, column};
}

}  // namespace chill::terminal
