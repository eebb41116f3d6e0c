// The line editor: reads one entry of up to 255 characters at the cursor, shows it while it is typed, and
// returns it when Enter is pressed. A break or the end of redirected input ends the program instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/program_io.h"

namespace chill {

class LineEditor {
public:
    static constexpr std::size_t maxLength = 255;
    static constexpr std::size_t batchSize = 16;

    explicit LineEditor(ProgramIo& io);

    // Edits at the current cursor until Enter; the cursor stays where it stood when Enter was pressed.
    std::string ReadLine();

    // The state, for tests.
    const std::string& entry() const { return entry_; }
    std::size_t cursorIndex() const { return cursor_; }
    bool insertMode() const { return insertMode_; }

private:
    // Handling of one key that is not a character; returns true when the entry is complete.
    bool HandleKey(KeyCode key);

    // Editing operations: each changes the entry and its cursor index, then shows the change.
    void EnterBatch();
    void EnterCharacters(std::string_view characters);
    void DeleteBackward();
    void DeleteUnderCursor();
    void DeleteToEnd();
    void EraseEntry();
    void MoveTo(std::size_t index);
    void MoveWordLeft();
    void MoveWordRight();
    void MoveRight();
    void ToggleKeyLabels();

    // Showing the entry: the tail from `from` is written again (and cells no longer used are blanked), then
    // the screen cursor goes back to the cursor index.
    void Show(std::size_t from, std::size_t oldLength);
    void MoveScreenCursorTo(std::size_t index);
    void ShowCursorOffPendingWrap();
    std::uint8_t CharacterAt(std::size_t index) const;
    CursorShape WaitingShape() const;

    ProgramIo& io_;
    TextScreen& screen_;
    bool echo_;  // the entry is shown while edited unless neither stream is the console
    std::string entry_;
    std::size_t cursor_ = 0;
    bool insertMode_ = false;
    std::string batch_;
    std::size_t screenIndex_ = 0;  // the entry position at which the screen cursor stands
};

}  // namespace chill
