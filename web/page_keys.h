// Web host: keys from the browser's keyboard events, as the page queues them. A read that finds none brings the
// page up to date and waits on the page's next event: the program's stack is put aside meanwhile (Asyncify), so
// that the browser runs while the program waits, and the errors and ends unwind through the read as elsewhere.
#pragma once

#include <deque>

#include "console/keys.h"
#include "runtime/buffered_output.h"
#include "web/page_display.h"

namespace chill::web {

class PageKeys : public KeySource {
public:
    PageKeys(PageDisplay& display, BufferedOutput& standardOutput)
        : display_(display), standardOutput_(standardOutput) {}

    bool KeyWaiting() override;
    KeyCode ReadKey(CursorShape shape) override;
    void DiscardTypeAhead() override;

private:
    // Takes the events the page has queued, as keys; false when none was a key.
    bool TakeArrived();

    PageDisplay& display_;
    BufferedOutput& standardOutput_;
    std::deque<KeyCode> keys_;
};

}  // namespace chill::web
