// The command line: `--help` and `--version` answer with a text and end the program; every other argument is
// ignored, as the program has always done. The texts are the program's own; main gives them.
#pragma once

#include <optional>
#include <string_view>

namespace chill {

struct CommandLineTexts {
    std::string_view help;
    std::string_view version;
    // Whether `/?` and `-h` ask for the help too, as a Windows user expects of a console program.
    bool windowsHelpOptions = false;
};

// The text that the command line asks to be printed on standard output instead of running the program (the help
// or the version, whichever of `--help` and `--version` (and `/?`, `-h`) comes first, up to a `--`), or nothing.
std::optional<std::string_view> CommandLineReply(int argc, const char* const* argv, const CommandLineTexts& texts);

}  // namespace chill
