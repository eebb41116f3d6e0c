// POSIX host: the terminfo look-up of the terminal that shows the screen.
#include "posix/terminal_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/capability_strings.h"

// The terminfo interface defines many short macros; it comes last, and this file uses none of their names.
#include <curses.h>
#include <term.h>

namespace chill::posix {
namespace {

// A string capability, or nullptr when the description does not have it.
const char* StringCapability(const char* name) {
    char* value = ::tigetstr(name);
    // tigetstr gives (char*)-1 for a name that is not a string capability.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 || *value == '\0') return nullptr;
    return value;
}

// A capability that takes no parameters, checked (terminal/capability_strings.h); empty when absent or unusable.
std::string PlainString(const char* name) {
    const char* value = StringCapability(name);
    if (value == nullptr) return {};
    return terminal::PlainCapability(value).value_or(std::string());
}

// Whether the capability divides (%/) or takes a remainder (%m): with operands of a description's choosing, the
// one that overflows (the least int by -1) traps inside the expansion.
bool Divides(std::string_view capability) {
    for (std::size_t i = 0; i + 1 < capability.size(); ++i) {
        if (capability[i] != '%') continue;
        const char operation = capability[++i];
        if (operation == '/' || operation == 'm') return true;
    }
    return false;
}

// Whether an expansion is escape sequences and nothing else: it begins with Esc and holds no other control
// character, so that what a description computes can put neither controls nor text of its own on the terminal.
bool IsPrintableSequence(std::string_view expanded) {
    if (expanded.empty() || expanded.front() != '\x1b') return false;
    for (const char c : expanded) {
        if (c != '\x1b' && (c < 0x20 || c > 0x7e)) return false;
    }
    return true;
}

// A capability expanded with numbers (all nine parameters passed, zeros past those given), or nothing where it
// takes anything else or could trap.
std::optional<std::string> Expanded(const char* capability, int first, int second = 0) {
    if (capability == nullptr || !terminal::TakesNumbersOnly(capability) || Divides(capability)) return std::nullopt;
    const char* expanded = ::tiparm(capability, first, second, 0, 0, 0, 0, 0, 0, 0);
    if (expanded == nullptr) return std::nullopt;
    return terminal::DropPadding(expanded);
}

// The key strings of the description and the keys they are. The modified forms are the extended names that
// ncurses' descriptions use (kLFT5: Ctrl-Left), numbered as xterm's modifier parameter (1 + the modifier bits).
struct KeyName {
    const char* name;
    NamedKey key;
    Modifiers modifiers;
};

constexpr std::array kKeyNames = {
    KeyName{"kcuu1", NamedKey::Up, 0},
    KeyName{"kcud1", NamedKey::Down, 0},
    KeyName{"kcuf1", NamedKey::Right, 0},
    KeyName{"kcub1", NamedKey::Left, 0},
    KeyName{"khome", NamedKey::Home, 0},
    KeyName{"kend", NamedKey::End, 0},
    KeyName{"kich1", NamedKey::Insert, 0},
    KeyName{"kdch1", NamedKey::Delete, 0},
    KeyName{"kpp", NamedKey::PageUp, 0},
    KeyName{"knp", NamedKey::PageDown, 0},
    KeyName{"kcbt", NamedKey::BackTab, 0},
    KeyName{"kb2", NamedKey::Clear, 0},
    // The keypad's corners in transmit mode (rxvt-unicode and mlterm send them for the keypad's Home, PgUp, End
    // and PgDn with Num Lock off), which the built-in table takes for the application keypad's digits.
    KeyName{"ka1", NamedKey::Home, 0},
    KeyName{"ka3", NamedKey::PageUp, 0},
    KeyName{"kc1", NamedKey::End, 0},
    KeyName{"kc3", NamedKey::PageDown, 0},
    KeyName{"kent", NamedKey::Enter, 0},
    KeyName{"kri", NamedKey::Up, kShift},
    KeyName{"kind", NamedKey::Down, kShift},
    KeyName{"kLFT", NamedKey::Left, kShift},
    KeyName{"kRIT", NamedKey::Right, kShift},
    KeyName{"kHOM", NamedKey::Home, kShift},
    KeyName{"kEND", NamedKey::End, kShift},
    KeyName{"kIC", NamedKey::Insert, kShift},
    KeyName{"kDC", NamedKey::Delete, kShift},
    KeyName{"kPRV", NamedKey::PageUp, kShift},
    KeyName{"kNXT", NamedKey::PageDown, kShift},
};

// The extended names with a modifier number 2 to 8 after them.
constexpr std::array kModifiedKeyNames = {
    KeyName{"kUP", NamedKey::Up, 0},        KeyName{"kDN", NamedKey::Down, 0},   KeyName{"kRIT", NamedKey::Right, 0},
    KeyName{"kLFT", NamedKey::Left, 0},     KeyName{"kHOM", NamedKey::Home, 0},  KeyName{"kEND", NamedKey::End, 0},
    KeyName{"kIC", NamedKey::Insert, 0},    KeyName{"kDC", NamedKey::Delete, 0}, KeyName{"kPRV", NamedKey::PageUp, 0},
    KeyName{"kNXT", NamedKey::PageDown, 0},
};

void AddKey(terminal::Capabilities& capabilities, const char* name, NamedKey key, Modifiers modifiers) {
    std::string bytes = PlainString(name);
    if (!bytes.empty()) capabilities.keys.push_back({std::move(bytes), key, modifiers});
}

void ReadKeys(terminal::Capabilities& capabilities) {
    for (const KeyName& key : kKeyNames) AddKey(capabilities, key.name, key.key, key.modifiers);
    for (int function = 1; function <= 24; ++function) {
        const std::string name = "kf" + std::to_string(function);
        AddKey(capabilities, name.c_str(), NamedKey::Function, function > 12 ? kShift : 0);
    }
    for (const KeyName& key : kModifiedKeyNames) {
        for (int parameter = 2; parameter <= 8; ++parameter) {
            const std::string name = key.name + std::to_string(parameter);
            AddKey(capabilities, name.c_str(), key.key, static_cast<Modifiers>(parameter - 1));
        }
    }
}

}  // namespace

TerminalDescription DescribeTerminal(const char* term, int fd) {
    TerminalDescription description;
    if (term == nullptr || *term == '\0') return description;
    if (terminal::CannotShowScreenByName(term)) {
        description.cannotShowScreen = true;
        if (terminal::TakesNoAnsiSequencesByName(term)) description.refusal = ScreenRefusal::NoAnsiSequences;
        return description;
    }
    int status = 0;
    if (::setupterm(term, fd, &status) != OK) {
        // No description (status 0), or no terminfo database (-1); a hard-copy terminal also ends up here.
        if (status == 1) description.cannotShowScreen = true;
        return description;
    }
    const std::optional<std::string> address = Expanded(StringCapability("cup"), 4, 9);
    if (::tigetflag("hc") > 0 || !address || !terminal::IsAnsiCursorAddress(*address)) {
        // Hard copy, no cursor address, or one in another form than the ANSI one the program writes (vt52).
        description.cannotShowScreen = true;
        if (::tigetflag("hc") <= 0 && address) description.refusal = ScreenRefusal::NoAnsiSequences;
    } else {
        terminal::Capabilities& capabilities = description.capabilities;
        capabilities.backgroundColourErase = ::tigetflag("bce") > 0;
        const char* setShape = StringCapability("Ss");
        const std::optional<std::string> block = Expanded(setShape, 1);
        const std::optional<std::string> underline = Expanded(setShape, 3);
        const std::string resetShape = PlainString("Se");
        if (block && underline && IsPrintableSequence(*block) && IsPrintableSequence(*underline) &&
            !resetShape.empty()) {
            capabilities.blockCursor = *block;
            capabilities.underlineCursor = *underline;
            capabilities.cursorShapeReset = resetShape;
        } else {
            capabilities.blockCursor.clear();
            capabilities.underlineCursor.clear();
            capabilities.cursorShapeReset.clear();
        }
        capabilities.xtermExtensions = ::tigetflag("XT") > 0;
        capabilities.keypadTransmit = PlainString("smkx");
        capabilities.keypadLocal = PlainString("rmkx");
        if (capabilities.keypadTransmit.empty() || capabilities.keypadLocal.empty()) {
            capabilities.keypadTransmit.clear();
            capabilities.keypadLocal.clear();
        }
        ReadKeys(capabilities);
    }
    ::del_curterm(cur_term);
    return description;
}

}  // namespace chill::posix
