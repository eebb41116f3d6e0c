// Run-time errors: raising, and the place recorded with them.
#include "errors/errors.h"

namespace chill {

void RaiseError(ErrorCode code) { throw RunTimeError{code, detail::errorPlace}; }

void NormalEnd() { throw ProgramEnd{ProgramEnd::Kind::Normal}; }

void EndOnBreak() { throw ProgramEnd{ProgramEnd::Kind::Break}; }

}  // namespace chill
