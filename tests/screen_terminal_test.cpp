// Real terminals other than an 80x25 tmux pane: tmux panes of other sizes with resizes while the program runs,
// GNU screen (no background-colour erase, 8 colours) inside a tmux pane, and terminals that cannot show the screen.
// What is checked is what a person sees: the cells and their colours through capture-pane, the cursor, the shell's
// next line, the exit status and the terminal modes before and after.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/expected.h"
#include "tests/tmux_session.h"

namespace chill::testing {
namespace {

// Drives the program in real terminals and judges it by the cells, cursor and exit status that
// result. A TmuxSession starts a shell command in a pane; the test waits for a prompt with
// CursorAfter, types an answer, waits for the next prompt, and so on until the program ends. Cells
// turns a coloured capture into a grid, and NonBlackCells reads that grid to report cells the
// program left unpainted. Input follows a successful wait, since keys sent earlier could race with
// the drawing. The last test needs no pane and compares plain command output.
const std::string kProgram = CHILL_BINARY;
// The budget of a single wait, not of a whole test: a test with several waits may run longer than
// 20 seconds in total.
constexpr auto kDeadline = std::chrono::seconds(20);

// One cell of a pane: its text and background (-1: the terminal's own; 0 to 255 otherwise).
struct PaneCell {
    // One character as UTF-8, so possibly several bytes for a single cell.
    std::string text;
    // Black painted by the program is 0 and stays distinct from -1, even where the terminal's own
    // background happens to look black.
    int background = -1;
};

// The pane's cells from `capture-pane -p -e -N` (colours carry from cell to cell and from row to row).
std::vector<std::vector<PaneCell>> Cells(const TmuxSession& session) {
    std::vector<std::vector<PaneCell>> rows;
    // -e keeps the colour sequences and -N the trailing blanks; without -N, painted blanks at the
    // end of a row would be missing from the grid and could not be checked.
    const std::string capture = session.Tmux("capture-pane -p -e -N");
    // Declared outside the loop and not reset at a newline, because a row that begins in the
    // colour of the previous one carries no new sequence.
    int background = -1;
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < capture.size();) {
        const char c = capture[i];
        if (c == '\n') {
            rows.push_back(row);
            row.clear();
            ++i;
        } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            // Takes the sequence to be a colour one, ending in 'm' with numeric parameters, which
            // is what capture-pane -e writes. One cut off before its 'm' ends the parsing, and the
            // cells read so far are still returned.
            std::size_t end = capture.find('m', i);
            if (end == std::string::npos) break;
            std::vector<int> parameters;
            std::string number;
            for (std::size_t j = i + 2; j <= end; ++j) {
                if (capture[j] == ';' || capture[j] == 'm') {
                    // An empty parameter means 0, so "\x1b[m" gives the list {0} and resets the
                    // background just as "\x1b[0m" does.
                    parameters.push_back(number.empty() ? 0 : std::stoi(number));
                    number.clear();
                } else {
                    number += capture[j];
                }
            }
            // Parameters apply from left to right, so a later one wins: "0;44" first resets to -1,
            // then sets 44 - 40 = 4. The bright range continues the numbering at 8, so 100 gives 8
            // and 107 gives 15.
            for (std::size_t k = 0; k < parameters.size(); ++k) {
                const int p = parameters[k];
                if (p == 0 || p == 49) background = -1;
                if (p >= 40 && p <= 47) background = p - 40;
                if (p >= 100 && p <= 107) background = p - 100 + 8;
                // 38;5;n and 48;5;n choose from the 256 colours. The two extra parameters are
                // skipped for the foreground form too; otherwise the 44 in "38;5;44" would be read
                // as background 4.
                if ((p == 38 || p == 48) && k + 2 < parameters.size() && parameters[k + 1] == 5) {
                    if (p == 48) background = parameters[k + 2];
                    k += 2;
                }
            }
            i = end + 1;
        } else {
            // The lead byte gives the length of the UTF-8 sequence, so a line-drawing character of
            // three bytes (lead 0xe2) fills one cell and the column numbers after it stay right.
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(c);
            if (lead >= 0xf0) {
                length = 4;
            } else if (lead >= 0xe0) {
                length = 3;
            } else if (lead >= 0xc0) {
                length = 2;
            }
            row.push_back(PaneCell{capture.substr(i, length), background});
            i += length;
        }
    }
    // A capture that does not end in a newline still yields its last row.
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// Every cell of the pane's first `rows` rows and `columns` columns has a black background.
std::string NonBlackCells(const TmuxSession& session, int rows, int columns) {
    // The result lists the offending cells and is empty when there are none, so a failed
    // comparison with "" prints where they are. Cell (0, 4) with background 4 becomes " (1,5) bg
    // 4", counted from 1 like the cursor. Cells beyond the end of the capture are not looked at.
    const auto cells = Cells(session);
    std::string found;
    for (int row = 0; row < rows && row < static_cast<int>(cells.size()); ++row) {
        for (int column = 0; column < columns && column < static_cast<int>(cells[row].size()); ++column) {
            // The terminal's own background, -1, counts as not black. Once the text reaches 200
            // characters nothing more is added, which keeps the message short when a whole screen
            // is wrong.
            if (cells[row][column].background != 0 && found.size() < 200) {
                found += " (" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ") bg " +
                         std::to_string(cells[row][column].background);
            }
        }
    }
    return found;
}

// If tmux prints nothing, [0] of an empty std::string is the null character, so the cursor counts
// as hidden.
bool CursorShown(const TmuxSession& session) { return session.Tmux("display-message -p '#{cursor_flag}'")[0] == '1'; }

// Height comes first, as in the format string. If the reply cannot be parsed the zeros remain,
// match no requested size, and a waiting caller polls again.
std::pair<int, int> PaneSize(const TmuxSession& session) {
    const std::string text = session.Tmux("display-message -p '#{pane_height} #{pane_width}'");
    int rows = 0;
    int columns = 0;
    std::sscanf(text.c_str(), "%d %d", &rows, &columns);
    return {rows, columns};
}

// The cursor is visible just after the given text, which ends its row (capture-pane drops trailing blanks).
bool CursorAfter(const TmuxSession& session, const std::string& text) {
    // Cursor, row and visibility are read in separate calls between which the screen may change,
    // so the tests poll this function through WaitFor instead of trusting one reading.
    const auto [row, column] = session.Cursor();
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    const std::string line = session.Row(row);
    // The length check must come first: on a shorter row the subtraction below would wrap around
    // and compare would throw. The column sum puts back the trimmed blanks. With "Farenheit? " (11
    // characters, 10 trimmed) ending a row of 40, the cursor must have 40 + 11 - 10 = 41 columns
    // before it, so it stands in column 42. Bytes are counted as columns, which suits ASCII rows.
    return CursorShown(session) && line.size() >= trimmed.size() &&
           line.compare(line.size() - trimmed.size(), trimmed.size(), trimmed) == 0 &&
           column - 1 == static_cast<int>(line.size() + text.size() - trimmed.size());
}

// One pane size to start in and one to change to during the pass; the cases cover both shrinking
// and growing.
struct SizeCase {
    const char* name;
    int columns;
    int rows;
    int resizeColumns;  // the pane is resized to this while the program waits for the temperature
    int resizeRows;
};

TEST(TerminalSizesInTmux, APassCanBeCompletedByLookingAtTheScreen) {
    const SizeCase cases[] = {
        {"80x24", 80, 24, 60, 20},
        {"60x20", 60, 20, 80, 24},
        {"120x40", 120, 40, 80, 25},
    };
    for (const SizeCase& test : cases) {
        SCOPED_TRACE(test.name);
        TmuxSession session(kProgram, test.columns, test.rows);
        ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline))
            << session.Dump();
        // The program's area is at most 25 rows by 80 columns: a 120x40 pane is checked over 25 by
        // 80, a 60x20 pane over its full 20 by 60.
        const int rows = std::min(test.rows, 25);
        const int columns = std::min(test.columns, 80);
        EXPECT_EQ(NonBlackCells(session, rows, columns), "") << session.Dump();
        session.Literal("15");
        session.Keys("Enter");
        // The prompts are matched letter by letter, so the spelling here has to stay the same as
        // the program's.
        ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "Farenheit? "); }, kDeadline)) << session.Dump();
        // A resize while the program waits: the prompt still in view with the cursor after it.
        session.Tmux("resize-window -x " + std::to_string(test.resizeColumns) + " -y " +
                     std::to_string(test.resizeRows));
        // The resize and the redraw reach the pane at their own pace, so size, prompt and colours
        // must all hold in the same poll. The size is tested first, so that a screen not yet
        // resized cannot pass.
        ASSERT_TRUE(session.WaitFor(
            [&] {
                return PaneSize(session) == std::pair<int, int>{test.resizeRows, test.resizeColumns} &&
                       CursorAfter(session, "Farenheit? ") &&
                       NonBlackCells(session, std::min(test.resizeRows, 25), std::min(test.resizeColumns, 80)).empty();
            },
            kDeadline))
            << NonBlackCells(session, std::min(test.resizeRows, 25), std::min(test.resizeColumns, 80))
            << session.Dump();
        session.Literal("20");
        session.Keys("Enter");
        ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "(E)xit? "); }, kDeadline)) << session.Dump();
        if (test.resizeRows > 25 || test.resizeColumns > 80) {
            // Nothing stale outside the program's area.
            const auto cells = Cells(session);
            for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
                for (int column = 0; column < static_cast<int>(cells[row].size()); ++column) {
                    if (row < 25 && column < 80) continue;
                    ASSERT_TRUE(cells[row][column].text == " " && cells[row][column].background == -1)
                        << row + 1 << "," << column + 1 << session.Dump();
                }
            }
        }
        session.Literal("x");
        session.Keys("Enter");
        EXPECT_EQ(session.ExitStatus(kDeadline), 0) << session.Dump();
        EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
        // The shell's next line, where the cursor is now, in the terminal's own colours.
        const auto [cursorRow, cursorColumn] = session.Cursor();
        const auto cells = Cells(session);
        // The cursor row counts from 1 and is used below as an index less one; a capture with
        // fewer rows stops the test here instead of reading past the grid.
        ASSERT_LE(cursorRow, static_cast<int>(cells.size()));
        for (const PaneCell& cell : cells[static_cast<std::size_t>(cursorRow - 1)]) {
            EXPECT_EQ(cell.background, -1) << "row " << cursorRow << session.Dump();
        }
        EXPECT_TRUE(CursorShown(session));
    }
}

