// Terminal protocol: the renderer that turns the text screen model into terminal bytes, sending only differences.
#include "terminal/renderer.h"

#include <algorithm>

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

// The glyphs that show as an empty cell: only their background is visible.
constexpr bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 255; }

// Whether two cells look the same on the terminal.
constexpr bool LooksSame(const Cell& a, const Cell& b) {
    if (IsBlank(a.glyph) && IsBlank(b.glyph)) return Background(a.attribute) == Background(b.attribute);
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
    pen_.reset();
    cursor_.reset();
    cursorShown_.reset();
    shapeSent_.reset();
    autowrapOff_ = false;
    region_ = Region::Unknown;
}

// --- Begin and end ----------------------------------------------------------------------------------------------

void Renderer::Begin(std::string& out) {
    Invalidate();
    if (sizeKnown_ && (rows_ < TextScreen::height || columns_ < TextScreen::width)) {
        vt::AppendResizeRequest(out, TextScreen::height, TextScreen::width);
    }
    out += vt::kDecawmReset;
    modes_.Changed(DisplayMode::Autowrap);
    autowrapOff_ = true;
    if (rows_ >= TextScreen::height) SetRegion(Region::Window, out);
    out += vt::kDectcemReset;
    modes_.Changed(DisplayMode::CursorVisibility);
    cursorShown_ = false;
}

void Renderer::End(TextScreen& screen, int row, int column, std::string& out) {
    const ScreenChanges changes = screen.TakeChanges();
    cursorStaysShown_ = true;
    Draw(screen, changes, out);
    for (int bell = 0; bell < std::min(changes.bells, kMaxBells); ++bell) out += vt::kBel;
    modes_.GiveBack(out);
    pen_.reset();  // the terminal's own colours, whatever they are
    region_ = Region::Unknown;
    autowrapOff_ = false;
    shapeSent_.reset();
    cursorShown_ = true;
    const Position at{std::clamp(row, 1, visibleRows()),
                      std::clamp(std::min(column, static_cast<int>(TextScreen::width)), 1, visibleColumns())};
    vt::AppendCup(out, at.row, at.column);
    cursor_ = at;
}

std::string Renderer::EmergencyGiveBack() {
    std::string out;
    DisplayModeRecord::GiveBackAll(out);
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
    if (changes.cleared) ClearDisplay(changes.clearAttribute, out);
    if (canReplayScrolls()) {
        for (ScreenChanges::Scroll scroll : changes.scrolls) ReplayScroll(scroll, out);
        if (region_ == Region::WholeDisplay) SetRegion(Region::Window, out);
    }
    DrawDifferences(screen, out);
}

void Renderer::ClearDisplay(std::uint8_t attribute, std::string& out) {
    PrepareToDraw(out);
    SetPen(attribute, out);
    out += vt::kEdAll;
    vt::AppendCup(out, 1, 1);
    cursor_ = Position{1, 1};
    shadow_.fill(Cell{' ', *pen_});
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
    out += vt::kInd;
    ShiftShadowUp(TextScreen::windowTop, bottom);
}

// The terminal's own scroll: rows top + 1 to bottom move up; the new bottom row is blank in the colours last sent.
void Renderer::ShiftShadowUp(int top, int bottom) {
    std::copy(shadow_.begin() + Index(top + 1, 1), shadow_.begin() + Index(bottom + 1, 1),
              shadow_.begin() + Index(top, 1));
    std::optional<Cell> blank;
    if (pen_) blank = Cell{' ', *pen_};
    std::fill_n(shadow_.begin() + Index(bottom, 1), TextScreen::width, blank);
}

