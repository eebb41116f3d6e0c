// Terminal protocol: the record of the display modes that the program changes on a terminal, each with the
// sequence that gives it back. Every give-back (the end of the program, the stop before a suspend, the crash
// handler) is derived from this one table, so a new mode is one more entry here, marked where the renderer
// changes it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/capabilities.h"
#include "terminal/escape_sequences.h"

namespace chill::terminal {

enum class DisplayMode : std::uint8_t {
    Colours,
    ScrollRegion,
    Autowrap,
    MetaSendsEscape,
    CursorShape,
    CursorVisibility,
    KeypadTransmit,
    CursorColour,
    BracketedPaste,
    Count,  // not a mode: how many there are
};
inline constexpr std::size_t kDisplayModeCount = static_cast<std::size_t>(DisplayMode::Count);

// What a give-back may depend on: the terminal's own sequences.
struct GiveBackContext {
    const Capabilities& capabilities;
};

// A give-back is a DEC private mode to set (DECSET; those of neighbouring entries are sent as one sequence), or
// a sequence of its own.
struct DisplayModeRestore {
    DisplayMode mode;
    int privateModeSet;
    void (*giveBack)(const GiveBackContext& context, std::string& out);
};

// In the order of the give-back. The cursor is placed after all of them (resetting the margins homes it).
inline constexpr std::array kDisplayModeRestores{
    DisplayModeRestore{DisplayMode::Colours, 0, [](const GiveBackContext&, std::string& out) { out += vt::kSgrReset; }},
    DisplayModeRestore{DisplayMode::ScrollRegion, 0,
                       [](const GiveBackContext&, std::string& out) { out += vt::kDecstbmReset; }},
    DisplayModeRestore{DisplayMode::Autowrap, vt::kDecawm, nullptr},
    DisplayModeRestore{DisplayMode::CursorVisibility, vt::kDectcem, nullptr},
    DisplayModeRestore{DisplayMode::MetaSendsEscape, 0,
                       [](const GiveBackContext& context, std::string& out) {
                           if (context.capabilities.xtermExtensions) out += vt::kXtrestoreMetaSendsEscape;
                       }},
    DisplayModeRestore{DisplayMode::CursorShape, 0,
                       [](const GiveBackContext& context, std::string& out) {
                           if (context.capabilities.hasCursorShapes()) out += context.capabilities.cursorShapeReset;
                       }},
    // Set by every take-over: a shell that wants it sets it again for its own prompt.
    DisplayModeRestore{DisplayMode::BracketedPaste, 0,
                       [](const GiveBackContext&, std::string& out) { out += vt::kDecrstBracketedPaste; }},
    DisplayModeRestore{DisplayMode::KeypadTransmit, 0,
                       [](const GiveBackContext& context, std::string& out) {
                           vt::AppendJoined(out, context.capabilities.keypadLocal);
                       }},
    DisplayModeRestore{DisplayMode::CursorColour, 0,
                       [](const GiveBackContext& context, std::string& out) {
                           if (context.capabilities.cursorColourVanishes) out += vt::kOscCursorColourReset;
                       }},
};

// Every mode has exactly one entry in the table: a mode without one would never be given back.
constexpr bool EveryModeGivenBackOnce() {
    for (std::size_t mode = 0; mode < kDisplayModeCount; ++mode) {
        std::size_t entries = 0;
        for (const DisplayModeRestore& restore : kDisplayModeRestores) {
            if (static_cast<std::size_t>(restore.mode) == mode) ++entries;
        }
        if (entries != 1) return false;
    }
    return kDisplayModeRestores.size() == kDisplayModeCount;
}
static_assert(EveryModeGivenBackOnce(), "every display mode needs exactly one entry in kDisplayModeRestores");

// Which modes have been changed since the take-over.
class DisplayModeRecord {
public:
    using Modes = std::bitset<kDisplayModeCount>;

    void Changed(DisplayMode mode) { changed_.set(Index(mode)); }
    bool changed(DisplayMode mode) const { return changed_.test(Index(mode)); }

    // Appends the give-back of every changed mode and forgets the changes.
    void GiveBack(const GiveBackContext& context, std::string& out) {
        Append(context, changed_, out);
        changed_.reset();
    }

    // The give-back of every mode in the table, for a crash handler, which cannot know what was changed.
    static void GiveBackAll(const GiveBackContext& context, std::string& out) { Append(context, Modes().set(), out); }

private:
    static void Append(const GiveBackContext& context, const Modes& modes, std::string& out) {
        int privateModes[kDisplayModeRestores.size()];
        std::size_t pending = 0;
        for (const DisplayModeRestore& restore : kDisplayModeRestores) {
            if (!modes.test(Index(restore.mode))) continue;
            if (restore.privateModeSet != 0) {
                privateModes[pending++] = restore.privateModeSet;
                continue;
            }
            vt::AppendDecset(out, privateModes, pending);
            pending = 0;
            restore.giveBack(context, out);
        }
        vt::AppendDecset(out, privateModes, pending);
    }

    static constexpr std::size_t Index(DisplayMode mode) { return static_cast<std::size_t>(mode); }
    Modes changed_;
};

}  // namespace chill::terminal
