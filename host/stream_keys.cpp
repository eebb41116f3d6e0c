// Keys from a redirected standard input.
#include "host/stream_keys.h"

#include "host/process_end.h"

namespace chill {

void StreamKeys::Drain(std::vector<KeyCode>& keys) {
    if (ended_ || (!readNext_ && !input_.Ready())) return;
    readNext_ = false;
    const ByteInput::Result result = input_.Read(buffer_);
    switch (result.kind) {
        case ByteInput::Result::Kind::Bytes:
            keys.reserve(keys.size() + result.count);
            for (std::size_t i = 0; i < result.count; ++i) keys.push_back(KeyOfRedirectedByte(buffer_[i]));
            return;
        case ByteInput::Result::Kind::NotYet:
            return;
        case ByteInput::Result::Kind::End:
            ended_ = true;
            return;
        case ByteInput::Result::Kind::Failed:
            ended_ = true;
            EndOnHostFailure(ReadFailure(result.error));
    }
}

KeyInput::Woken StreamKeys::Wait(std::optional<std::chrono::milliseconds>) {
    readNext_ = input_.Wait();
    return Woken::Arrived;
}

}  // namespace chill
