// Web host: keys from the browser's keyboard events, as the page queues them, for the shared key pump
// (host/key_pump.h). A wait waits on the page's next event: the program's stack is put aside meanwhile (Asyncify),
// so that the browser runs while the program waits, and the errors and ends unwind through the wait as elsewhere.
// A long run of keys (a paste) is taken in batches, the browser running between them: once a batch has taken its
// time, the page is brought up to date and the program yields to the browser before it takes more.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "host/key_pump.h"

namespace chill::web {

class PageKeys final : public KeyInput {
public:
    // host: what brings the page up to date before the program yields.
    explicit PageKeys(HostEvents& host) : host_(host) {}

    void Drain(std::vector<KeyCode>& keys) override;
    Woken Wait(std::optional<std::chrono::milliseconds> most) override;
    void Discard() override;

    // How long the program takes keys before it yields to the browser.
    static constexpr double kBatchMs = 12;

private:
    HostEvents& host_;
    double batchStart_ = -1;  // when the program last took keys after a wait or a yield (ms); -1: not since
};

}  // namespace chill::web
