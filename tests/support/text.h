// Test support shared by the tests and the benchmarks: scratch folders, whole files, and bytes shown readably.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace chill::testing {

// A fresh folder under the temporary directory, removed with everything in it at the end of its scope. Its path
// is empty when it could not be made.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "chill");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a file in the folder, as text.
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes as the whole file; false when that failed.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Bytes as a C string literal shows them, for failure messages: ESC as \e, CR \r, LF \n, the backslash doubled,
// other control and high bytes in hex; at most `limit` bytes, then "...".
std::string Escaped(std::string_view bytes, std::size_t limit = std::string_view::npos);
// The same with a real line break after every \n, for long outputs.
std::string EscapedLines(std::string_view bytes);

// The text of a terminal byte stream without its control sequences (CSI, SS3 and two-byte escapes) and controls.
std::string TextOf(std::string_view bytes);

// A code point as UTF-8 (up to three bytes: the code page's glyphs need no more).
std::string Utf8(char32_t c);

// The length of the longest prefix of terminal output made of whole units (a glyph, a control sequence), so that
// a fake terminal never sees a sequence cut by the reads of a pseudo-terminal's master.
std::size_t WholeUnits(std::string_view bytes);

}  // namespace chill::testing
