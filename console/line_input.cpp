// Line input: prompt, entry, conversion of its items, assignment, and "Redo from start" until an entry converts.
#include "console/line_input.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "console/line_editor.h"
#include "errors/message_table.h"

namespace chill {
namespace {

using Value = std::variant<std::int16_t, std::string>;

std::size_t SkipBlanks(std::string_view entry, std::size_t position) {
    while (position < entry.size() && entry[position] == ' ') ++position;
    return position;
}

// The line end after the entry: to the screen, or to standard output and then to the screen as well when the
// entry was typed at the console.
void EndEntryLine(ProgramIo& io) {
    io.output.WriteLineEnd();
    if (!io.outputIsConsole() && io.inputIsConsole) io.screen.NewLine();
}

// The failure of a conversion: its error's text (when it has one) and "Redo from start".
void WriteRedoFromStart(ScreenOutput& output, std::optional<ErrorCode> error) {
    if (error) {
        output.WriteLineEnd();
        if (auto text = FindMessage(MessageKeyOf(*error))) output.Write(*text);
    }
    output.WriteLineEnd();
    output.Write(*FindMessage(kRedoFromStart));
    output.WriteLineEnd();
}

// The targets must match the descriptor: one per item, each of its item's kind.
void CheckTargets(const InputDescriptor& descriptor, std::span<const InputTarget> targets) {
    if (descriptor.kinds.size() != targets.size() || descriptor.count != targets.size() + 1) {
        throw std::invalid_argument("input statement: items and targets differ");
    }
    for (std::size_t item = 0; item < targets.size(); ++item) {
        const bool text = descriptor.kinds[item] == InputItemKind::Text;
        const bool number = descriptor.kinds[item] == InputItemKind::WholeNumber;
        if (!(text && std::holds_alternative<std::string*>(targets[item])) &&
            !(number && std::holds_alternative<std::int16_t*>(targets[item]))) {
            throw std::invalid_argument("input statement: an item kind without a target of its kind");
        }
    }
}

// The converted values of an entry's items: in place for the few items a statement has, on the heap beyond.
class ItemValues {
public:
    template <typename Kind>
    void Add(Kind&& value) {
        if (count_ < inPlace_.size()) {
            inPlace_[count_].emplace<std::decay_t<Kind>>(std::forward<Kind>(value));
        } else {
            beyond_.emplace_back(std::in_place_type<std::decay_t<Kind>>, std::forward<Kind>(value));
        }
        ++count_;
    }
    Value& operator[](std::size_t item) {
        return item < inPlace_.size() ? inPlace_[item] : beyond_[item - inPlace_.size()];
    }

private:
    std::array<Value, 2> inPlace_{};
    std::vector<Value> beyond_;
    std::size_t count_ = 0;
};

// The values of an entry's items, or what made the entry fail (with the error raised by a conversion, if one
// was raised).
struct Conversion {
    ItemValues values;
    bool converted = true;
    std::optional<ErrorCode> error;
};

// Converts one item at `position`, with the error interceptor armed for that item alone.
std::optional<std::size_t> ConvertItem(std::string_view entry, std::size_t position, InputItemKind kind,
                                       Conversion& conversion) {
    try {
        if (kind == InputItemKind::Text) {
            auto [text, next] = ConvertText(entry, position);
            conversion.values.Add(std::move(text));
            return next;
        }
        auto [number, next] = ConvertWholeNumber(entry, position);
        conversion.values.Add(number);
        return next;
    } catch (const RunTimeError& raised) {
        if (raised.code >= kFirstFatalCode) throw;
        conversion.error = raised.code;
        return std::nullopt;
    }
}

// Items are separated by commas; after the last one only blanks may follow.
Conversion ConvertEntry(std::string_view entry, const InputDescriptor& descriptor) {
    Conversion conversion;
    std::size_t position = 0;
    for (std::size_t item = 0; item < descriptor.kinds.size(); ++item) {
        const std::optional<std::size_t> next = ConvertItem(entry, position, descriptor.kinds[item], conversion);
        if (!next) {
            conversion.converted = false;
            return conversion;
        }
        position = SkipBlanks(entry, *next);
        if (item + 1 == descriptor.kinds.size()) {
            conversion.converted = position == entry.size();
        } else if (position < entry.size() && entry[position] == ',') {
            ++position;
        } else {
            conversion.converted = false;
            return conversion;
        }
    }
    return conversion;
}

void Assign(std::span<const InputTarget> targets, ItemValues& values) {
    for (std::size_t item = 0; item < targets.size(); ++item) {
        if (auto* number = std::get_if<std::int16_t*>(&targets[item])) {
            **number = std::get<std::int16_t>(values[item]);
        } else {
            *std::get<std::string*>(targets[item]) = std::get<std::string>(std::move(values[item]));
        }
    }
}

void WritePrompt(ScreenOutput& output, std::string_view prompt) { output.Write(prompt); }
void WritePrompt(ScreenOutput& output, FixedText prompt) { output.WriteFixed(prompt); }

// The statement: prompt, entry and line end, until `convert` takes an entry (it assigns the targets then); a
// refused entry gets the failure output. `convert` says whether the entry converted, and gives the error that a
// conversion raised, if one was raised.
template <typename Prompt, typename Convert>
void RunStatement(ProgramIo& io, Prompt prompt, std::uint8_t flags, Convert convert) {
    for (;;) {
        WritePrompt(io.output, prompt);
        if ((flags & InputDescriptor::noQuestionMark) == 0) io.output.WriteFixed("? ");
        const std::string entry = LineEditor(io).ReadLine();
        if ((flags & InputDescriptor::keepCursorOnLine) == 0) EndEntryLine(io);
        std::optional<ErrorCode> error;
        if (convert(std::string_view(entry), error)) return;
        WriteRedoFromStart(io.output, error);
    }
}

// The conversion of an entry of one item into its target (the calculator's two forms), as ConvertEntry converts
// a one-item entry: the item, then only blanks.
template <typename Target, typename ConvertItemOfKind>
auto OneItemInto(Target& target, ConvertItemOfKind convertItem) {
    return [&target, convertItem](std::string_view entry, std::optional<ErrorCode>& error) {
        try {  // the error interceptor is armed for the conversion of the item alone
            auto [value, next] = convertItem(entry, 0);
            if (SkipBlanks(entry, next) != entry.size()) return false;
            target = std::move(value);
            return true;
        } catch (const RunTimeError& raised) {
            if (raised.code >= kFirstFatalCode) throw;
            error = raised.code;
            return false;
        }
    };
}

}  // namespace

void InputStatement(ProgramIo& io, std::string_view prompt, const InputDescriptor& descriptor,
                    std::span<const InputTarget> targets) {
    CheckTargets(descriptor, targets);
    RunStatement(io, prompt, descriptor.flags, [&](std::string_view entry, std::optional<ErrorCode>& error) {
        Conversion conversion = ConvertEntry(entry, descriptor);
        if (!conversion.converted) {
            error = conversion.error;
            return false;
        }
        Assign(targets, conversion.values);
        return true;
    });
}

void InputWholeNumber(ProgramIo& io, FixedText prompt, std::int16_t& target) {
    RunStatement(io, prompt, 0, OneItemInto(target, ConvertWholeNumber));
}

void InputText(ProgramIo& io, FixedText prompt, std::string& target) {
    RunStatement(io, prompt, 0, OneItemInto(target, ConvertText));
}

}  // namespace chill
