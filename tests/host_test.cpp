// What every host shares, in-process: the meaning of every key (one table for the terminal, the Windows console and
// the web page) and the view of the screen on a window of any size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/key_meanings.h"
#include "host/screen_view.h"

namespace chill {
namespace {

// The key table as the editor must see it: each named key with no modifier, Shift, Ctrl, Ctrl-Shift, Alt, Meta.
TEST(KeyMeanings, EveryNamedKeyWithEveryModifierClass) {
    // The loop tries seven modifier combinations against these four columns, so Ctrl-Shift has to
    // agree with `ctrl`, and both Meta-Shift and Alt-Ctrl with `alt`. A key whose meaning differs
    // within one of these classes would need a column of its own.
    struct Case {
        NamedKey key;
        KeyCode plain, shifted, ctrl, alt;
    };
    // Two rows break the pattern of the last column, where Alt otherwise makes a key do nothing:
    // Function rings the bell with each modifier and does nothing only when plain, and Break stays
    // the break throughout.
    const Case cases[] = {
        {NamedKey::Up, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
        {NamedKey::Down, kKeyBell, kKeyBell, kKeyNoAction, kKeyNoAction},
        {NamedKey::Right, kKeyRight, kKeyRight, kKeyWordRight, kKeyNoAction},
        {NamedKey::Left, kKeyLeft, kKeyLeft, kKeyWordLeft, kKeyNoAction},
        {NamedKey::Home, kKeyHome, kKeyHome, kKeyBell, kKeyNoAction},
        {NamedKey::End, kKeyEnd, kKeyEnd, kKeyEraseToEnd, kKeyNoAction},
        {NamedKey::Insert, kKeyInsert, kKeyInsert, kKeyNoAction, kKeyNoAction},
        {NamedKey::Delete, kKeyDelete, kKeyDelete, kKeyNoAction, kKeyNoAction},
        {NamedKey::PageUp, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
        {NamedKey::PageDown, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
        {NamedKey::BackTab, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction},
        {NamedKey::Function, kKeyNoAction, kKeyBell, kKeyBell, kKeyBell},
        {NamedKey::Clear, kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction},
        {NamedKey::Enter, kKeyEnter, kKeyEnter, kKeyInsertOff, kKeyNoAction},
        {NamedKey::Tab, kKeyTab, kKeyBell, kKeyNoAction, kKeyNoAction},
        {NamedKey::Escape, kKeyEscape, kKeyEscape, kKeyEscape, kKeyNoAction},
        {NamedKey::Backspace, kKeyBackspace, kKeyBackspace, 127, kKeyNoAction},
        {NamedKey::Break, kKeyBreak, kKeyBreak, kKeyBreak, kKeyBreak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(MeaningOf(c.key), c.plain);
        EXPECT_EQ(MeaningOf(c.key, kShift), c.shifted);
        EXPECT_EQ(MeaningOf(c.key, kCtrl), c.ctrl);
        EXPECT_EQ(MeaningOf(c.key, kCtrl | kShift), c.ctrl) << "Ctrl-Shift is Ctrl";
        EXPECT_EQ(MeaningOf(c.key, kAlt), c.alt);
        EXPECT_EQ(MeaningOf(c.key, kMeta | kShift), c.alt) << "anything with Meta is as with Alt";
        // Alt outranks Ctrl: Ctrl with Left is a word move, but Alt and Ctrl with Left must do
        // nothing.
        EXPECT_EQ(MeaningOf(c.key, kAlt | kCtrl), c.alt) << "anything with Alt is as with Alt";
    }
}

// Characters go through their own function, because here the result depends on the character's
// value as well as on the modifiers, and there may be no result at all.
TEST(KeyMeanings, TypedCharacters) {
    struct Case {
        const char* name;
        char32_t character;
        Modifiers modifiers;
        // Two kinds of nothing are kept apart: `std::nullopt` means that the character gives no
        // key, while `kKeyNoAction` is a key that does nothing. The comparison in the loop fails
        // if one is returned for the other.
        std::optional<KeyCode> key;
    };
    // Ctrl-U and Ctrl-T come with no modifier set, so their meaning must be found from the
    // character alone. Alt is decided before the code page is: e acute gives 0x82 when plain, but
    // no action with Alt.
    const Case cases[] = {
        {"a letter", U'q', 0, 'q'},
        {"a digit", U'7', kShift, '7'},
        {"a glyph of the code page: e acute", U'\u00E9', 0, 0x82},
        {"a glyph of the code page: the full block", U'\u2588', 0, 0xDB},
        {"the byte 253 typed does nothing", U'\u00B2', 0, kKeyNoAction},
        {"a character the code page lacks is no key", U'\u20AC', 0, std::nullopt},
        {"beyond the plane the code page covers", U'\U0001F600', 0, std::nullopt},
        {"Ctrl-C is the break", 3, kCtrl, kKeyBreak},
        {"Ctrl-2, the character 0, is the bell", 0, kCtrl, kKeyBell},
        {"a control character stands for itself: Ctrl-A", 1, kCtrl, 1},
        {"Ctrl-U", 21, 0, kKeyEraseLine},
        {"Ctrl-T", 20, 0, kKeyToggleLabels},
        {"Enter as a character", U'\r', 0, kKeyEnter},
        {"Alt with a letter rings the bell", U'x', kAlt, kKeyBell},
        {"Alt with a capital", U'X', kAlt | kShift, kKeyBell},
        {"Alt with a digit", U'0', kAlt, kKeyBell},
        {"Alt with '-'", U'-', kAlt, kKeyBell},
        {"Alt with '='", U'=', kAlt, kKeyBell},
        {"Alt with other punctuation does nothing", U'/', kAlt, kKeyNoAction},
        {"Alt with a non-ASCII letter does nothing", U'\u00E9', kAlt, kKeyNoAction},
        {"Meta as Alt", U'k', kMeta, kKeyBell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeaningOfCharacter(c.character, c.modifiers), c.key);
    }
}

// The view after each cursor move of a script, on one window: the smaller window follows the cursor as little as it
// must, the larger and the unknown show the whole screen at the top-left.
TEST(ScreenView, FollowsTheCursorAsLittleAsItMust) {
    struct Step {
        int row, column;  // the cursor
        int top, left;    // the view that must hold it
    };
    // Case names give a window as columns by rows, while `WindowSize` takes rows first: "60x20" is
    // {20, 60}.
    struct Case {
        const char* name;
        WindowSize window;
        int rows, columns;  // how much of the screen the window shows
        std::vector<Step> steps;
    };
    // When the cursor leaves the view, the nearest edge moves just far enough to hold it. With 20
    // rows and 60 columns, row 24 gives top 24 - 20 + 1 = 5 and column 70 gives left 70 - 60 + 1 =
    // 11. Row 23, column 30 then lies inside rows 5 to 24 and columns 21 to 80, so nothing moves.
    const Case cases[] = {
        {"unknown size: the screen's own", {0, 0}, 25, 80, {{25, 80, 1, 1}, {1, 1, 1, 1}}},
        {"larger: always the whole screen", {30, 120}, 25, 80, {{25, 81, 1, 1}, {12, 40, 1, 1}}},
        {"80x24: down to row 25 by one row and back up only at row 1",
         {24, 80},
         24,
         80,
         {{24, 40, 1, 1}, {25, 1, 2, 1}, {2, 1, 2, 1}, {1, 1, 1, 1}}},
        {"60x20: the run-again prompt, a long answer, the pending-wrap column as the last",
         {20, 60},
         20,
         60,
         {{24, 51, 5, 1}, {24, 70, 5, 11}, {24, 81, 5, 21}, {23, 30, 5, 21}, {3, 1, 3, 1}}},
        {"20x5", {5, 20}, 5, 20, {{10, 48, 6, 29}, {10, 40, 6, 29}, {25, 80, 21, 61}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept across the steps of a case, because each view is worked out from the one before it;
        // the steps therefore depend on their order. Row 2 expects top 2 in the 24-row window only
        // because row 25 had moved the view there.
        ScreenView view;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::to_string(step.row) + "," + std::to_string(step.column));
            view = ViewOf(c.window, step.row, step.column, view);
            EXPECT_EQ(view.top, step.top);
            EXPECT_EQ(view.left, step.left);
            EXPECT_EQ(view.rows, c.rows);
            EXPECT_EQ(view.columns, c.columns);
            // The cursor may stand at column 81, one past the screen, while a wrap is pending. No
            // view reaches that far, so the check is made on the last real column.
            EXPECT_TRUE(view.Shows(step.row, std::min(step.column, TextScreen::width)));
        }
    }
}

TEST(ScreenView, WhatIsClearedOutsideTheScreen) {
    struct Case {
        const char* name;
        WindowSize window;
        bool larger;
        // An area is given by its first and last row and column, inclusive, and is empty when a
        // last comes before its first: an 80-column window has `beside` running from column 81 to
        // 80.
        WindowArea beside, below;
    };
    // One dimension beyond 80 by 25 is enough to count as larger, as 100x20 shows with fewer rows
    // than the screen. There `beside` stops at the window's row 20, not at row 25, and `below` is
    // empty because row 26 comes after row 20.
    const Case cases[] = {
        {"120x30: beside rows 1 to 25 and all of rows 26 to 30", {30, 120}, true, {1, 81, 25, 120}, {26, 1, 30, 120}},
        {"80x30: only below", {30, 80}, true, {1, 81, 25, 80}, {26, 1, 30, 80}},
        {"100x20: only beside", {20, 100}, true, {1, 81, 20, 100}, {26, 1, 20, 100}},
        {"80x25: nothing", {25, 80}, false, {1, 81, 25, 80}, {26, 1, 25, 80}},
        {"60x20: nothing", {20, 60}, false, {1, 81, 20, 60}, {26, 1, 20, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LargerThanScreen(c.window), c.larger);
        const auto outside = OutsideOf(c.window);
        // The order matters, since the results are compared by index: the area beside the screen
        // comes first, then the one below it.
        const WindowArea expected[] = {c.beside, c.below};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(outside[i].empty(), expected[i].empty()) << i;
            // For an empty area only the emptiness counts; its corners may differ from the table's
            // without failing the test.
            if (expected[i].empty()) continue;
            EXPECT_EQ(outside[i].firstRow, expected[i].firstRow) << i;
            EXPECT_EQ(outside[i].firstColumn, expected[i].firstColumn) << i;
            EXPECT_EQ(outside[i].lastRow, expected[i].lastRow) << i;
            EXPECT_EQ(outside[i].lastColumn, expected[i].lastColumn) << i;
        }
    }
}

}  // namespace
}  // namespace chill