TEST(TerminalSizesInTmux, AKillLeavesTheShellsMessageOnALineOfItsOwn) {
    // The status of the command list is that of the echo, so the 0 expected below shows that the
    // shell went on after the kill and says nothing about the program's own status.
    TmuxSession session(kProgram + "; echo after-the-end");
    ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline)) << session.Dump();
    // No Enter follows, so the cursor is left in the middle of a line when the signal arrives.
    // Unless the program moves to a new line as it ends, the echo would be glued on as
    // "15after-the-end".
    session.Literal("15");
    ASSERT_TRUE(session.WaitForText("velocity? 15", kDeadline)) << session.Dump();
    const int pid = session.ProgramPid();
    // The check has to precede the kill: a pid of 0 would signal the test's own process group, and
    // -1 nearly every process the user may signal.
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(session.ExitStatus(kDeadline), 0) << "the echo after the program" << session.Dump();
    EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
    const auto screen = session.Screen();
    bool ownLine = false;
    for (const std::string& line : screen) {
        // rfind with position 0 matches only at the start of the line, so text further along it
        // does not count.
        if (line.rfind("after-the-end", 0) == 0) ownLine = true;
        EXPECT_EQ(line.find("15after"), std::string::npos) << session.Dump();
    }
    EXPECT_TRUE(ownLine) << session.Dump();
}

