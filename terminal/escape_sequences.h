// Terminal protocol: the terminal control sequences that the renderer sends, each named once by its mnemonic.
//
// Every sequence used (CSI is ESC [):
//   BEL       Bell                                   BEL (0x07)
//   CR        Carriage Return                        CR (0x0D)
//   LF        Line Feed: down one row, scrolling at the bottom margin   LF (0x0A)
//   IND       Index: down one row, scrolling the region at its bottom margin   ESC D
//   CUP       Cursor Position                        CSI row ; column H   (a 1 may be left out)
//   CUF       Cursor Forward                         CSI n C
//   CUB       Cursor Backward                        CSI n D
//   ED        Erase in Display, 2 = the whole display, 0 = from the cursor to the end   CSI 2 J, CSI J
//   ECH       Erase Character: n cells from the cursor on, the cursor staying   CSI n X
//   SGR       Select Graphic Rendition               CSI params m   (0, 5, 25, 30-37, 40-47, 90-97)
//   DECSTBM   Set Top and Bottom Margins             CSI top ; bottom r   (CSI r: the whole display)
//   DECSC     Save Cursor (its place and rendition)  ESC 7
//   DECRC     Restore Cursor                         ESC 8
//   DECAWM    Autowrap Mode, set and reset           CSI ? 7 h, CSI ? 7 l
//   DECTCEM   Text Cursor Enable Mode, set and reset CSI ? 25 h, CSI ? 25 l
//   DECSCUSR  Set Cursor Style                       CSI n SP q   (1 block, 3 underline; the built-in shapes)
//   XTSAVE    xterm: save a private mode             CSI ? n s
//   XTRESTORE xterm: restore a saved private mode    CSI ? n r
//   DECSET 1036  xterm's metaSendsEscape: Alt keys arrive with an Escape before them   CSI ? 1036 h
//   OSC 12    set the cursor colour                  OSC 12 ; colour BEL
//   OSC 112   the cursor colour back to the terminal's own   OSC 112 BEL
//   DECRQSS   request a setting (here DECSCUSR's)    DCS $ q SP q ST; the answer DCS 1 $ r n SP q ST
//   DA2       secondary device attributes            CSI > c; the answer CSI > kind ; version ; ... c
//   DECSET 2004  bracketed paste: a paste between CSI 200 ~ and CSI 201 ~   CSI ? 2004 h, reset CSI ? 2004 l
// The cursor shapes and the reset of the shape come from the terminal's capabilities (capabilities.h); the ones
// here are the built-in values, those of xterm.
// DECSTBM homes the cursor; ED and the SGR leave it where it is. Nothing here selects the alternate screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace chill::terminal::vt {

inline constexpr std::string_view kBel = "\a";  // BEL: Bell
inline constexpr std::string_view kCr = "\r";   // CR: Carriage Return
inline constexpr std::string_view kInd =
    "\x1b"
    "D";                                                              // IND: Index
inline constexpr std::string_view kLf = "\n";                         // LF: Line Feed
inline constexpr std::string_view kEdAll = "\x1b[2J";                 // ED 2: Erase in Display, all
inline constexpr std::string_view kEdBelow = "\x1b[J";                // ED 0: Erase in Display, cursor to end
inline constexpr std::string_view kSgrReset = "\x1b[m";               // SGR 0: Select Graphic Rendition, reset
inline constexpr std::string_view kDecstbmReset = "\x1b[r";           // DECSTBM: margins back to the whole display
inline constexpr std::string_view kDecsc = "\x1b\x37";                // DECSC: Save Cursor (ESC 7)
inline constexpr std::string_view kDecrc = "\x1b\x38";                // DECRC: Restore Cursor (ESC 8)
inline constexpr std::string_view kDecawmSet = "\x1b[?7h";            // DECAWM set: autowrap on
inline constexpr std::string_view kDecawmReset = "\x1b[?7l";          // DECAWM reset: autowrap off
inline constexpr std::string_view kDectcemSet = "\x1b[?25h";          // DECTCEM set: cursor shown
inline constexpr std::string_view kDectcemReset = "\x1b[?25l";        // DECTCEM reset: cursor hidden
inline constexpr std::string_view kDecscusrBlock = "\x1b[1 q";        // DECSCUSR 1: block cursor
inline constexpr std::string_view kDecscusrUnderline = "\x1b[3 q";    // DECSCUSR 3: underline cursor
inline constexpr std::string_view kDecscusrSteadyBlock = "\x1b[2 q";  // DECSCUSR 2: xterm's own reset
inline constexpr std::string_view kDecscusrConfigured = "\x1b[0 q";   // DECSCUSR 0: the terminal's configured one
// xterm's metaSendsEscape (private mode 1036): saved, set, and restored to what the terminal had.
inline constexpr std::string_view kXtsaveMetaSendsEscape = "\x1b[?1036s";
inline constexpr std::string_view kDecsetMetaSendsEscape = "\x1b[?1036h";
inline constexpr std::string_view kXtrestoreMetaSendsEscape = "\x1b[?1036r";
// The cursor in the light grey of the program's text, and back in the terminal's own colour.
inline constexpr std::string_view kOscCursorColourGrey = "\x1b]12;rgb:c0/c0/c0\a";
inline constexpr std::string_view kOscCursorColourReset = "\x1b]112\a";
// The questions of the take-over: the cursor's shape (DECRQSS for DECSCUSR) and who the terminal is (DA2).
inline constexpr std::string_view kDecrqssCursorShape = "\x1bP$q q\x1b\\";
inline constexpr std::string_view kDa2 = "\x1b[>c";
// Bracketed paste (private mode 2004): a paste arrives between ESC [ 200 ~ and ESC [ 201 ~.
inline constexpr std::string_view kDecsetBracketedPaste = "\x1b[?2004h";
inline constexpr std::string_view kDecrstBracketedPaste = "\x1b[?2004l";

