/* Benchmark reference: the quickest echo a terminal program can give: the terminal in raw mode, and every byte read
 * written straight back with one read and one write. It writes "? " once the terminal is raw, ends on Ctrl-C (byte
 * 3) and puts the terminal's modes back. */
#define _DEFAULT_SOURCE
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios saved;
    if (tcgetattr(0, &saved) != 0) return 2;
    struct termios raw = saved;
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSANOW, &raw) != 0) return 2;
    if (write(1, "? ", 2) != 2) return 1;
    char bytes[4096];
    for (;;) {
        const ssize_t count = read(0, bytes, sizeof bytes);
        if (count <= 0) break;
        if (write(1, bytes, (size_t)count) != count) break;
        if (bytes[count - 1] == 3) break;
    }
    tcsetattr(0, TCSANOW, &saved);
    return 0;
}