// command -v prints the path it finds and nothing otherwise, so empty output means screen is
// absent.
bool HaveScreen() { return RunCommand("command -v screen") != ""; }

TEST(GnuScreen, EveryBlankOfTheProgramsAreaIsBlackWithoutBackgroundColourErase) {
    if (!HaveScreen()) GTEST_SKIP() << "GNU screen is not installed (Debian: apt-get install screen); skipped";
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("chill-screen-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    // However the test ends, screen's session is ended and its folder removed: screen outlives the tmux pane
    // that shows it (it detaches when the pane goes), and would keep its window's sleep for ten minutes.
    struct EndScreen {
        std::string dir;
        ~EndScreen() {
            RunCommand("SCREENDIR=" + Quoted(dir) + " screen -X quit");
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } endScreen{dir};
    // Inside screen, the program's own status and modes are recorded; the pane then shows what screen draws.
    const std::string inner = "stty -g > " + dir + "/pre; " + kProgram + "; echo $? > " + dir + "/rc.tmp; mv " + dir +
                              "/rc.tmp " + dir + "/rc; stty -g > " + dir + "/post; exec sleep 600";
    TmuxSession session("SCREENDIR=" + dir + " screen -c /dev/null -q -T screen sh -c " + Quoted(inner));
    ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline)) << session.Dump();
    EXPECT_EQ(NonBlackCells(session, 25, 80), "") << session.Dump();
    session.Literal("15");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "Farenheit? "); }, kDeadline)) << session.Dump();
    session.Literal("20");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "(E)xit? "); }, kDeadline)) << session.Dump();
    EXPECT_EQ(NonBlackCells(session, 25, 80), "") << session.Dump();
    session.Literal("x");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitFor([&] { return std::filesystem::exists(dir + "/post"); }, kDeadline)) << session.Dump();
    EXPECT_EQ(session.Read("../" + std::filesystem::path(dir).filename().string() + "/rc"), "0\n");
    const auto [cursorRow, cursorColumn] = session.Cursor();
    const auto cells = Cells(session);
    for (const PaneCell& cell : cells[static_cast<std::size_t>(cursorRow - 1)]) {
        EXPECT_EQ(cell.background, -1) << "the shell's line, row " << cursorRow << session.Dump();
    }
}

