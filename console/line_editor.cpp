// The line editor: one named operation per editing key, each touching only the entry and its cursor index, and
// one drawing step that rewrites only the changed tail through the text screen.
#include "console/line_editor.h"

#include <algorithm>

#include "console/control_codes.h"
#include "errors/errors.h"

namespace chill {
namespace {

// Only ASCII letters and digits count, so an apostrophe, an underscore or a byte above 127 splits
// a word for the word moves.
bool IsWordCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEditor::LineEditor(ProgramIo& io) : io_(io), screen_(io.screen), echo_(io.inputIsConsole || io.outputIsConsole()) {}

std::string LineEditor::ReadLine() {
    entry_.clear();
    cursor_ = 0;
    insertMode_ = false;
    batch_.clear();
    screenIndex_ = 0;
    // Output before the entry may have ended in the last column. Both indexes are 0 here, so the
    // blank behind the empty entry is what gets written.
    ShowCursorOffPendingWrap();

    for (;;) {
        // Characters gather in the batch while more keys are waiting, so a fast run is drawn once;
        // it must be entered before the wait, or typed text would stay invisible.
        if (!io_.keys.KeyWaiting()) EnterBatch();
        const KeyCode key = io_.keys.ReadKey(WaitingShape());
        if (IsEntryCharacter(key)) {
            batch_.push_back(static_cast<char>(key));
            if (batch_.size() == batchSize) EnterBatch();
            continue;
        }
        // The key must act on the entry as typed so far, and Enter must not lose characters still
        // in the batch.
        EnterBatch();
        if (HandleKey(key)) break;
    }

    // An entry holds no NUL, tab or line end (the editor enters none), so it goes out unchanged.
    if (!io_.outputIsConsole()) io_.output.WriteUnchanged(entry_);
    return entry_;
}

bool LineEditor::HandleKey(KeyCode key) {
    switch (key) {
        case kKeyEnter:
            return true;
        case kKeyInsertOff:
            insertMode_ = false;
            break;
        case kKeyBackspace:
            DeleteBackward();
            break;
        case kKeyDelete:
            DeleteUnderCursor();
            break;
        case kKeyTab:
            // Tab stops count from the start of the entry, not from the screen's column: index 10
            // gives 6 blanks and index 8 gives 8, both ending at 16. In overwrite mode the blanks
            // replace what is there.
            EnterCharacters(std::string(8 - cursor_ % 8, ' '));
            break;
        case kKeyInsert:
            insertMode_ = !insertMode_;
            break;
        case kKeyToggleLabels:
            ToggleKeyLabels();
            break;
        case kKeyLeft:
            insertMode_ = false;
            // The index is unsigned, so stepping left from 0 would wrap to a huge value.
            if (cursor_ > 0) MoveTo(cursor_ - 1);
            break;
        case kKeyRight:
            insertMode_ = false;
            MoveRight();
            break;
        case kKeyHome:
            insertMode_ = false;
            MoveTo(0);
            break;
        case kKeyEnd:
            insertMode_ = false;
            MoveTo(entry_.size());
            break;
        case kKeyWordLeft:
            insertMode_ = false;
            MoveWordLeft();
            break;
        case kKeyWordRight:
            insertMode_ = false;
            MoveWordRight();
            break;
        case kKeyEraseToEnd:
            insertMode_ = false;
            DeleteToEnd();
            break;
        case kKeyEscape:
        case kKeyEraseLine:
            insertMode_ = false;
            EraseEntry();
            break;
        case kKeyBreak:
            // Whatever is next written at the cursor then begins behind the entry instead of over
            // its tail.
            MoveTo(entry_.size());
            EndOnBreak();
        case kKeyEndOfInput:
            MoveTo(entry_.size());
            RaiseError(kInputPastEndOfFile);
        default:
            if (SoundsBell(key)) io_.output.SoundBell();
            break;  // every other key has no action
    }
    return false;
}

// --- Editing operations ---------------------------------------------------------------------------------------

void LineEditor::EnterBatch() {
    if (batch_.empty()) return;
    EnterCharacters(batch_);
    batch_.clear();
}

void LineEditor::EnterCharacters(std::string_view characters) {
    const std::size_t oldLength = entry_.size();
    // Overwriting lengthens the entry only by what passes its end: 5 characters at index 8 of 10
    // give max(10, 13) = 13, while inserting them gives 15.
    const std::size_t newLength =
        insertMode_ ? oldLength + characters.size() : std::max(oldLength, cursor_ + characters.size());
    // The group is refused whole: 10 characters at the end of an entry of 250 change neither entry
    // nor cursor.
    if (newLength > maxLength) {
        io_.output.SoundBell();
        return;
    }
    const std::size_t from = cursor_;
    if (cursor_ == oldLength) {
        entry_.append(characters);  // at the end, inserting and overwriting are the same
    } else if (insertMode_) {
        entry_.insert(cursor_, characters);
    } else {
        // Five characters at index 8 of 10 replace the last two, and the other three extend the
        // entry.
        entry_.replace(cursor_, std::min(characters.size(), oldLength - cursor_), characters);
    }
    cursor_ += characters.size();
    Show(from, oldLength);
}

void LineEditor::DeleteBackward() {
    if (entry_.empty()) return;
    const std::size_t oldLength = entry_.size();
    // At index 0 the cursor stays and the first character is erased instead.
    if (cursor_ > 0) --cursor_;
    entry_.erase(cursor_, 1);
    Show(cursor_, oldLength);
}

void LineEditor::DeleteUnderCursor() {
    if (cursor_ >= entry_.size()) return;
    const std::size_t oldLength = entry_.size();
    entry_.erase(cursor_, 1);
    Show(cursor_, oldLength);
}

void LineEditor::DeleteToEnd() {
    const std::size_t oldLength = entry_.size();
    // This can only shorten, because the cursor index never exceeds the entry's length.
    entry_.resize(cursor_);
    Show(cursor_, oldLength);
}

void LineEditor::EraseEntry() {
    const std::size_t oldLength = entry_.size();
    entry_.clear();
    cursor_ = 0;
    Show(0, oldLength);
}

// The index is not checked; callers pass 0 up to the entry's length, where the length means just
// behind the last character.
void LineEditor::MoveTo(std::size_t index) {
    cursor_ = index;
    if (!echo_) return;
    MoveScreenCursorTo(cursor_);
    ShowCursorOffPendingWrap();
}

void LineEditor::MoveRight() {
    if (cursor_ < entry_.size()) {
        MoveTo(cursor_ + 1);
    } else {
        // ReadLine emptied the batch before this key, so the blank stands alone there and is
        // entered before the next wait or the next editing key.
        batch_.push_back(' ');  // a blank entered as if typed
    }
}

void LineEditor::MoveWordLeft() {
    // Separators are skipped first, then the word: in "one two", index 7 goes to 4, and 4 goes to
    // 0.
    std::size_t i = cursor_;
    while (i > 0 && !IsWordCharacter(CharacterAt(i - 1))) --i;
    while (i > 0 && IsWordCharacter(CharacterAt(i - 1))) --i;
    MoveTo(i);
}

void LineEditor::MoveWordRight() {
    // The reverse order lands on the next word's start: in "one two", index 1 goes to 4. Without a
    // next word it stops at the entry's end.
    std::size_t i = cursor_;
    while (i < entry_.size() && IsWordCharacter(CharacterAt(i))) ++i;
    while (i < entry_.size() && !IsWordCharacter(CharacterAt(i))) ++i;
    MoveTo(i);
}

void LineEditor::ToggleKeyLabels() { screen_.SetKeyLabels(!screen_.keyLabelsOn()); }

// --- Showing the entry ----------------------------------------------------------------------------------------

void LineEditor::Show(std::size_t from, std::size_t oldLength) {
    if (!echo_) return;
    if (from < std::max(entry_.size(), oldLength)) {
        MoveScreenCursorTo(from);
        for (std::size_t i = from; i < entry_.size(); ++i) screen_.ShowGlyph(CharacterAt(i));
        // Cutting "abcde" at index 2 writes three blanks over the old tail, leaving the screen
        // cursor at 5 until it is walked back to 2.
        for (std::size_t i = std::max(from, entry_.size()); i < oldLength; ++i) screen_.ShowGlyph(' ');
        screenIndex_ = std::max({from, entry_.size(), oldLength});
    }
    MoveScreenCursorTo(cursor_);
    ShowCursorOffPendingWrap();
}

void LineEditor::MoveScreenCursorTo(std::size_t index) {
    // Moves are relative to screenIndex_, so the entry's starting row and column need not be
    // known, even after the window scrolls.
    while (screenIndex_ > index) {
        screen_.WriteChar(control::kCursorLeft);
        --screenIndex_;
    }
    while (screenIndex_ < index) {
        // Moving right rewrites characters already shown in those cells, so the picture does not
        // change.
        screen_.ShowGlyph(CharacterAt(screenIndex_));
        ++screenIndex_;
    }
}

// A cursor right behind a character in column 80 is shown at column 1 of the next row: the character under it
// is written again there (scrolling the window at its last row) and the cursor moved back onto it.
void LineEditor::ShowCursorOffPendingWrap() {
    if (!echo_ || !screen_.pendingWrap()) return;
    // The glyph and the step back cancel out, so screenIndex_ stays right. It must already equal
    // cursor_, or the wrong character would be written.
    screen_.ShowGlyph(CharacterAt(cursor_));
    screen_.WriteChar(control::kCursorLeft);
}

std::uint8_t LineEditor::CharacterAt(std::size_t index) const {
    // Reading at the entry's length is normal, as the cursor may stand there, and yields a blank.
    return index < entry_.size() ? static_cast<std::uint8_t>(entry_[index]) : std::uint8_t{' '};
}

CursorShape LineEditor::WaitingShape() const {
    if (!echo_) return CursorShape::Hidden;
    return insertMode_ ? CursorShape::HalfBlock : CursorShape::Underline;
}

}  // namespace chill
