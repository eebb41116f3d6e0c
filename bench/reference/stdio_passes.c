/* Benchmark reference: the least a program must do for redirected passes: it reads the keys byte by byte with
 * getc and writes each pass's fixed bytes with fwrite. Arguments: the file of the bytes of a pass answered with
 * run-again, and the file of the bytes of the last pass. A pass ends at every third carriage return; an answer of
 * "r" or "R" runs another, anything else writes the last pass and ends. */
#include <stdio.h>
#include <stdlib.h>

static char* Load(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        perror(path);
        exit(2);
    }
    size_t capacity = 4096;
    char* bytes = malloc(capacity);
    *size = 0;
    size_t count;
    while (bytes != NULL && (count = fread(bytes + *size, 1, capacity - *size, file)) > 0) {
        *size += count;
        if (*size == capacity) bytes = realloc(bytes, capacity *= 2);
    }
    fclose(file);
    if (bytes == NULL) exit(2);
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: reference_stdio_passes PASS-FILE LAST-PASS-FILE < keys\n", stderr);
        return 2;
    }
    size_t passSize;
    size_t lastSize;
    char* pass = Load(argv[1], &passSize);
    char* last = Load(argv[2], &lastSize);
    int entries = 0;
    int length = 0;
    int first = 0;
    int c;
    while ((c = getc(stdin)) != EOF) {
        if (c != '\r') {
            if (length++ == 0) first = c;
            continue;
        }
        if (++entries == 3) {
            if (length == 1 && (first == 'r' || first == 'R')) {
                fwrite(pass, 1, passSize, stdout);
            } else {
                fwrite(last, 1, lastSize, stdout);
                break;
            }
            entries = 0;
        }
        length = 0;
    }
    free(pass);
    free(last);
    return fflush(stdout) == 0 ? 0 : 1;
}
