/* The C API in a loop: how many qrvl_convert_memory calls a second one
 * thread makes on one document, the page collected in memory as a binding
 * would. The floor that bench/python_bench.py measures the Python package
 * against.
 *
 *   api_loop FILE SECONDS [html|text]
 * prints "calls_per_second N". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "qrvl.h"

struct Page {
    char* data;
    size_t size;
    size_t capacity;
};

static int QRVL_LIB_CALL Append(const char* data, size_t size, void* user) {
    struct Page* page = (struct Page*)user;
    if (page->size + size > page->capacity) {
        size_t capacity = (page->size + size) * 2;
        char* grown = (char*)realloc(page->data, capacity);
        if (grown == NULL) return 1;
        page->data = grown;
        page->capacity = capacity;
    }
    memcpy(page->data + page->size, data, size);
    page->size += size;
    return 0;
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fputs("usage: api_loop FILE SECONDS [html|text]\n", stderr);
        return 64;
    }
    FILE* f = fopen(argv[1], "rb");
    if (f == NULL) {
        perror(argv[1]);
        return 1;
    }
    static char rtf[1 << 24];
    size_t size = fread(rtf, 1, sizeof rtf, f);
    fclose(f);
    double seconds = atof(argv[2]);
    qrvl_options options = QRVL_OPTIONS_INIT;
    if (argc == 4 && strcmp(argv[3], "text") == 0) options.format = QRVL_FORMAT_TEXT;
    struct Page page = {NULL, 0, 0};
    long long calls = 0;
    double start = Now(), end = start + seconds, now = start;
    while (now < end) {
        for (int i = 0; i < 16; ++i) {
            page.size = 0;
            if (qrvl_convert_memory(rtf, size, Append, &page, &options, NULL) != QRVL_OK) {
                fputs("api_loop: the conversion failed\n", stderr);
                return 1;
            }
        }
        calls += 16;
        now = Now();
    }
    printf("calls_per_second %.1f\n", (double)calls / (now - start));
    free(page.data);
    return 0;
}
