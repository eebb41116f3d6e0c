// The text screen: a pure model of the 80x25 console (cells of character byte and attribute, one cursor, one
// current colour, the text window of rows 1 to 24 and the key-label row 25). It knows no terminal: the host
// layer renders it and is told what happened since its last look (scrolls, bells) through TakeChanges.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chill {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// What the screen did since the host layer last looked, in order, for a renderer that wants to reproduce
// scrolls with the terminal's own scroll instead of redrawing rows.
struct ScreenChanges {
    enum class Scroll : std::uint8_t { Window, WholeDisplay };
    std::vector<Scroll> scrolls;  // empty after a clear, or when there were too many to be worth replaying
    bool cleared = false;         // the whole screen was blanked (in the colours of `clearAttribute`)
    std::uint8_t clearAttribute = 0x07;
    int bells = 0;
};

class TextScreen {
public:
    static constexpr int width = kScreenWidth;
    static constexpr int height = kScreenHeight;
    static constexpr int windowTop = 1;
    static constexpr int windowBottom = kScreenHeight - 1;
    static constexpr int pendingWrapColumn = kScreenWidth + 1;

    TextScreen();

    // --- State -------------------------------------------------------------------------------------------
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }  // 81 is the pending-wrap state
    bool pendingWrap() const { return cursorColumn_ > width; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    int border() const { return border_; }
    std::uint8_t attribute() const { return attribute_; }
    bool keyLabelsOn() const { return keyLabelsOn_; }
    bool cursorVisible() const { return cursorVisible_; }  // shown while the program prints (MoveCursor)
    int cursorFirstLine() const { return cursorFirstLine_; }
    int cursorLastLine() const { return cursorLastLine_; }
    const Cell& cell(int row, int column) const { return cells_[Index(row, column)]; }
    // The characters of a row (80 bytes), for tests and diagnostics.
    std::string rowText(int row) const;
    // Counts every window scroll since the start; the line editor follows its entry across scrolls with it.
    std::uint64_t scrollCount() const { return scrollCount_; }
    // Whether any screen operation has run (EndScreen does nothing otherwise).
    bool used() const { return used_; }

    // --- Screen operations (arguments out of range raise error 5 before anything changes) ----------------
    void ClearScreen();
    void SelectScreenMode(const std::optional<int>& mode, const std::optional<int>& colourSwitch = {},
                          const std::optional<int>& activePage = {}, const std::optional<int>& visualPage = {});
    void MoveCursor(const std::optional<int>& row, const std::optional<int>& column,
                    const std::optional<int>& visible = {}, const std::optional<int>& firstLine = {},
                    const std::optional<int>& lastLine = {});
    void SetColour(const std::optional<int>& foreground, const std::optional<int>& background = {},
                   const std::optional<int>& border = {});
    // Writes one byte at the cursor: a glyph, or the control function of a control code (control_codes.h).
    void WriteChar(std::uint8_t byte);
    void WriteText(std::string_view text);
    void NewLine();
    void ScrollWindow();
    // Takes over the console with the cursor where the console had it (a cursor on row 25 starts on row 24,
    // and the window scrolls once at the first screen operation).
    void StartScreen(int row = 1, int column = 1);
    // The end of the program: key labels off and row 25 blanked, when the screen was used.
    void EndScreen();

    // --- The editor's and the run-time's own operations -------------------------------------------------
    // A printable glyph at the cursor, for every byte (control characters show their symbols).
    void ShowGlyph(std::uint8_t byte);
    void SetKeyLabels(bool on);  // draws or blanks row 25 at once, keeping the cursor
    // Plain output on the console: a glyph at the console's cursor that keeps the cell's colours; CR and LF
    // move that cursor as a teletype does (LF on row 25 scrolls the whole display).
    void PlainChar(std::uint8_t byte);
    // The one setter of the cursor's place (column 81 is the pending-wrap state); nothing else changes.
    void PlaceCursor(int row, int column);

    // --- For the host layer ----------------------------------------------------------------------------
    ScreenChanges TakeChanges();

private:
    static int Index(int row, int column) { return (row - 1) * width + (column - 1); }
    void PutGlyph(std::uint8_t byte);
    // The bell sounds on the console only through byte 7 (WriteChar, PlainChar), so that the output router can
    // send it to a redirected output instead.
    void SoundBell();
    void BlankRow(int row);
    void DrawKeyLabelRow();
    void FirstOperation() {
        if (!used_) StartUsing();
    }
    void StartUsing();
    void NoteScroll(ScreenChanges::Scroll kind);

    static constexpr int kNotBlank = -1;

    std::array<Cell, std::size_t{kScreenWidth} * kScreenHeight> cells_{};
    // The attribute in which every cell is a blank, or kNotBlank; every change of a cell sets kNotBlank.
    int blankIn_ = 0x07;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    int border_ = 0;
    std::uint8_t attribute_ = 0x07;
    bool keyLabelsOn_ = false;
    bool cursorVisible_ = false;
    int cursorFirstLine_ = 6;
    int cursorLastLine_ = 7;
    bool used_ = false;
    bool scrollAtFirstOperation_ = false;
    std::uint64_t scrollCount_ = 0;
    ScreenChanges changes_;
    bool scrollsDropped_ = false;  // more scrolls since the host last looked than are worth replaying
};

// The attribute byte of a colour pair: bits 0-3 the foreground, 4-6 the background, 7 blinking.
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) | (foreground >= 16 ? 0x80 : 0));
}

}  // namespace chill
