// The program entry: `--help` and `--version` are answered here; otherwise the host that the build chose (posix/,
// windows/ or web/) runs the calculator.
#include <cstdio>

#include "calculator/about.h"
#include "calculator/calculator_loop.h"
#include "runtime/command_line.h"
#include "runtime/host.h"

int main(int argc, char** argv) {
    if (const auto reply = chill::CommandLineReply(argc, argv, {chill::kHelpText, chill::kVersionText})) {
        const bool written = std::fwrite(reply->data(), 1, reply->size(), stdout) == reply->size();
        if (std::fflush(stdout) == 0 && written) return 0;
        std::fputs("chill: write error\n", stderr);
        return 1;
    }
    return chill::RunProgram(argv, {chill::kModuleName, chill::RunCalculator});
}