// DEC private modes.
inline constexpr int kDecawm = 7;    // autowrap
inline constexpr int kDectcem = 25;  // the cursor shown

// SGR parameters.
inline constexpr int kSgrBlink = 5;
inline constexpr int kSgrNoBlink = 25;
inline constexpr int kSgrForeground = 30;        // + ANSI colour 0 to 7 (black, red, green, yellow, blue, ...)
inline constexpr int kSgrBrightForeground = 90;  // + ANSI colour 0 to 7, in its bright form
inline constexpr int kSgrBackground = 40;        // + ANSI colour 0 to 7

inline void AppendNumber(std::string& out, int value) {
    if (value < 0) value = 0;
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) out += digits[--count];
}

// CUP: Cursor Position (1-based).
inline void AppendCup(std::string& out, int row, int column) {
    out += "\x1b[";
    if (row != 1 || column != 1) {
        if (row != 1) AppendNumber(out, row);
        if (column != 1) {
            out += ';';
            AppendNumber(out, column);
        }
    }
    out += 'H';
}

// CUF: Cursor Forward by count columns.
inline void AppendCuf(std::string& out, int count) {
    out += "\x1b[";
    if (count != 1) AppendNumber(out, count);
    out += 'C';
}

// CUB: Cursor Backward by count columns.
inline void AppendCub(std::string& out, int count) {
    out += "\x1b[";
    if (count != 1) AppendNumber(out, count);
    out += 'D';
}

// ECH: Erase Character, count cells from the cursor on.
inline void AppendEch(std::string& out, int count) {
    out += "\x1b[";
    if (count != 1) AppendNumber(out, count);
    out += 'X';
}

// DECSTBM: Set Top and Bottom Margins (the scroll region).
inline void AppendDecstbm(std::string& out, int top, int bottom) {
    out += "\x1b[";
    AppendNumber(out, top);
    out += ';';
    AppendNumber(out, bottom);
    out += 'r';
}

// DECSCUSR: Set Cursor Style n.
inline void AppendDecscusr(std::string& out, int style) {
    out += "\x1b[";
    AppendNumber(out, style);
    out += " q";
}

// SGR: Select Graphic Rendition with the given parameters (none: nothing is appended).
inline void AppendSgr(std::string& out, const int* parameters, std::size_t count) {
    if (count == 0) return;
    out += "\x1b[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ';';
        AppendNumber(out, parameters[i]);
    }
    out += 'm';
}

// DECSET and DECRST: DEC private modes set or reset, several in one sequence (none: nothing is appended).
inline void AppendDecPrivateModes(std::string& out, const int* modes, std::size_t count, char final) {
    if (count == 0) return;
    out += "\x1b[?";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ';';
        AppendNumber(out, modes[i]);
    }
    out += final;
}
inline void AppendDecset(std::string& out, const int* modes, std::size_t count) {
    AppendDecPrivateModes(out, modes, count, 'h');
}
inline void AppendDecrst(std::string& out, const int* modes, std::size_t count) {
    AppendDecPrivateModes(out, modes, count, 'l');
}

// The length of the DEC private mode set or reset (CSI ? Pm h or l) at the start of `text`, 0 where there is none.
inline std::size_t LeadingDecPrivateModes(std::string_view text) {
    if (!text.starts_with("\x1b[?")) return 0;
    std::size_t at = 3;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == ';')) ++at;
    if (at == 3 || at == text.size() || (text[at] != 'h' && text[at] != 'l')) return 0;
    return at + 1;
}

// Appends `text`; a DEC private mode set or reset at its start that follows one of the same kind at the end of
// `out` joins it as one sequence ("\x1b[?1036h" and "\x1b[?1h\x1b=" become "\x1b[?1036;1h\x1b=").
inline void AppendJoined(std::string& out, std::string_view text) {
    const std::size_t leading = LeadingDecPrivateModes(text);
    const std::size_t last = out.rfind("\x1b[?");
    if (leading != 0 && last != std::string::npos &&
        LeadingDecPrivateModes(std::string_view(out).substr(last)) == out.size() - last &&
        out.back() == text[leading - 1]) {
        out.back() = ';';
        out += text.substr(3);
        return;
    }
    out += text;
}

// The concatenation of fixed sequences as one constant, for strings that must exist before anything runs.
template <const std::string_view&... parts>
struct Joined {
    static constexpr std::array<char, (parts.size() + ... + 0)> storage = [] {
        std::array<char, (parts.size() + ... + 0)> result{};
        std::size_t at = 0;
        for (std::string_view part : {parts...}) {
            for (char c : part) result[at++] = c;
        }
        return result;
    }();
    static constexpr std::string_view value{storage.data(), storage.size()};
};

}  // namespace chill::terminal::vt
