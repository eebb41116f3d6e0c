// Where bytes go when standard output is not the console: the host's standard output. A sink gathers what is
// written in a buffer of its own, appended in line with no call per write, and passes the gathered bytes on to
// the host's stream (Accept) when the buffer is full or when the host drains it.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace chill {

class ByteSink {
public:
    static constexpr std::size_t capacity = 4096;

    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    virtual ~ByteSink() = default;

    void Write(std::string_view bytes) {
        if (bytes.size() > capacity - used_) {
            WriteLarge(bytes);
            return;
        }
        if (!bytes.empty()) std::memcpy(gathered_.data() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    // Room for `count` bytes (at most `capacity`) after those gathered; Commit then says how many were put there.
    char* Room(std::size_t count) {
        if (count > capacity - used_) Drain();
        return gathered_.data() + used_;
    }
    void Commit(std::size_t count) { used_ += count; }

protected:
    // The host's stream takes bytes, in order.
    virtual void Accept(std::string_view bytes) = 0;

    // Passes the gathered bytes on to Accept.
    void Drain() {
        const std::string_view bytes = gathered();
        used_ = 0;
        if (!bytes.empty()) Accept(bytes);
    }
    // The gathered bytes, for a host that takes them without Accept; Forget empties the buffer.
    std::string_view gathered() const { return {gathered_.data(), used_}; }
    void Forget() { used_ = 0; }

private:
    void WriteLarge(std::string_view bytes) {
        Drain();
        if (bytes.size() > capacity) {
            Accept(bytes);
        } else {
            Write(bytes);
        }
    }

    std::array<char, capacity> gathered_;
    std::size_t used_ = 0;
};

}  // namespace chill
