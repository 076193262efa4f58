/*
 * Converts a list of documents through a loaded qrvl0032 library, the way
 * a host does: on Windows RTFConvert is found by ordinal 6 (and must be
 * the export of that name); on Linux by name. Called through a pointer of
 * the header's declared type.
 *
 * Usage: corpus_host LIBRARY LIST OUTDIR
 * LIST holds one input path per line; the page of line N goes to
 * OUTDIR/N.html. Prints "N STATUS INPUT" for each line, then
 * "converted N documents"; exit status 0 when the library was loaded and
 * every document was attempted (the statuses are the library's to tell).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qrvl0032.h"

typedef __typeof__(&RTFConvert) ConvertFn;

#ifdef _WIN32
#include <windows.h>
static ConvertFn FindConvert(const char* path) {
    HMODULE lib = LoadLibraryA(path);
    if (lib == NULL) {
        fprintf(stderr, "corpus_host: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
        return NULL;
    }
    FARPROC byOrdinal = GetProcAddress(lib, MAKEINTRESOURCEA(6));
    FARPROC byName = GetProcAddress(lib, "RTFConvert");
    if (byOrdinal == NULL || byOrdinal != byName) {
        fprintf(stderr, "corpus_host: ordinal 6 of %s is not RTFConvert\n", path);
        return NULL;
    }
    return (ConvertFn)(void (*)(void))byOrdinal;
}
#else
#include <dlfcn.h>
static ConvertFn FindConvert(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "corpus_host: cannot load %s: %s\n", path, dlerror());
        return NULL;
    }
    void* symbol = dlsym(lib, "RTFConvert");
    if (symbol == NULL) {
        fprintf(stderr, "corpus_host: no RTFConvert in %s\n", path);
        return NULL;
    }
    ConvertFn convert;
    memcpy(&convert, &symbol, sizeof convert); /* object to function pointer, the POSIX way */
    return convert;
}
#endif

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: corpus_host LIBRARY LIST OUTDIR\n");
        return 2;
    }
    ConvertFn convert = FindConvert(argv[1]);
    if (convert == NULL) return 1;
    FILE* list = fopen(argv[2], "r");
    if (list == NULL) {
        fprintf(stderr, "corpus_host: cannot read %s\n", argv[2]);
        return 1;
    }
    char input[4096];
    char output[4096 + 32];
    int n = 0;
    while (fgets(input, sizeof input, list) != NULL) {
        size_t length = strcspn(input, "\r\n");
        if (input[length] == '\0' && !feof(list)) {
            fprintf(stderr, "corpus_host: line %d of %s is too long\n", n + 1, argv[2]);
            fclose(list);
            return 1;
        }
        input[length] = '\0';
        if (length == 0) continue;
        ++n;
        snprintf(output, sizeof output, "%s/%d.html", argv[3], n);
        printf("%d %d %s\n", n, convert(input, output), input);
    }
    fclose(list);
    printf("converted %d documents\n", n);
    return 0;
}
