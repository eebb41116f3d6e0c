// POSIX host: a buffered byte stream on one file descriptor. Everything meant for one descriptor goes through
// one channel, in order, and leaves in as few write calls as possible. A short write is continued; a write that
// fails ends the program (once) through a host failure, and later writes are dropped.
#pragma once

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace chill::posix {

class OutputChannel : public ByteSink {
public:
    explicit OutputChannel(int fd);

    int fd() const { return fd_; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // Writes the buffer out; a failure raises the host failure the first time.
    void Flush();
    // Writes the buffer out and keeps quiet about failures (the ends of the program). On a terminal that takes
    // no output for a second the rest is dropped, and after a termination signal nothing waits at all.
    void FlushQuietly();

    // The buffer, for the renderer to append to directly (after the bytes written to the sink so far).
    std::string& buffer();

private:
    // Appends to the buffer; writes it out when it grows large.
    void Accept(std::string_view bytes) override;
    void TakeGathered();
    void WriteBuffer();
    bool WriteAll(bool ending);

    int fd_;
    bool terminal_;
    std::string buffer_;
    bool failed_ = false;
    bool reported_ = false;
    std::string failure_;
};

}  // namespace chill::posix
