// Terminal protocol: the record of the display modes that the program changes on a terminal, each with the
// sequence that gives it back. Every give-back (the end of the program, the stop before a suspend, the crash
// handler) is derived from this one table, so a new mode is one more entry here, marked where the renderer
// changes it.
#pragma once

#include <array>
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
};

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
    DisplayModeRestore{
        DisplayMode::KeypadTransmit, 0,
        [](const GiveBackContext& context, std::string& out) { out += context.capabilities.keypadLocal; }},
    DisplayModeRestore{DisplayMode::CursorColour, 0,
                       [](const GiveBackContext& context, std::string& out) {
                           if (context.capabilities.cursorColourVanishes) out += vt::kOscCursorColourReset;
                       }},
};

// Which modes have been changed since the take-over.
class DisplayModeRecord {
public:
    void Changed(DisplayMode mode) { changed_ |= Bit(mode); }
    bool changed(DisplayMode mode) const { return (changed_ & Bit(mode)) != 0; }

    // Appends the give-back of every changed mode and forgets the changes.
    void GiveBack(const GiveBackContext& context, std::string& out) {
        Append(context, changed_, out);
        changed_ = 0;
    }

    // The give-back of every mode in the table, for a crash handler, which cannot know what was changed.
    static void GiveBackAll(const GiveBackContext& context, std::string& out) {
        Append(context, static_cast<std::uint8_t>(~0U), out);
    }

private:
    static void Append(const GiveBackContext& context, std::uint8_t modes, std::string& out) {
        int privateModes[kDisplayModeRestores.size()];
        std::size_t pending = 0;
        for (const DisplayModeRestore& restore : kDisplayModeRestores) {
            if ((modes & Bit(restore.mode)) == 0) continue;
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

    static constexpr std::uint8_t Bit(DisplayMode mode) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(mode));
    }
    std::uint8_t changed_ = 0;
};

}  // namespace chill::terminal
