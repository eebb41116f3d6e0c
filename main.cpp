// The program entry: the host that the build chose (posix/, windows/ or web/) runs the calculator.
#include "calculator/calculator_loop.h"
#include "runtime/host.h"

int main(int, char** argv) { return chill::RunProgram(argv, {chill::kModuleName, chill::RunCalculator}); }
