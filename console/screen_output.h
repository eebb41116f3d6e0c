// The output router: everything the program and the run-time print goes through it, to the text screen while
// standard output is the console, or as bytes to standard output while it is redirected. The screen model
// itself never writes a byte anywhere.
#pragma once

#include <string_view>

#include "console/byte_sink.h"
#include "console/text_screen.h"

namespace chill {

// Whether redirected output changes a byte: NUL is dropped, a tab moves its column, line ends become CR LF.
constexpr bool ChangedWhenRedirected(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0 || (byte >= 9 && byte <= 13);
}

// A text fixed when the program is built, checked then to hold no byte that redirected output changes, so that
// it goes out to a redirected output as it is. A text that holds one does not build.
class FixedText {
public:
    consteval FixedText(std::string_view text) : text_(text) {  // NOLINT(google-explicit-constructor)
        for (char c : text) {
            if (ChangedWhenRedirected(c)) NotAFixedText();
        }
    }
    template <std::size_t size>
    consteval FixedText(const char (&text)[size])  // NOLINT(google-explicit-constructor)
        : FixedText(std::string_view(text, size - 1)) {}

    std::string_view text() const { return text_; }

private:
    static void NotAFixedText() {}  // not a constant expression: a text that calls it fails to build
    std::string_view text_;
};

class ScreenOutput {
public:
    static constexpr int lineWidth = TextScreen::width;

    explicit ScreenOutput(TextScreen& screen) : screen_(screen) {}

    // From now on output goes to `sink` (standard output is not the console); nullptr sends it to the screen.
    void RedirectTo(ByteSink* sink) {
        sink_ = sink;
        column_ = 1;
    }
    bool redirected() const { return sink_ != nullptr; }

    // The program's own output, as the screen's WriteChar acts on each byte. While redirected: CR and LF go out
    // as CR LF, NUL is dropped, every other byte goes out unchanged, and the output's own column is counted.
    void Write(std::string_view text) {
        if (text.empty()) return;
        if (sink_ == nullptr) {
            screen_.WriteText(text);
        } else {
            WriteRedirected(text);
        }
    }

    // The same for a fixed text: while redirected, it goes to the sink in one piece.
    void WriteFixed(FixedText text) { WriteUnchanged(text.text()); }

    // The same for a text that its maker knows to hold no byte that redirected output changes (a number item).
    void WriteUnchanged(std::string_view text) {
        if (sink_ == nullptr) {
            screen_.WriteText(text);
            return;
        }
        sink_->Write(text);
        column_ += static_cast<int>(text.size());
    }

    // The line end of the program's output, as Write writes byte 13: NewLine on the screen, CR LF while redirected.
    void WriteLineEnd() {
        if (sink_ == nullptr) {
            screen_.NewLine();
            return;
        }
        char* out = sink_->Room(2);
        out[0] = '\r';
        out[1] = '\n';
        sink_->Commit(2);
        column_ = 1;
    }

    // The run-time's plain output (reports, the exit prompt): on the screen as a teletype writes it; while
    // redirected, the bytes unchanged, and each line end moves the screen's cursor to the next row.
    void WritePlain(std::string_view bytes);

    // The bell, as Write sounds it for byte 7: on the screen's console, or as byte 7 at this point of the
    // redirected output (where it takes a column, as every byte written does).
    void SoundBell();

    // The column that the fit rule of print items uses: the screen's cursor column, or the output's own count.
    int printColumn() const { return sink_ != nullptr ? column_ : screen_.cursorColumn(); }

private:
    void WriteRedirected(std::string_view text);
    char* Translate(char c, char* out);

    TextScreen& screen_;
    ByteSink* sink_ = nullptr;
    int column_ = 1;
};

}  // namespace chill
