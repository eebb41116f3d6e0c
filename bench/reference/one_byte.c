/* Benchmark reference: the quickest first output: a program that writes one byte and ends. */
#include <unistd.h>

int main(void) { return write(1, "x", 1) == 1 ? 0 : 1; }
