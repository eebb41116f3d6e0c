// The program entry: everything happens in the POSIX host's run of the program.
#include "posix/process.h"

int main(int, char** argv) { return chill::posix::RunProgram(argv); }
