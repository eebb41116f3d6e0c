// Run-time errors: raising, and the place recorded with them.
#include "errors/errors.h"

namespace chill {
namespace {
std::uint16_t errorPlace = 0;
}  // namespace

void RaiseError(ErrorCode code) { throw RunTimeError{code, errorPlace}; }

void SetErrorPlace(std::uint16_t offset) { errorPlace = offset; }

void NormalEnd() { throw ProgramEnd{ProgramEnd::Kind::Normal}; }

void EndOnBreak() { throw ProgramEnd{ProgramEnd::Kind::Break}; }

}  // namespace chill
