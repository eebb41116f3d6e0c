// Tests of the installation and the manual page: cmake --install into a private prefix, the installed program run
// with redirected streams and no terminal, and the manual page formatted by groff with every warning on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/text.h"

namespace chill {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const fs::path kProgram = CHILL_BINARY;
const fs::path kSourceDir = CHILL_SOURCE_DIR;
const std::string kCMake = CHILL_CMAKE;

// A command that runs longer than this is killed, so a hang fails the test.
constexpr std::chrono::seconds kCommandDeadline{120};

struct Command {
    std::vector<std::string> arguments;  // arguments[0] is the program, looked up in PATH when it has no slash
    fs::path input = "/dev/null";
    bool emptyEnvironment = false;  // run with no environment entries at all
};

struct Finished {
    std::string ending;  // "exit N", "signal N", or why the command could not be run
    std::string output;
    std::string errors;
};

// Runs a command in a new session (no controlling terminal), standard input from a file and standard output and
// error into files of `scratch`, and waits for it.
Finished RunCommand(const Command& command, const fs::path& scratch) {
    const fs::path outputPath = scratch / "stdout";
    const fs::path errorsPath = scratch / "stderr";
    const int in = ::open(command.input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Finished finished;
    if (in < 0 || out < 0 || err < 0) {
        finished.ending = "cannot open the streams";
    } else {
        const testing::ChildCommand child{
            command.arguments, command.emptyEnvironment ? std::vector<std::string>{} : testing::InheritedEnvironment()};
        const testing::StreamRun run = testing::RunToEnd(child, in, out, err, kCommandDeadline);
        finished.ending = testing::EndingText(run);
    }
    for (int fd : {in, out, err}) {
        if (fd >= 0) ::close(fd);
    }
    finished.output = ReadFile(outputPath);
    finished.errors = ReadFile(errorsPath);
    return finished;
}

// The path of an executable found in PATH, if any.
std::optional<fs::path> FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// The install step puts the program and its manual page under the prefix, and the installed program computes a
// whole pass from redirected streams without a terminal.
TEST(Install, PutsProgramAndManualPageUnderThePrefixAndTheProgramRuns) {
    TempDir scratch("chill-install");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path prefix = scratch.path() / "prefix";
    const fs::path buildDir = kProgram.parent_path();

    const Finished install =
        RunCommand(Command{{kCMake, "--install", buildDir.string(), "--prefix", prefix.string()}}, scratch.path());
    ASSERT_EQ(install.ending, "exit 0") << install.output << install.errors;

    const fs::path installedProgram = prefix / "bin" / "chill";
    const fs::path installedPage = prefix / "share" / "man" / "man1" / "chill.1";
    ASSERT_TRUE(fs::is_regular_file(installedProgram)) << install.output;
    ASSERT_TRUE(fs::is_regular_file(installedPage)) << install.output;
    EXPECT_EQ(::access(installedProgram.c_str(), X_OK), 0) << "the installed program is executable";
    // The page is installed as written, but for its header, which names the build's version.
    std::string page = ReadFile(kSourceDir / "chill.1");
    const std::size_t header = page.find("\n.TH CHILL 1 ");
    ASSERT_NE(header, std::string::npos);
    const std::size_t name = page.find("\"chill ", header);
    const std::size_t nameEnd = page.find('"', name + 1);
    ASSERT_LT(nameEnd, page.find('\n', header + 1));
    page.replace(name, nameEnd + 1 - name, std::string("\"chill ") + CHILL_VERSION + "\"");
    EXPECT_EQ(ReadFile(installedPage), page);
    // And the copyright file, with the licence's text.
    const std::string copyright = ReadFile(prefix / "share" / "doc" / "chill" / "copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos) << copyright;

    const fs::path input = scratch.path() / "keys";
    WriteFile(input, "15\r20\rx\r");
    const Finished pass = RunCommand(Command{{installedProgram.string()}, input, true}, scratch.path());
    EXPECT_EQ(pass.ending, "exit 0");
    EXPECT_NE(pass.output.find("The windchill temperature is -4  degrees Farenheit."), std::string::npos)
        << pass.output;
    EXPECT_EQ(pass.errors, "");
}

// The manual page formats with every groff warning enabled and none is given.
TEST(ManualPage, FormatsWithoutWarnings) {
    if (!FindInPath("groff")) GTEST_SKIP() << "groff is not installed";
    TempDir scratch("chill-install");
    ASSERT_FALSE(scratch.path().empty());
    const Finished formatted =
        RunCommand(Command{{"groff", "-ww", "-man", "-z", (kSourceDir / "chill.1").string()}}, scratch.path());
    EXPECT_EQ(formatted.ending, "exit 0");
    EXPECT_EQ(formatted.errors, "");
}

}  // namespace
}  // namespace chill
