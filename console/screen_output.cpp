// The output router between the program's printing and the screen or a redirected standard output.
#include "console/screen_output.h"

#include <algorithm>

#include "console/control_codes.h"

namespace chill {
namespace {

constexpr bool IsSpecial(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte == control::kNull || (byte >= control::kTab && byte <= control::kCarriageReturn);
}

}  // namespace

void ScreenOutput::Write(std::string_view text) {
    if (sink_ == nullptr) {
        screen_.WriteText(text);
        return;
    }
    WriteRedirected(text);
}

// Runs of bytes that go out unchanged leave in one piece.
void ScreenOutput::WriteRedirected(std::string_view text) {
    while (!text.empty()) {
        const std::size_t run =
            static_cast<std::size_t>(std::find_if(text.begin(), text.end(), IsSpecial) - text.begin());
        if (run > 0) {
            sink_->Write(text.substr(0, run));
            column_ += static_cast<int>(run);
            text.remove_prefix(run);
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(text.front());
        text.remove_prefix(1);
        switch (byte) {
            case control::kNull:
                continue;
            case control::kLineFeed:
            case control::kCarriageReturn:
                sink_->Write(control::kLineEnd);
                column_ = 1;
                continue;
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
        const char c = static_cast<char>(byte);
        sink_->Write(std::string_view(&c, 1));
    }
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
