// Keys from a redirected standard input.
#include "host/stream_keys.h"

#include "host/process_end.h"

namespace chill {

bool StreamKeys::Fill(bool wait, CursorShape shape) {
    // Reads only once every buffered byte is used, because Read overwrites the buffer from its
    // start. After the end, ended_ keeps later calls from touching the input again.
    while (!ended_ && position_ == length_) {
        if (!input_.Ready()) {
            if (!wait) return false;
            input_.BeforeWait(shape);
            // False promises no readable input, so the loop asks Ready() again instead of risking
            // a read that blocks.
            if (!input_.Wait()) continue;
        }
        ByteInput::Result result = input_.Read(buffer_);
        switch (result.kind) {
            case ByteInput::Result::Kind::Bytes:
                position_ = 0;
                length_ = result.count;
                break;
            case ByteInput::Result::Kind::NotYet:
                input_.ActOnEvents();
                if (!wait) return false;
                break;
            case ByteInput::Result::Kind::End:
                ended_ = true;
                break;
            case ByteInput::Result::Kind::Failed:
                // Set before the throw, so a later call does not read the failed input again.
                ended_ = true;
                EndOnHostFailure(ReadFailure(result.error));
        }
    }
    return position_ < length_;
}

bool StreamKeys::KeyWaiting() { return position_ < length_ || Fill(false); }

KeyCode StreamKeys::ReadKey(CursorShape shape) {
    input_.ActOnEvents();
    // When Fill returns true at least one byte is unread, which makes the index below valid.
    if (position_ == length_ && !Fill(true, shape)) return kKeyEndOfInput;
    return KeyOfRedirectedByte(buffer_[position_++]);
}

}  // namespace chill
