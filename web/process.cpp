// Web host: the program on a web page. Both standard streams are the page (there is nothing to redirect and no
// environment); the program runs until an end, which the page then shows with its status and a control that runs
// the program again.
#include <emscripten.h>

#include <string>

#include "runtime/buffered_output.h"
#include "runtime/host.h"
#include "runtime/start_up.h"
#include "web/page_display.h"
#include "web/page_keys.h"

namespace chill::web {
namespace {

constexpr int kPauseMs = 150;

EM_JS(void, PageWriteOutput, (const char* bytes, int length), {
    Module.page.writeOutput(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, PageShowEnd, (int status, const char* failure), { Module.page.ended(status, UTF8ToString(failure)); });

// Standard output: the bytes the program writes outside the screen go to the page's log.
class PageOutput : public BufferedOutput {
    bool WriteAll(std::string& bytes, bool) override {
        PageWriteOutput(bytes.data(), static_cast<int>(bytes.size()));
        bytes.clear();
        return true;
    }
};

class WebHost : public Host {
public:
    WebHost(StandardStreams streams, PageOutput& standardOutput, PageDisplay& display)
        : Host(std::move(streams)), standardOutput_(standardOutput), display_(display) {}

    void TakeOverConsole(TextScreen&) override { display_.TakeOver(); }

    void Pause(TextScreen&) override {
        standardOutput_.Flush();
        display_.Present(CursorShape::Hidden);
        emscripten_sleep(kPauseMs);
    }

    void PutBackConsole(TextScreen&, bool) override {
        standardOutput_.FlushQuietly();
        display_.PutBack();
    }

private:
    PageOutput& standardOutput_;
    PageDisplay& display_;
};

}  // namespace
}  // namespace chill::web

namespace chill {

int RunProgram(char**) {
    using namespace web;
    PageOutput standardOutput;
    TextScreen screen;
    PageDisplay display(screen);
    PageKeys keys(display, standardOutput);
    WebHost host({true, true, standardOutput, keys, {}}, standardOutput, display);
    const ProcessOutcome outcome = StartUp(host, screen);
    const int status = outcome.failure.empty() || outcome.status != 0 ? outcome.status : 1;
    PageShowEnd(status, outcome.failure.c_str());
    return status;
}

}  // namespace chill
