// Web host: the program on a web page. Both standard streams are the page (there is nothing to redirect and no
// environment); the program runs until an end, which the page then shows with its status and a control that runs
// the program again.
#include <emscripten.h>

#include <chrono>
#include <string>

#include "host/run.h"
#include "runtime/buffered_output.h"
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

// The page's calls for the shared run: its display and its log.
class WebSystem final : public HostSystem {
public:
    WebSystem(PageOutput& standardOutput, PageDisplay& display) : standardOutput_(standardOutput), display_(display) {}

    void TakeOver(TextScreen&) override { display_.TakeOver(); }
    void GiveBack(EndPlace) override { display_.GiveBack(); }
    void ActOnEvents() override {}  // nothing but keys arrives on a page
    void Present(CursorShape shape) override {
        standardOutput_.Flush();
        display_.Present(shape);
    }
    // The wait lasts its whole time, the browser running meanwhile.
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
    WebSystem system(standardOutput, display);
    PageKeys keys(system);
    const ProcessOutcome outcome = RunOnHost(program, system, keys, standardOutput, {true, true, {}}, screen);
    // A page has no signals: an end requested from outside has the shared status of such an end.
    const int status = outcome.signal != 0 ? kExitEndedFromOutside : outcome.status;
    PageShowEnd(status, FailureReport(argv != nullptr ? argv[0] : nullptr, outcome.failure).c_str());
    return status;
}

}  // namespace chill
