// Terminal protocol: the record of the display modes that the program changes on a terminal, each with the
// sequence that gives it back. Every give-back (the end of the program, the stop before a suspend, the crash
// handler) is derived from this one table, so a new mode is one more entry here, marked where the renderer
// changes it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "terminal/escape_sequences.h"

namespace chill::terminal {

enum class DisplayMode : std::uint8_t { Colours, ScrollRegion, Autowrap, CursorShape, CursorVisibility };

struct DisplayModeRestore {
    DisplayMode mode;
    std::string_view giveBack;
};

// In the order of the give-back. The cursor is placed after all of them (resetting the margins homes it).
inline constexpr std::array kDisplayModeRestores{
    DisplayModeRestore{DisplayMode::Colours, vt::kSgrReset},
    DisplayModeRestore{DisplayMode::ScrollRegion, vt::kDecstbmReset},
    DisplayModeRestore{DisplayMode::Autowrap, vt::kDecawmSet},
    DisplayModeRestore{DisplayMode::CursorShape, vt::kDecscusrDefault},
    DisplayModeRestore{DisplayMode::CursorVisibility, vt::kDectcemSet},
};

// Which modes have been changed since the take-over.
class DisplayModeRecord {
public:
    void Changed(DisplayMode mode) { changed_ |= Bit(mode); }
    bool changed(DisplayMode mode) const { return (changed_ & Bit(mode)) != 0; }

    // Appends the give-back of every changed mode and forgets the changes.
    template <typename Out>
    void GiveBack(Out& out) {
        for (const DisplayModeRestore& restore : kDisplayModeRestores) {
            if (changed(restore.mode)) out += restore.giveBack;
        }
        changed_ = 0;
    }

    // The give-back of every mode in the table, for a crash handler, which cannot know what was changed.
    template <typename Out>
    static void GiveBackAll(Out& out) {
        for (const DisplayModeRestore& restore : kDisplayModeRestores) out += restore.giveBack;
    }

private:
    static constexpr std::uint8_t Bit(DisplayMode mode) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(mode));
    }
    std::uint8_t changed_ = 0;
};

}  // namespace chill::terminal
