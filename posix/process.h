// POSIX host: the process. Prepares the standard descriptors, decides which of them are the terminal, builds the
// terminal, the key source and the output channels, runs the program and ends the process as it must end.
#pragma once

namespace chill::posix {

// Runs the program; returns the exit status (or does not return, when the process dies of a signal).
int RunProgram(char** argv);

}  // namespace chill::posix
