// How every host ends its process, and the texts of its failures.
#include "host/process_end.h"

#include <utility>

#include "errors/errors.h"

namespace chill {

std::string WriteFailure(std::string_view reason) { return "write error: " + std::string(reason); }
std::string ReadFailure(std::string_view reason) { return "read error: " + std::string(reason); }
std::string ModesFailure(std::string_view action, std::string_view reason) {
    return "cannot " + std::string(action) + " the terminal's modes: " + std::string(reason);
}

std::string CannotShowScreenFailure(std::string_view term, ScreenRefusal why) {
    std::string line = "this terminal (TERM=";
    line += term;
    line += why == ScreenRefusal::NoAnsiSequences ? ") does not take the ANSI sequences that draw the screen"
                                                  : ") cannot move its cursor";
    line +=
        ", so it cannot show the screen; run the program in another terminal, or "
        "with its input and output redirected (chill < keys.txt > out.txt)";
    return line;
}

// The 0 sits where a Kind::Signal end carries its signal number.
void EndOnHostFailure(std::string failure) { throw ProgramEnd{ProgramEnd::Kind::HostFailure, 0, std::move(failure)}; }

std::string FailureReport(const char* programName, std::string_view failures) {
    const std::string_view name = programName != nullptr && *programName != '\0' ? programName : "chill";
    std::string report;
    while (!failures.empty()) {
        const std::size_t end = failures.find('\n');
        report += name;
        report += ": ";
        report += failures.substr(0, end);
        report += '\n';
        failures.remove_prefix(end == std::string_view::npos ? failures.size() : end + 1);
    }
    return report;
}

ProcessOutcome EndOf(ProcessOutcome outcome, const BufferedOutput& standardOutput) {
    if (outcome.failure.empty() && standardOutput.failed()) outcome.failure = standardOutput.failure();
    if (!outcome.failure.empty()) {
        if (outcome.status == kExitNormal) outcome.status = kExitHostFailure;
        outcome.signal = 0;
    }
    return outcome;
}

}  // namespace chill
