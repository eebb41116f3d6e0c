// Windows host: a buffered byte stream on one handle (standard output). Bytes leave unchanged, in as few writes
// as possible; a write that fails ends the program (once) through a host failure, and later writes are dropped.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace chill::windows {

class HandleOutput : public ByteSink {
public:
    explicit HandleOutput(HANDLE handle) : handle_(handle) {}

    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // Writes the buffer out; a failure raises the host failure the first time.
    void Flush();
    // Writes the buffer out and keeps quiet about a failure (the ends of the program).
    void FlushQuietly();

private:
    // Appends to the buffer; writes it out when it grows large.
    void Accept(std::string_view bytes) override;
    // The bytes gathered by the sink join the buffer, without writing anything.
    void TakeGathered();
    void WriteBuffer();
    bool WriteAll();

    HANDLE handle_;
    std::string buffer_;
    bool failed_ = false;
    bool reported_ = false;
    std::string failure_;
};

}  // namespace chill::windows
