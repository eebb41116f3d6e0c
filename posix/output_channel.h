// POSIX host: a buffered byte stream on one file descriptor. Everything meant for one descriptor goes through
// one channel, in order, and leaves in as few write calls as possible.
#pragma once

#include <string>
#include <string_view>

#include "runtime/buffered_output.h"

namespace chill::posix {

class OutputChannel : public BufferedOutput {
public:
    explicit OutputChannel(int fd);

    int fd() const { return fd_; }

    // The buffer, for the renderer to append to directly (after the bytes written to the sink so far).
    std::string& buffer() { return pending(); }

private:
    // A short write is continued. At the end (`ending`) a terminal that takes no output for a second has the rest
    // dropped, and after a termination signal nothing waits at all.
    bool WriteAll(std::string& bytes, bool ending) override;
    void WriteOnce(std::string& bytes) override;

    int fd_;
    bool terminal_;
};

}  // namespace chill::posix
