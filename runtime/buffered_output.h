// A host's standard output as a buffered byte stream: what the sink gathers joins one buffer, which leaves in as few
// writes as the host's stream allows. A write that fails ends the program (once) through a host failure, and later
// writes are dropped. Each host says only how its stream writes the buffer out.
#pragma once

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace chill {

class BufferedOutput : public ByteSink {
public:
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // Writes the buffer out; a failure raises the host failure the first time.
    void Flush();
    // Writes the buffer out and keeps quiet about a failure (the ends of the program).
    void FlushQuietly();

protected:
    // The bytes not yet written, those gathered by the sink included; a renderer may append to it directly.
    std::string& pending();

    // Writes all of `pending` out (or as much as the end of the program allows) and empties it; on a failure, says
    // so through Fail and returns false.
    virtual bool WriteAll(std::string& bytes, bool ending) = 0;
    void Fail(std::string message);

    // After a failure, the bytes of the end (the console's give-back) get one last chance, once: written as far as
    // the stream takes them at once, without waiting; a stream that has no such write drops them.
    void LastAttempt(std::string& bytes);
    virtual void WriteOnce(std::string& bytes) { bytes.clear(); }

private:
    void Accept(std::string_view bytes) override;
    void TakeGathered();
    void WriteBuffer();

    std::string buffer_;
    bool failed_ = false;
    bool reported_ = false;
    bool lastAttemptMade_ = false;
    std::string failure_;
};

}  // namespace chill
