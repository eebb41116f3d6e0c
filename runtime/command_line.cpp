// The command line's two options, taken as GNU programs take them: exact names, the first one counts, and `--`
// ends the options.
#include "runtime/command_line.h"

namespace chill {

std::optional<std::string_view> CommandLineReply(int argc, const char* const* argv, const CommandLineTexts& texts) {
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--") break;
        if (argument == "--help") return texts.help;
        if (texts.windowsHelpOptions && (argument == "/?" || argument == "-h")) return texts.help;
        if (argument == "--version") return texts.version;
    }
    return std::nullopt;
}

}  // namespace chill
