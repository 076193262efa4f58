/* A program bound to qrvl.dll at build time, through an import library (the
 * linker's libqrvl.dll.a, or one MSVC's lib made from qrvl.def) and qrvl.h:
 * it calls each of its calls once. tools/check-qrvl-dll-implib.sh checks
 * which names it imports and, where it can run, what it prints.
 * Usage: qrvl_linked_host IN.rtf OUT.html */
#include <stdio.h>
#include <string.h>

#include "qrvl.h"

static int QRVL_LIB_CALL Count(const char* data, size_t size, void* user) {
    (void)data;
    *(size_t*)user += size;
    return 0;
}

static long long QRVL_LIB_CALL Empty(void* buffer, size_t size, void* user) {
    (void)buffer;
    (void)size;
    (void)user;
    return 0;
}

int main(int argc, char** argv) {
    static const char rtf[] = "{\\rtf1 bound}";
    /* A stored ("MELA") mail body holding the same RTF. */
    static const char body[] = "\x19\0\0\0\x0d\0\0\0MELA\0\0\0\0{\\rtf1 bound}";
    size_t memoryBytes = 0, streamBytes = 0, rtfBytes = 0;
    if (argc != 3) return 2;
    int file = qrvl_convert_file(argv[1], argv[2], NULL, NULL);
    int memory = qrvl_convert_memory(rtf, sizeof rtf - 1, Count, &memoryBytes, NULL, NULL);
    int stream = qrvl_convert_stream(Empty, NULL, Count, &streamBytes, NULL, NULL);
    int decompressed = qrvl_decompress(body, sizeof body - 1, Count, &rtfBytes, NULL);
    printf("qrvl %s: file %s, memory %s (%s bytes), stream %s (%s), decompress %s (%u bytes)\n", qrvl_version(),
           qrvl_status_name(file), qrvl_status_name(memory), memoryBytes > 0 ? "some" : "no", qrvl_status_name(stream),
           qrvl_status_text(stream), qrvl_status_name(decompressed), (unsigned)rtfBytes);
    return file == QRVL_OK && memory == QRVL_OK && decompressed == QRVL_OK && rtfBytes == sizeof rtf - 1 ? 0 : 1;
}
