// The program entry: everything happens in the host's run of the program (the build links posix/ or windows/).
#include "runtime/host.h"

int main(int, char** argv) { return chill::RunProgram(argv); }
