// What the program says of itself on the command line: `chill --help` and `chill --version`, in the form that GNU
// programs give them.
#pragma once

#include <string_view>

namespace chill {

extern const std::string_view kHelpText;
extern const std::string_view kVersionText;
// The Windows program's help (`chill /?`): its own usage, example and exit codes as Windows shows them.
extern const std::string_view kWindowsHelpText;  // the version from the build (project() in CMakeLists.txt)

}  // namespace chill
