// Web host: reading keys from the page's queue of keyboard events.
#include "web/page_keys.h"

#include <emscripten.h>

#include <array>
#include <optional>
#include <string_view>

#include "web/browser_keys.h"

namespace chill::web {
namespace {

constexpr unsigned kAltGraphBit = 0x100;
// The most keys one drain takes, so that the time of a batch is looked at often enough.
constexpr std::size_t kKeysPerDrain = 256;

// The bodies are JavaScript, which clang-format would take apart.
// clang-format off
// Takes the oldest queued event: -1 when there is none, 0 for a named key (its name in `name`), otherwise the
// character typed (the key's place in `code`); the modifiers held as the shared table's bits (host/key_meanings.h),
// and kAltGraphBit when AltGr made the character.
EM_JS(int, PageTakeEvent, (char* name, char* code, int size, unsigned* modifiers), {
    const event = Module.page.takeEvent();
    if (!event) return -1;
    stringToUTF8(event.key || "", name, size);
    stringToUTF8(event.code || "", code, size);
    HEAPU32[modifiers >> 2] = event.modifiers | (event.altGraph ? 0x100 : 0);
    return event.key ? 0 : event.character;
});
// Whether the page has queued an event.
EM_JS(int, PageHasEvent, (), { return Module.page.hasEvent() ? 1 : 0; });
// Waits until the page has queued an event.
EM_ASYNC_JS(void, PageWaitForEvent, (), { await Module.page.nextEvent(); });
EM_JS(void, PageDiscardEvents, (), { Module.page.discardEvents(); });
// clang-format on

}  // namespace

void PageKeys::Drain(std::vector<KeyCode>& keys) {
    if (PageHasEvent() == 0) return;
    const double now = emscripten_get_now();
    if (batchStart_ < 0) {
        batchStart_ = now;
    } else if (now - batchStart_ >= kBatchMs) {
        // The browser runs (its timers, its drawing, the user's clicks) before the program takes more.
        host_.Present(CursorShape::Hidden);
        emscripten_sleep(0);
        batchStart_ = emscripten_get_now();
    }
    std::array<char, 32> name{};
    std::array<char, 32> code{};
    for (std::size_t taken = 0; taken < kKeysPerDrain; ++taken) {
        unsigned modifiers = 0;
        const int event = PageTakeEvent(name.data(), code.data(), static_cast<int>(name.size()), &modifiers);
        if (event < 0) return;
        BrowserEvent browser;
        if (event == 0) {
            browser.key = std::string_view(name.data());
        } else {
            browser.character = static_cast<char32_t>(event);
            browser.code = std::string_view(code.data());
        }
        browser.modifiers = modifiers & kAllModifiers;
        browser.altGraph = (modifiers & kAltGraphBit) != 0;
        if (const std::optional<KeyCode> key = KeyOfBrowserEvent(browser)) keys.push_back(*key);
    }
}

KeyInput::Woken PageKeys::Wait(std::optional<std::chrono::milliseconds> most) {
    batchStart_ = -1;
    if (most) {
        emscripten_sleep(static_cast<unsigned>(most->count()));
    } else {
        PageWaitForEvent();
    }
    return Woken::Arrived;
}

void PageKeys::Discard() { PageDiscardEvents(); }

}  // namespace chill::web
