// The command line's two answers, in the form that GNU programs give them.
#include "runtime/command_line.h"

#include <string_view>

namespace chill {
namespace {

constexpr std::string_view kVersion = "chill " CHILL_VERSION
                                      "\n"
                                      "Copyright (C) 2026 the chill developers.\n";

constexpr std::string_view kHelp =
    "Usage: chill [OPTION]\n"
    "Full-screen wind-chill calculator for an 80 by 25 colour terminal.\n"
    "\n"
    "Each pass asks for the wind velocity (miles per hour) and the air temperature\n"
    "(degrees Fahrenheit) and shows the wind-chill temperature; the answer R or r\n"
    "runs another pass, any other answer ends the program. Enter (a carriage\n"
    "return) ends an entry; Ctrl-C ends the program.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Every other argument is ignored. Standard input and output may be files or\n"
    "pipes; scripted input needs carriage returns:\n"
    "  printf '15\\r20\\rx\\r' | chill\n"
    "\n"
    "Exit status is 0 also after a reported error (read the output); 1 when the\n"
    "output or the terminal failed; 255 for a fatal system error.\n"
    "The manual page chill(1) says the rest.\n";

}  // namespace

std::optional<std::string_view> CommandLineReply(int argc, const char* const* argv) {
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--") break;
        if (argument == "--help") return kHelp;
        if (argument == "--version") return kVersion;
    }
    return std::nullopt;
}

}  // namespace chill
