/* The floor for a one-pass text converter: reads a file in 64 KiB blocks and
   writes every byte with putc_unlocked, LF doubled into CR LF, through a
   64 KiB output buffer (stdio's default, a few KiB, makes the copy about
   2.5 times slower: a floor is the best simple copy).
   Usage: crlf_copy INPUT OUTPUT */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: crlf_copy INPUT OUTPUT\n", stderr);
        return 64;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) {
        perror(argv[2]);
        fclose(in);
        return 1;
    }
    static char outBuffer[64 * 1024];
    if (setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer) != 0) {
        perror("setvbuf");
        fclose(in);
        fclose(out);
        return 1;
    }
    static unsigned char block[64 * 1024];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            if (block[i] == '\n') putc_unlocked('\r', out);
            putc_unlocked(block[i], out);
        }
    }
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
