// Print items: the number format, the rule that moves an item that does not fit to a new line, and separators.
#include "console/print_items.h"

#include <cstdlib>

namespace chill {
namespace {

void PrintItem(ScreenOutput& output, std::string_view item, Separator separator) {
    // An empty item always fits, also where the redirected output's column has run past the line's end.
    const int length = static_cast<int>(item.size());
    const int column = output.printColumn();
    const int columnsLeft = TextScreen::width - (column - 1);
    if (length > 0 && column != 1 && length > columnsLeft) output.WriteLineEnd();
    output.Write(item);
    if (separator == Separator::LineEnd) output.WriteLineEnd();
}

}  // namespace

std::string WholeNumberItemText(std::int16_t value) {
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(std::abs(static_cast<int>(value)));
    text += ' ';
    return text;
}

void PrintText(ScreenOutput& output, std::string_view text, Separator separator) { PrintItem(output, text, separator); }

void PrintWholeNumber(ScreenOutput& output, std::int16_t value, Separator separator) {
    PrintItem(output, WholeNumberItemText(value), separator);
}

}  // namespace chill