struct TermCase {
    const char* name;
    std::string term;
    bool refused;
    const char* reason = "";  // what the refusal says the terminal lacks
};

TEST(TermValues, ATerminalThatCannotMoveItsCursorIsRefusedAndAnUnknownOneWorks) {
    const TermCase cases[] = {
        {"TERM=dumb", "TERM=dumb", true, ") cannot move its cursor, so it cannot show the screen"},
        {"TERM=vt52", "TERM=vt52", true, ") does not take the ANSI sequences that draw the screen, so it cannot"},
        {"an unknown TERM", "TERM=no-such-terminal-here", false},
        {"TERM unset", "-u TERM", false},
    };
    for (const TermCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string dir =
            (std::filesystem::temp_directory_path() / ("chill-term-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        TmuxSession session("env " + test.term + " " + kProgram + " 2> " + dir + "/err");
        if (test.refused) {
            EXPECT_EQ(session.ExitStatus(kDeadline), 1) << session.Dump();
            EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
            std::ifstream in(dir + "/err");
            std::string line;
            std::getline(in, line);
            EXPECT_NE(line.find(test.reason), std::string::npos) << line;
            EXPECT_NE(line.find("redirected"), std::string::npos) << line;
            for (const std::string& row : session.Screen()) EXPECT_EQ(row.find("Frostline"), std::string::npos);
        } else {
            ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline))
                << session.Dump();
            session.Keys("C-c");
            ASSERT_TRUE(session.WaitForText("*Break*", kDeadline)) << session.Dump();
            EXPECT_EQ(session.PressUntilExit("x", kDeadline), 0) << session.Dump();
            EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

// Descriptions that ask for what the program cannot give, compiled with tic into a private TERMINFO directory: a
// shape that takes a string, a reset with padding or with a parameter, padding in the keypad mode, and the cursor
// addressed in vt52's form. None of them crashes the program or puts its text on the screen; the last is refused.
TEST(TermValues, HostileDescriptionsAreHandledSafely) {
    const TempDir terminfo("chill-terminfo");
    const std::string source = (terminfo.path() / "hostile.src").string();
    {
        std::ofstream out(source);
        out << "chill-string-shape|a cursor shape that takes a string,\n\tSs=\\E[%p1%s q, use=xterm-256color,\n"
               "chill-padded|padding in the shape reset and the keypad mode,\n"
               "\tSe=\\E[2 q$<100000>, smkx=\\E[?1h\\E=$<50>, use=xterm-256color,\n"
               "chill-parameter-reset|a shape reset that takes a parameter,\n\tSe=\\E[%p1%d q, use=xterm-256color,\n"
               "chill-vt52|the cursor addressed as vt52 does,\n\tuse=vt52,\n";
    }
    const std::string compiled =
        RunCommand("tic -x -o " + terminfo.path().string() + " " + source + " 2>&1 && echo compiled");
    ASSERT_NE(compiled.find("compiled"), std::string::npos) << compiled;
    for (const char* term : {"chill-string-shape", "chill-padded", "chill-parameter-reset"}) {
        SCOPED_TRACE(term);
        TmuxSession session("env TERMINFO=" + terminfo.path().string() + " TERM=" + term + " " + kProgram);
        ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline))
            << session.Dump();
        session.Keys("1 5 Enter 2 0 Enter");
        ASSERT_TRUE(session.WaitForText("(E)xit?", kDeadline)) << session.Dump();
        session.Keys("x Enter");
        EXPECT_EQ(session.ExitStatus(kDeadline), 0) << session.Dump();
        EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
        EXPECT_TRUE(session.WaitForRow(23, std::string(kRunAgainPrompt) + "x")) << session.Dump();
        for (const std::string& row : session.Screen()) {
            EXPECT_EQ(row.find("$<"), std::string::npos) << session.Dump();
            EXPECT_EQ(row.find('%'), std::string::npos) << session.Dump();
        }
    }
    TmuxSession vt52("env TERMINFO=" + terminfo.path().string() + " TERM=chill-vt52 " + kProgram + " 2> " +
                     (terminfo.path() / "err").string());
    EXPECT_EQ(vt52.ExitStatus(kDeadline), 1) << vt52.Dump();
    EXPECT_NE(ReadFile(terminfo.path() / "err").find("(TERM=chill-vt52) does not take the ANSI sequences"),
              std::string::npos)
        << ReadFile(terminfo.path() / "err");
}

// With the terminfo database out of sight (a private mount namespace with empty directories over it, as on a
// system that keeps it where the program does not look), the terminals that cannot show the screen are still
// refused, and any other TERM gets the built-in xterm-compatible terminal.
TEST(TermValues, WithoutTheDatabaseDumbTerminalsAreStillRefused) {
    if (RunCommand("unshare -rm true 2>&1 && echo allowed") != "allowed\n") {
        GTEST_SKIP() << "unshare -rm (a private user and mount namespace) is not allowed here; skipped";
    }
    const TempDir dir("chill-nodb");
    const std::string hide =
        "for d in /usr/share/terminfo /lib/terminfo /etc/terminfo /usr/lib/terminfo; do "
        "[ -d $d ] && mount -t tmpfs none $d; done; ";
    for (const char* term : {"dumb", "vt52", "xterm-256color"}) {
        SCOPED_TRACE(term);
        const bool refused = std::string(term) != "xterm-256color";
        const std::string err = (dir.path() / (std::string(term) + ".err")).string();
        TmuxSession session("unshare -rm sh -c " +
                            Quoted(hide + "TERM=" + term + " HOME=/nonexistent TERMINFO=/nonexistent " +
                                   "TERMINFO_DIRS= exec " + kProgram + " 2> " + err));
        if (refused) {
            EXPECT_EQ(session.ExitStatus(kDeadline), 1) << session.Dump();
            const char* reason =
                std::string(term) == "vt52" ? "does not take the ANSI sequences" : "cannot move its cursor";
            EXPECT_NE(ReadFile(err).find(reason), std::string::npos) << ReadFile(err);
            for (const std::string& row : session.Screen()) EXPECT_EQ(row.find("Frostline"), std::string::npos);
        } else {
            ASSERT_TRUE(session.WaitFor([&] { return CursorAfter(session, "wind velocity? "); }, kDeadline))
                << session.Dump();
            session.Keys("C-c");
            ASSERT_TRUE(session.WaitForText("*Break*", kDeadline)) << session.Dump();
            EXPECT_EQ(session.PressUntilExit("x", kDeadline), 0) << session.Dump();
        }
        EXPECT_TRUE(session.WaitFor([&] { return session.ModesRestored(); }, kDeadline));
    }
}

TEST(TermValues, WithBothStreamsRedirectedTermDoesNotMatter) {
    // The doubled backslashes leave \r for the shell's printf, which turns it into the Enter byte.
    // The pipe supplies standard input, and RunCommand collects standard output.
    const std::string base = "printf '15\\r20\\rx\\r' | env TERM=";
    // $? after a pipeline is the status of its last command, here the program. As the rc line is
    // part of the text, the comparison below covers the exit status as well as the output.
    const std::string dumb = RunCommand(base + "dumb " + kProgram + "; echo rc=$?");
    const std::string xterm = RunCommand(base + "xterm-256color " + kProgram + "; echo rc=$?");
    EXPECT_EQ(dumb, xterm);
    EXPECT_NE(dumb.find("rc=0"), std::string::npos) << dumb;
}

}  // namespace
}  // namespace chill::testing
