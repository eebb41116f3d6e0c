// Fuzz support: a check that stays on in every build type and stops the run with the condition and its place,
// so that libFuzzer records the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace chill::fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace chill::fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::chill::fuzz::Fail(#condition, __FILE__, __LINE__))
