// Line input: the prompt, one entry read with the line editor, its conversion into the statement's items, and
// "Redo from start" until an entry converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/program_io.h"

namespace chill {

enum class InputItemKind : std::uint8_t {
    WholeNumber = 2,
    Text = 3,
};

struct InputDescriptor {
    static constexpr std::uint8_t noQuestionMark = 0x01;
    static constexpr std::uint8_t keepCursorOnLine = 0x02;
    std::uint16_t count = 2;  // items plus one
    std::uint8_t flags = 0;
    std::vector<InputItemKind> kinds;
};

// One target variable per item, of the item's kind.
using InputTarget = std::variant<std::int16_t*, std::string*>;

// A converted item and the position in the entry right after it.
template <typename Value>
struct Converted {
    Value value;
    std::size_t next;
};

// Converts the whole-number item that begins at `position` (blanks before it are skipped). Raises error 6
// (Overflow) or 13 (Type mismatch); never reads past the entry.
Converted<std::int16_t> ConvertWholeNumber(std::string_view entry, std::size_t position);

// Converts the text item that begins at `position` (quoted, or up to the next comma with trailing blanks removed).
Converted<std::string> ConvertText(std::string_view entry, std::size_t position);

// Prompts, reads and converts until an entry converts, then assigns the targets in item order.
void InputStatement(ProgramIo& io, std::string_view prompt, const InputDescriptor& descriptor,
                    std::span<const InputTarget> targets);

// The calculator's two forms: one whole number, one text; question mark after the prompt, line end after. Their
// prompts are fixed texts.
void InputWholeNumber(ProgramIo& io, FixedText prompt, std::int16_t& target);
void InputText(ProgramIo& io, FixedText prompt, std::string& target);

}  // namespace chill
