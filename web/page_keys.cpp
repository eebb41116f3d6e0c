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
// Waits until the page has queued an event.
EM_ASYNC_JS(void, PageWaitForEvent, (), { await Module.page.nextEvent(); });
EM_JS(void, PageDiscardEvents, (), { Module.page.discardEvents(); });
// clang-format on

}  // namespace

bool PageKeys::TakeArrived() {
    bool any = false;
    std::array<char, 32> name{};
    std::array<char, 32> code{};
    for (;;) {
        unsigned modifiers = 0;
        const int taken = PageTakeEvent(name.data(), code.data(), static_cast<int>(name.size()), &modifiers);
        if (taken < 0) return any;
        BrowserEvent event;
        if (taken == 0) {
            event.key = std::string_view(name.data());
        } else {
            event.character = static_cast<char32_t>(taken);
            event.code = std::string_view(code.data());
        }
        event.modifiers = modifiers & kAllModifiers;
        event.altGraph = (modifiers & kAltGraphBit) != 0;
        const std::optional<KeyCode> key = KeyOfBrowserEvent(event);
        if (!key) continue;
        keys_.push_back(*key);
        any = true;
    }
}

bool PageKeys::KeyWaiting() { return !keys_.empty() || TakeArrived(); }

KeyCode PageKeys::ReadKey(CursorShape shape) {
    while (keys_.empty() && !TakeArrived()) {
        standardOutput_.Flush();
        display_.Present(shape);
        PageWaitForEvent();
    }
    const KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

void PageKeys::DiscardTypeAhead() {
    PageDiscardEvents();
    keys_.clear();
}

}  // namespace chill::web
