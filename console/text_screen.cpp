// The text screen model: cells, cursor with its pending-wrap state, colours, the text window and the key-label row.
#include "console/text_screen.h"

#include <algorithm>

#include "console/control_codes.h"
#include "errors/errors.h"

namespace chill {
namespace {

// The most scrolls worth replaying with the terminal's own scroll; beyond that a redraw is as cheap.
constexpr std::size_t kMaxRecordedScrolls = kScreenHeight;

// An omitted argument passes, so the checks that follow in the callers need only an upper limit
// where zero is allowed, as with visible in MoveCursor.
bool OutsideByte(const std::optional<int>& argument) {
    return argument.has_value() && (*argument < 0 || *argument > 255);
}

}  // namespace

// The fill agrees with the initial blankIn_ of 0x07, so a ClearScreen in the starting colours has
// no cells to rewrite while nothing has been written.
TextScreen::TextScreen() { cells_.fill(Cell{' ', 0x07}); }

std::string TextScreen::rowText(int row) const {
    std::string text(width, ' ');
    for (int column = 1; column <= width; ++column) text[column - 1] = static_cast<char>(cell(row, column).glyph);
    return text;
}

// --- Helpers ------------------------------------------------------------------------------------------------

void TextScreen::StartUsing() {
    used_ = true;
    // The scroll that StartScreen put off happens here, once: FirstOperation comes here only while
    // used_ is false, and nothing sets used_ back to false.
    if (scrollAtFirstOperation_) {
        scrollAtFirstOperation_ = false;
        ScrollWindow();
    }
}

void TextScreen::PlaceCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Blanks take the current attribute, so the row shows the current background. The blank mark is
// dropped because other rows may hold text or other colours; ClearScreen sets it again once all
// rows are done.
void TextScreen::BlankRow(int row) {
    std::fill_n(cells_.begin() + Index(row, 1), width, Cell{' ', attribute_});
    blankIn_ = kNotBlank;
}

void TextScreen::PutGlyph(std::uint8_t byte) {
    // The wrap waits for the next glyph: writing column 80 leaves the cursor at 81, so a full
    // bottom row does not scroll until more text comes. Without this step column 81 would index
    // the first cell of the next row, and on row 25 the place just past the array.
    if (pendingWrap()) NewLine();
    cells_[Index(cursorRow_, cursorColumn_)] = Cell{byte, attribute_};
    blankIn_ = kNotBlank;
    PlaceCursor(cursorRow_, cursorColumn_ + 1);
}

void TextScreen::NoteScroll(ScreenChanges::Scroll kind) {
    if (scrollsDropped_) return;
    // Twenty-five scrolls are kept; the 26th empties the list, since replaying only part of them
    // would give a wrong picture. Later scrolls are then ignored until TakeChanges or ClearScreen
    // resets the flag.
    if (changes_.scrolls.size() >= kMaxRecordedScrolls) {
        changes_.scrolls.clear();
        scrollsDropped_ = true;
        return;
    }
    changes_.scrolls.push_back(kind);
}

void TextScreen::DrawKeyLabelRow() {
    // PutGlyph moves the cursor, so the caller's place, a pending wrap included, is saved here and
    // put back at the end.
    const int savedRow = cursorRow_;
    const int savedColumn = cursorColumn_;
    if (!keyLabelsOn_) {
        BlankRow(height);
    } else {
        PlaceCursor(height, 1);
        // Ten fields of eight columns fill the row exactly. Keys 1 to 9 take one digit and 7
        // spaces, key 10 takes two digits and 6 spaces. The last space lands in column 80 and
        // leaves the cursor at 81, so PutGlyph never wraps here and the window does not scroll.
        for (int key = 1; key <= width / 8; ++key) {
            if (key >= 10) PutGlyph(static_cast<std::uint8_t>('0' + key / 10));
            PutGlyph(static_cast<std::uint8_t>('0' + key % 10));
            const int label = key >= 10 ? 5 : 6;
            for (int i = 0; i < label + 1; ++i) PutGlyph(' ');
        }
    }
    PlaceCursor(savedRow, savedColumn);
}

// --- Screen operations --------------------------------------------------------------------------------------

void TextScreen::StartScreen(int row, int column) {
    row = std::clamp(row, 1, height);
    column = std::clamp(column, 1, width);
    // Row 25 lies outside the window, so the cursor moves up to row 24. The matching scroll is
    // only noted, which leaves the cells untouched if no screen operation ever follows.
    if (row == height) {
        row = height - 1;
        scrollAtFirstOperation_ = true;
    }
    PlaceCursor(row, column);
}

void TextScreen::EndScreen() {
    if (!used_) return;
    keyLabelsOn_ = false;
    BlankRow(height);
}

void TextScreen::ClearScreen() {
    FirstOperation();
    // A screen that is blank in the current colours already (nothing written since the last clear) stays as it is.
    if (blankIn_ != attribute_ || keyLabelsOn_) {
        // The loop covers rows 1 to 24; DrawKeyLabelRow then blanks row 25 or redraws its labels
        // in the current colours.
        for (int row = windowTop; row <= windowBottom; ++row) BlankRow(row);
        DrawKeyLabelRow();
        // This must follow the blanking, because BlankRow resets the mark each time. With key
        // labels on, row 25 holds digits, so the mark stays at kNotBlank and the next clear does
        // the full work again.
        if (!keyLabelsOn_) blankIn_ = attribute_;
    }
    PlaceCursor(windowTop, 1);
    changes_.cleared = true;
    changes_.clearAttribute = attribute_;
    // Scrolls from before the clear have nothing left to show, so recording starts afresh; the
    // bell count is kept.
    changes_.scrolls.clear();
    scrollsDropped_ = false;
}

void TextScreen::SelectScreenMode(const std::optional<int>& mode, const std::optional<int>& colourSwitch,
                                  const std::optional<int>& activePage, const std::optional<int>& visualPage) {
    const bool anyGiven = mode || colourSwitch || activePage || visualPage;
    if (!anyGiven || OutsideByte(mode) || OutsideByte(colourSwitch) || OutsideByte(activePage) ||
        OutsideByte(visualPage)) {
        RaiseError(kIllegalFunctionCall);
    }
    if (mode.value_or(0) != 0) RaiseError(kIllegalFunctionCall);
    // The display has one page.
    if (activePage.value_or(0) != 0 || visualPage.value_or(0) != 0) RaiseError(kIllegalFunctionCall);
    // Reached only with valid arguments, so a refused call neither marks the screen as used nor
    // triggers the postponed scroll. The colour switch may be any byte and has no effect.
    FirstOperation();
    // The display is always in colour text mode 0: nothing changes.
}

void TextScreen::MoveCursor(const std::optional<int>& row, const std::optional<int>& column,
                            const std::optional<int>& visible, const std::optional<int>& firstLine,
                            const std::optional<int>& lastLine) {
    if (OutsideByte(row) || OutsideByte(column) || OutsideByte(visible) || OutsideByte(firstLine) ||
        OutsideByte(lastLine)) {
        RaiseError(kIllegalFunctionCall);
    }
    // Row 25 can be addressed only while the key labels are off; with them on, 24 is the last row
    // accepted.
    if (row) {
        const bool inWindow = *row >= windowTop && *row <= windowBottom;
        const bool keyLabelRow = *row == height && !keyLabelsOn_;
        if (!inWindow && !keyLabelRow) RaiseError(kIllegalFunctionCall);
    }
    if (column && (*column < 1 || *column > width)) RaiseError(kIllegalFunctionCall);
    if (visible && *visible > 1) RaiseError(kIllegalFunctionCall);
    if ((firstLine && *firstLine > 31) || (lastLine && *lastLine > 31)) RaiseError(kIllegalFunctionCall);
    if (lastLine && !firstLine) RaiseError(kIllegalFunctionCall);
    FirstOperation();
    // An omitted coordinate keeps its present value, so giving only a row can carry a pending wrap
    // at column 81 to that row.
    PlaceCursor(row.value_or(cursorRow_), column.value_or(cursorColumn_));
    if (visible) cursorVisible_ = *visible == 1;
    if (firstLine) cursorFirstLine_ = *firstLine;
    if (lastLine) cursorLastLine_ = *lastLine;
}

void TextScreen::SetColour(const std::optional<int>& foreground, const std::optional<int>& background,
                           const std::optional<int>& border) {
    if (!foreground && !background && !border) RaiseError(kIllegalFunctionCall);
    if (OutsideByte(foreground) || OutsideByte(background) || OutsideByte(border)) RaiseError(kIllegalFunctionCall);
    if ((foreground && *foreground > 31) || (background && *background > 15) || (border && *border > 15)) {
        RaiseError(kIllegalFunctionCall);
    }
    FirstOperation();
    if (foreground) foreground_ = *foreground;
    if (background) background_ = *background;
    if (border) border_ = *border;
    // Cells already on the screen keep their attributes; only later writes use the new one.
    // Foreground 20 on background 1 gives 4 | 0x10 | 0x80 = 0x94. The border is stored but takes
    // no part in the attribute.
    attribute_ = MakeAttribute(foreground_, background_);
}

void TextScreen::WriteText(std::string_view text) {
    for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void TextScreen::WriteChar(std::uint8_t byte) {
    FirstOperation();
    const bool inWindow = cursorRow_ >= windowTop && cursorRow_ <= windowBottom;
    switch (byte) {
        case control::kBell:
            SoundBell();
            return;
        case control::kTab: {
            bool done = false;
            // Spaces are written up to and including the next column divisible by 8: from column 3
            // they fill 3 to 8 and the cursor ends at 9. The column is read before PutGlyph moves
            // the cursor, and a pending wrap counts as column 1 of the next row.
            while (!done) {
                const int column = pendingWrap() ? 1 : cursorColumn_;
                PutGlyph(' ');
                done = column % 8 == 0;
            }
            return;
        }
        case control::kLineFeed:
        // Either byte makes a complete new line, so CR followed by LF advances two rows.
        case control::kCarriageReturn:
            NewLine();
            return;
        case control::kHome:
            PlaceCursor(windowTop, 1);
            return;
        case control::kFormFeed:
            ClearScreen();
            return;
        case control::kCursorRight:
            // At column 80 or in the pending-wrap state the cursor goes to the start of the next
            // row, but stays put on rows 24 and 25. This move never creates a pending wrap or
            // scrolls.
            if (cursorColumn_ + 1 <= width) {
                PlaceCursor(cursorRow_, cursorColumn_ + 1);
            } else if (inWindow && cursorRow_ != windowBottom) {
                PlaceCursor(cursorRow_ + 1, 1);
            }
            return;
        case control::kCursorLeft:
            // From the pending-wrap state this goes to column 80, which cancels the wrap.
            if (cursorColumn_ - 1 >= 1) {
                PlaceCursor(cursorRow_, cursorColumn_ - 1);
            } else if (inWindow && cursorRow_ != windowTop) {
                PlaceCursor(cursorRow_ - 1, width);
            }
            return;
        case control::kCursorUp:
            if (inWindow && cursorRow_ != windowTop) PlaceCursor(cursorRow_ - 1, cursorColumn_);
            return;
        case control::kCursorDown:
            if (inWindow && cursorRow_ != windowBottom) PlaceCursor(cursorRow_ + 1, cursorColumn_);
            return;
        default:
            PutGlyph(byte);
            return;
    }
}

void TextScreen::ShowGlyph(std::uint8_t byte) {
    FirstOperation();
    PutGlyph(byte);
}

void TextScreen::NewLine() {
    FirstOperation();
    // From row 25 the cursor returns to the window, at the start of row 24, after the window has
    // scrolled.
    if (cursorRow_ == windowBottom || cursorRow_ == height) {
        ScrollWindow();
        PlaceCursor(windowBottom, 1);
    } else {
        PlaceCursor(cursorRow_ + 1, 1);
    }
}

void TextScreen::ScrollWindow() {
    // Rows 2 to 24 move up one; the end of the source range is the first cell of row 25, which
    // stays as it is. Copying forward is correct for this overlap because the destination starts
    // before the source.
    std::copy(cells_.begin() + Index(windowTop + 1, 1), cells_.begin() + Index(windowBottom + 1, 1),
              cells_.begin() + Index(windowTop, 1));
    BlankRow(windowBottom);
    ++scrollCount_;
    NoteScroll(ScreenChanges::Scroll::Window);
}

void TextScreen::SoundBell() { ++changes_.bells; }

void TextScreen::SetKeyLabels(bool on) {
    FirstOperation();
    keyLabelsOn_ = on;
    DrawKeyLabelRow();
}

// Unlike WriteChar, this does not call FirstOperation, so plain output alone leaves used_ false
// and EndScreen does nothing.
void TextScreen::PlainChar(std::uint8_t byte) {
    switch (byte) {
        case control::kBell:
            SoundBell();
            return;
        case control::kBackspace:
            if (cursorColumn_ > 1) PlaceCursor(cursorRow_, std::min(cursorColumn_, width + 1) - 1);
            return;
        case control::kCarriageReturn:
            PlaceCursor(cursorRow_, 1);
            return;
        case control::kLineFeed:
            // The column is kept, so only CR returns to the left edge.
            if (cursorRow_ < height) {
                PlaceCursor(cursorRow_ + 1, cursorColumn_);
                return;
            }
            // The console's own output scrolls the whole display, the key-label row included.
            std::copy(cells_.begin() + Index(2, 1), cells_.end(), cells_.begin());
            std::fill_n(cells_.begin() + Index(height, 1), width, Cell{' ', 0x07});
            blankIn_ = kNotBlank;
            ++scrollCount_;
            NoteScroll(ScreenChanges::Scroll::WholeDisplay);
            return;
        default:
            if (pendingWrap()) {
                // CR comes first so that LF, which keeps the column, lands on column 1 and ends
                // the pending wrap.
                PlainChar(control::kCarriageReturn);
                PlainChar(control::kLineFeed);
            }
            cells_[Index(cursorRow_, cursorColumn_)].glyph = byte;
            blankIn_ = kNotBlank;
            PlaceCursor(cursorRow_, cursorColumn_ + 1);
            return;
    }
}

ScreenChanges TextScreen::TakeChanges() {
    ScreenChanges taken = std::move(changes_);
    // Moving from the struct leaves its flag and bell count in place, so a fresh value is needed
    // to avoid reporting them twice.
    changes_ = ScreenChanges{};
    scrollsDropped_ = false;
    return taken;
}

}  // namespace chill
