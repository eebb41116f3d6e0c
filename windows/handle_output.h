// Windows host: a buffered byte stream on one handle (standard output). Bytes leave unchanged, in as few writes
// as possible.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "runtime/buffered_output.h"

namespace chill::windows {

// The system's text for an error code, on one line.
std::string SystemMessage(DWORD error);

class HandleOutput : public BufferedOutput {
public:
    explicit HandleOutput(HANDLE handle) : handle_(handle) {}

private:
    bool WriteAll(std::string& bytes, bool ending) override;

    HANDLE handle_;
};

}  // namespace chill::windows
