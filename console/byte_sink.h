// Where bytes go when standard output is not the console: the host's standard output.
#pragma once

#include <string_view>

namespace chill {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

}  // namespace chill
