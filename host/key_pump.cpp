// The key pump: the one loop that waits for keys.
#include "host/key_pump.h"

namespace chill {

bool KeyPump::Drain() {
    if (next_ == keys_.size()) {
        keys_.clear();
        next_ = 0;
    }
    input_.Drain(keys_);
    return next_ < keys_.size();
}

bool KeyPump::KeyWaiting() {
    if (next_ < keys_.size() || Drain()) return true;
    const std::optional<KeyInput::Pending> pending = input_.PendingFor();
    return pending && !pending->awaitsEnd;
}

KeyCode KeyPump::ReadKey(CursorShape shape) {
    for (;;) {
        host_.ActOnEvents();
        if (next_ < keys_.size() || Drain()) return keys_[next_++];
        if (input_.Ended()) return kKeyEndOfInput;
        if (const std::optional<KeyInput::Pending> pending = input_.PendingFor()) {
            // The rest of a key gets a short time to arrive, the display as it was; the end of a long sequence a
            // longer one, the display brought up to date meanwhile.
            if (pending->awaitsEnd) host_.Present(shape);
            if (input_.Wait(pending->most) == KeyInput::Woken::TimedOut) input_.Expire(keys_);
            continue;
        }
        host_.Present(shape);
        input_.Wait(std::nullopt);
    }
}

void KeyPump::DiscardTypeAhead() {
    input_.Discard();
    keys_.clear();
    next_ = 0;
}

}  // namespace chill
