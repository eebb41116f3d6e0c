// Print items: the number format, the rule that moves an item that does not fit to a new line, and separators.
#include "console/print_items.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <type_traits>

namespace chill {
namespace {

// A number item: its characters are a sign place, digits and a blank, none of which redirected output changes.
struct NumberText {
    std::string_view text;
};

std::string_view TextOf(std::string_view item) { return item; }
std::string_view TextOf(NumberText item) { return item.text; }

// The fit rule, then the item, then its separator.
template <typename Item>
void PrintItem(ScreenOutput& output, Item item, Separator separator) {
    if (StartsOnNextLine(output, TextOf(item).size())) output.WriteLineEnd();
    if constexpr (std::is_same_v<Item, NumberText>) {
        output.WriteUnchanged(item.text);
    } else {
        output.Write(item);
    }
    if (separator == Separator::LineEnd) output.WriteLineEnd();
}

// The item text of a whole number, formatted in place: at most a sign place, five digits and a blank.
struct NumberItem {
    std::array<char, 8> characters;
    std::size_t length;
    std::string_view text() const { return {characters.data(), length}; }
};

NumberItem FormatNumberItem(std::int16_t value) {
    NumberItem item{};
    item.characters[0] = value < 0 ? '-' : ' ';
    const int magnitude = std::abs(static_cast<int>(value));
    char* const digitsEnd =
        std::to_chars(item.characters.data() + 1, item.characters.data() + item.characters.size() - 1, magnitude).ptr;
    *digitsEnd = ' ';
    item.length = static_cast<std::size_t>(digitsEnd + 1 - item.characters.data());
    return item;
}

}  // namespace

std::string WholeNumberItemText(std::int16_t value) { return std::string(FormatNumberItem(value).text()); }

void PrintText(ScreenOutput& output, std::string_view text, Separator separator) { PrintItem(output, text, separator); }

void PrintWholeNumber(ScreenOutput& output, std::int16_t value, Separator separator) {
    const NumberItem item = FormatNumberItem(value);
    PrintItem(output, NumberText{item.text()}, separator);
}

}  // namespace chill
