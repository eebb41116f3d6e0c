// Web host: the program on a web page. Both standard streams are the page (there is nothing to redirect and no
// environment); the program runs until an end, which the page then shows with its status and a control that runs
// the program again.
#include <emscripten.h>

#include <chrono>
#include <string>

#include "host/process_end.h"
#include "runtime/buffered_output.h"
#include "runtime/frame.h"
#include "runtime/host.h"
#include "web/page_display.h"
#include "web/page_keys.h"

namespace chill::web {
namespace {

// The bodies are JavaScript, which clang-format would take apart.
// clang-format off
EM_JS(void, PageWriteOutput, (const char* bytes, int length),
      { Module.page.writeOutput(HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, PageShowEnd, (int status, const char* report), { Module.page.ended(status, UTF8ToString(report)); });
// clang-format on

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

    void TakeOver(TextScreen&) override { display_.TakeOver(); }

    void GiveBack(EndPlace) override {
        standardOutput_.FlushQuietly();
        display_.GiveBack();
    }

    void Update() override {
        standardOutput_.Flush();
        display_.Present(CursorShape::Hidden);
    }

    // Nothing but keys arrives on a page: the wait lasts its whole time, the browser running meanwhile.
    void WaitForEvent(std::chrono::milliseconds most) override {
        emscripten_sleep(static_cast<unsigned>(most.count()));
    }

private:
    PageOutput& standardOutput_;
    PageDisplay& display_;
};

}  // namespace
}  // namespace chill::web

namespace chill {

int RunProgram(char** argv, const Program& program) {
    using namespace web;
    PageOutput standardOutput;
    TextScreen screen;
    PageDisplay display(screen);
    PageKeys keys(display, standardOutput);
    WebHost host({true, true, standardOutput, keys, {}}, standardOutput, display);
    const ProcessOutcome outcome = RunInFrame(program, host, screen);
    const ProcessEnd end = EndOf(outcome, standardOutput, argv != nullptr ? argv[0] : nullptr);
    // A page has no signals: an end requested from outside has the shared status of such an end.
    const int status = end.signal != 0 ? kExitEndedFromOutside : end.status;
    PageShowEnd(status, end.report.c_str());
    return status;
}

}  // namespace chill
