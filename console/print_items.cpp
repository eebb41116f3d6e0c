// Print items: the number format, the rule that moves an item that does not fit to a new line, and separators.
#include "console/print_items.h"

#include <cstdlib>

namespace chill {
namespace {

void PrintItem(TextScreen& screen, std::string_view item, Separator separator) {
    // An empty item always fits, also where the redirected output's column has run past the line's end.
    const int length = static_cast<int>(item.size());
    const int column = screen.printColumn();
    const int columnsLeft = TextScreen::width - (column - 1);
    if (length > 0 && column != 1 && length > columnsLeft) screen.WriteChar(13);
    screen.WriteText(item);
    if (separator == Separator::LineEnd) screen.WriteChar(13);
}

}  // namespace

std::string WholeNumberItemText(std::int16_t value) {
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(std::abs(static_cast<int>(value)));
    text += ' ';
    return text;
}

void PrintText(TextScreen& screen, std::string_view text, Separator separator) { PrintItem(screen, text, separator); }

void PrintWholeNumber(TextScreen& screen, std::int16_t value, Separator separator) {
    PrintItem(screen, WholeNumberItemText(value), separator);
}

}  // namespace chill
