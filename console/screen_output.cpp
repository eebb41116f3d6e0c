// The output router between the program's printing and the screen or a redirected standard output.
#include "console/screen_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/control_codes.h"

namespace chill {
namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Whether one of the eight bytes of `word` lies below 14, so that a NUL, a tab or a line end may be among them.
constexpr bool MayHoldSpecial(std::uint64_t word) {
    return ((word - kEveryByte * (control::kCarriageReturn + 1)) & ~word & (kEveryByte * 0x80)) != 0;
}

std::uint64_t Word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

// The text is translated straight into the sink's buffer: eight bytes at a time while none of them is special,
// then byte by byte up to the next whole word. The last few bytes of a text of eight or more go with the word
// that ends with them, when none of its bytes is special: the bytes before them went out unchanged.
void ScreenOutput::WriteRedirected(std::string_view text) {
    while (!text.empty()) {
        const std::size_t chunk = std::min(text.size(), ByteSink::capacity / 2);
        char* const start = sink_->Room(2 * chunk);  // a line end takes two bytes for one
        char* out = start;
        const char* const begin = text.data();
        const char* in = begin;
        const char* const end = in + chunk;
        while (in != end) {
            while (end - in >= 8 && !MayHoldSpecial(Word(in))) {
                std::memcpy(out, in, 8);
                in += 8;
                out += 8;
                column_ += 8;
            }
            const auto left = end - in;
            if (left < 8 && end - begin >= 8 && !MayHoldSpecial(Word(end - 8))) {
                std::memcpy(out + left - 8, end - 8, 8);
                out += left;
                column_ += static_cast<int>(left);
                break;
            }
            const char* const wordEnd = left >= 8 ? in + 8 : end;
            for (; in != wordEnd; ++in) out = Translate(*in, out);
        }
        sink_->Commit(static_cast<std::size_t>(out - start));
        text.remove_prefix(chunk);
    }
}

// One byte as redirected output writes it, with the output's column counted.
char* ScreenOutput::Translate(char c, char* out) {
    switch (static_cast<std::uint8_t>(c)) {
        case control::kNull:
            return out;
        case control::kLineFeed:
        case control::kCarriageReturn:
            column_ = 1;
            *out++ = control::kLineEnd[0];
            *out++ = control::kLineEnd[1];
            return out;
        case control::kHome:
        case control::kFormFeed:
            column_ = 1;
            break;
        case control::kTab:
            column_ = ((column_ - 1) / 8 + 1) * 8 + 1;
            break;
        default:
            ++column_;
            break;
    }
    *out++ = c;
    return out;
}

void ScreenOutput::SoundBell() {
    constexpr char kBell[] = {static_cast<char>(control::kBell)};
    Write(std::string_view(kBell, 1));
}

void ScreenOutput::WritePlain(std::string_view bytes) {
    if (sink_ == nullptr) {
        for (char c : bytes) screen_.PlainChar(static_cast<std::uint8_t>(c));
        return;
    }
    sink_->Write(bytes);
    for (char c : bytes) {
        if (c == '\n') screen_.PlaceCursor(std::min(screen_.cursorRow() + 1, TextScreen::windowBottom), 1);
    }
}

}  // namespace chill
