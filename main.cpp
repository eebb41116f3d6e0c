// The program entry: everything happens in the host layer's run of the program.
#include "platform/process.h"

int main(int, char** argv) { return chill::platform::RunProgram(argv); }
