// POSIX host: a buffered byte stream on one file descriptor. Everything meant for one descriptor goes through
// one channel, in order, and leaves in as few write calls as possible.
#pragma once

#include <string>
#include <string_view>

#include "runtime/buffered_output.h"

namespace chill::posix {

// Whether the terminal on fd has hung up (its other end closed): it has gone away, and any call on it fails.
bool HungUp(int fd);

class OutputChannel : public BufferedOutput {
public:
    explicit OutputChannel(int fd);

    int fd() const { return fd_; }

    // The buffer, for the renderer to append to directly (after the bytes written to the sink so far).
    std::string& buffer() { return pending(); }

private:
    // A short write is continued. At the end (`ending`) a terminal that takes no output for a second has the rest
    // written once more without waiting, and what even that could not write is a failure; after a termination
    // signal nothing waits at all.
    bool WriteAll(std::string& bytes, bool ending) override;
    bool WriteAtTheEnd(std::string& bytes);
    void WriteOnce(std::string& bytes) override;
    // What a write that failed with error says: on a terminal that has hung up, that it went away.
    std::string Failure(int error) const;

    int fd_;
    bool terminal_;
};

}  // namespace chill::posix