void Renderer::DrawDifferences(const TextScreen& screen, std::string& out) {
    const int rows = visibleRows();
    const int columns = visibleColumns();
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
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
    // The pending-wrap column shows on the last column. A cursor outside what a small terminal shows stays hidden
    // rather than standing on some other cell.
    const int wantedColumn = std::min(screen.cursorColumn(), static_cast<int>(TextScreen::width));
    if (screen.cursorRow() > visibleRows() || wantedColumn > visibleColumns()) {
        PlaceCursor(screen, CursorShape::Hidden, out);
        return;
    }
    const int row = std::clamp(screen.cursorRow(), 1, visibleRows());
    const int column = std::clamp(wantedColumn, 1, visibleColumns());
    MoveCursor(screen, row, column, out);
    if (shapeSent_ != shape) {
        out += shape == CursorShape::Underline ? vt::kDecscusrUnderline : vt::kDecscusrBlock;
        shapeSent_ = shape;
        modes_.Changed(DisplayMode::CursorShape);
    }
    if (cursorShown_ != true) out += vt::kDectcemSet;
    cursorShown_ = true;
}

// --- Drawing steps ----------------------------------------------------------------------------------------------

// Before anything changes on the display: autowrap off, and the cursor hidden unless this write ends with it
// shown (a hide and a show in one write would cancel out: the terminal shows the write's result).
void Renderer::PrepareToDraw(std::string& out) {
    if (!cursorStaysShown_) HideCursor(out);
    if (!autowrapOff_) {
        out += vt::kDecawmReset;
        modes_.Changed(DisplayMode::Autowrap);
    }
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
    cursor_ = Position{1, 1};  // setting the margins homes the cursor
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
        if (Foreground(in) != Foreground(attribute)) parameters[count++] = ForegroundParameter(Foreground(attribute));
        if (Background(in) != Background(attribute)) parameters[count++] = BackgroundParameter(Background(attribute));
        if (Blinking(in) != Blinking(attribute)) {
            parameters[count++] = Blinking(attribute) ? vt::kSgrBlink : vt::kSgrNoBlink;
        }
    }
    vt::AppendSgr(out, parameters, count);
    modes_.Changed(DisplayMode::Colours);
    pen_ = attribute;
}

// A blank needs only its background: it keeps the foreground and blinking that are in force.
void Renderer::UsePenFor(const Cell& cell, std::string& out) {
    std::uint8_t attribute = cell.attribute;
    if (IsBlank(cell.glyph) && pen_) {
        attribute = Attribute(Foreground(*pen_), Background(cell.attribute), Blinking(*pen_));
    }
    SetPen(attribute, out);
}

void Renderer::PutGlyph(int row, int column, std::uint8_t glyph, std::string& out) {
    out += Cp437Utf8(glyph);
    shadow_[Index(row, column)] = Cell{glyph, *pen_};
    // With autowrap off the cursor stays in the terminal's last column. While the width is unknown, the terminal
    // may be wider than the model, so the column after the model's last one is not known.
    if (!sizeKnown_ && column >= TextScreen::width) {
        cursor_.reset();
    } else {
        cursor_ = Position{row, std::min(column + 1, columns_)};
    }
}

// Re-sends the model's cells start to end - 1 of a row in the colours in force, when they would look as the model
// says in those colours; false (and bytes unspecified) when they would not.
bool Renderer::AppendRun(const TextScreen& screen, int row, int start, int end, std::string& bytes) const {
    if (!pen_ || end - start > kMaxRerun || end > visibleColumns() + 1) return false;
    for (int column = start; column < end; ++column) {
        const Cell& wanted = screen.cell(row, column);
        if (!LooksSame(wanted, Cell{wanted.glyph, *pen_})) return false;
        bytes += Cp437Utf8(wanted.glyph);
    }
    return true;
}

// Moves the terminal's cursor the cheapest way: not at all, CUP, CUF or CUB on the same row, CR, or re-sending the
// unchanged cells in between (after a CR or from the cursor).
void Renderer::MoveCursor(const TextScreen& screen, int row, int column, std::string& out) {
    if (cursor_ && cursor_->row == row && cursor_->column == column) return;
    Move best;
    vt::AppendCup(best.bytes, row, column);
    const auto consider = [&best](Move&& candidate) {
        if (candidate.bytes.size() < best.bytes.size()) best = std::move(candidate);
    };
    if (cursor_ && cursor_->row == row) {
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
        Move carriageReturn{std::string(vt::kCr), 1, column};
        if (column == 1) {
            carriageReturn.runEnd = 0;
            consider(std::move(carriageReturn));
        } else if (column < from && AppendRun(screen, row, 1, column, carriageReturn.bytes)) {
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
