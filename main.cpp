// The program entry: `--help` and `--version` are answered here; otherwise the host that the build chose (posix/,
// windows/ or web/) runs the calculator.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calculator/about.h"
#include "calculator/calculator_loop.h"
#include "host/process_end.h"
#include "runtime/command_line.h"
#include "runtime/host.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    const chill::CommandLineTexts texts{chill::kWindowsHelpText, chill::kVersionText, true};
#else
    const chill::CommandLineTexts texts{chill::kHelpText, chill::kVersionText};
#endif
    if (const auto reply = chill::CommandLineReply(argc, argv, texts)) {
        // A text that cannot be written is reported as a run reports its write error.
        errno = 0;
        const bool written = std::fwrite(reply->data(), 1, reply->size(), stdout) == reply->size();
        if (std::fflush(stdout) == 0 && written) return 0;
        const int error = errno;
        const std::string report = chill::FailureReport(
            argc > 0 ? argv[0] : nullptr, chill::WriteFailure(error != 0 ? std::strerror(error) : "nothing written"));
        std::fputs(report.c_str(), stderr);
        return chill::kExitHostFailure;
    }
    return chill::RunProgram(argv, {chill::kModuleName, chill::RunCalculator});
}
