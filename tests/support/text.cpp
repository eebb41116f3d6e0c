// Test support: scratch folders, whole files, and bytes shown readably.
#include "tests/support/text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace chill::testing {

// File helpers for the tests that tell of a failure by an empty path, an empty string or false,
// and walkers over terminal bytes that scan once from the front and keep nothing between calls.
// EscapedLines cuts its input into lines and leaves the rest to Escaped. TextOf and WholeUnits
// each parse escape sequences on their own, so a change to what ends a sequence has to be made in
// both.
TempDir::TempDir(std::string_view prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and path_ is set only once
    // the folder exists.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails only then still turns the result
    // false.
    out.close();
    return static_cast<bool>(out);
}

std::string Escaped(std::string_view bytes, std::size_t limit) {
    std::string shown;
    for (std::size_t at = 0; at < bytes.size() && at < limit; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1b) {
            shown += "\\e";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            shown += code;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    // The limit counts input bytes, not shown characters: two ESC bytes with a limit of 1 give
    // "\e...".
    if (bytes.size() > limit) shown += "...";
    return shown;
}

std::string EscapedLines(std::string_view bytes) {
    std::string shown;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = bytes.find('\n', from);
        // Each piece keeps its line feed, so "a\nb" shows as a\n, a real break, then b.
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        shown += Escaped(bytes.substr(from, next - from));
        if (end != std::string_view::npos) shown += '\n';
        from = next;
    }
    return shown;
}

std::string TextOf(std::string_view bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1b && at + 1 < bytes.size()) {
            const char kind = bytes[++at];
            if (kind == '[' || kind == 'O') {
                while (at + 1 < bytes.size()) {
                    const auto next = static_cast<unsigned char>(bytes[++at]);
                    // An SS3 sequence ends after one byte, a CSI at its final byte; an unfinished
                    // CSI swallows the rest.
                    if (kind == 'O' || (next >= 0x40 && next <= 0x7e)) break;
                }
            }
            continue;
        }
        // Bytes from 0x80 up pass, which keeps UTF-8 glyphs whole; a lone ESC at the end is
        // dropped here.
        if (byte >= 0x20 && byte != 0x7f) text += static_cast<char>(byte);
    }
    return text;
}

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        // U+2588 becomes e2 96 88.
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

std::size_t WholeUnits(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 1;
        if (lead == 0x1b) {
            if (at + 1 >= bytes.size()) return at;
            if (bytes[at + 1] == '[') {
                std::size_t i = at + 2;
                while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
                // No final byte yet: "ab\x1b[1" gives 2, and the caller keeps the rest for the
                // next read.
                if (i >= bytes.size()) return at;
                length = i + 1 - at;
            } else {
                length = 2;
            }
        } else if (lead >= 0xe0) {
            length = 3;
        } else if (lead >= 0xc0) {
            length = 2;
        }
        // A glyph cut short stays out too: "a\xe2\x96" gives 1.
        if (at + length > bytes.size()) return at;
        at += length;
    }
    return at;
}

}  // namespace chill::testing
