/*
 * Loads libqrvl at run time, as a program that binds to qrvl.dll by name
 * does, and calls each of its calls the way a 32-bit x86 caller does: the
 * arguments pushed, the call made, and the stack pointer read afterwards.
 * Every call and both callback types are __cdecl (QRVL_LIB_CALL): the
 * caller removes the arguments, so each call must leave the stack pointer
 * where it was (a stdcall callee would move it by the size of its
 * arguments), and the library must call the callbacks the same way (the
 * callbacks check the arguments they are given on every call).
 *
 * Usage: api_stack_host LIBRARY WORKDIR
 * Prints one line per check and "N passed, N failed"; the exit status is 1
 * when a check failed. i386 only.
 */
#include <stdio.h>
#include <string.h>

#include "qrvl.h"
#include "stack_check.h"

#if defined(QRVL_HAVE_STACK_CHECK)

#include "host_library.h"

/* The calls, in the order of their ordinals in qrvl.dll. */
static const char* const callNames[] = {"qrvl_convert_file", "qrvl_version",     "qrvl_convert_memory",
                                        "qrvl_status_name",  "qrvl_status_text", "qrvl_convert_stream",
                                        "qrvl_decompress"};
static const int callOrdinals[] = {1, 4, 2, 5, 6, 3, 7};
enum { CallCount = (int)(sizeof callOrdinals / sizeof callOrdinals[0]) };

/* What the callbacks are given: each call checks its user pointer and
 * sizes, and counts itself. */
struct Sink {
    unsigned magic;
    char text[4096];
    size_t used;
    int calls;
    int badCalls;
};
struct Source {
    unsigned magic;
    const char* data;
    size_t size;
    size_t at;
    int calls;
    int badCalls;
};
enum { SinkMagic = 0x51525654u, SourceMagic = 0x51525253u };

static int QRVL_LIB_CALL Collect(const char* data, size_t size, void* user) {
    struct Sink* sink = (struct Sink*)user;
    ++sink->calls;
    if (sink->magic != SinkMagic || data == NULL || size == 0) {
        ++sink->badCalls;
        return 1;
    }
    size_t room = sizeof sink->text - 1 - sink->used;
    size_t n = size < room ? size : room;
    memcpy(sink->text + sink->used, data, n);
    sink->used += n;
    sink->text[sink->used] = '\0';
    return 0;
}

static long long QRVL_LIB_CALL Supply(void* buffer, size_t size, void* user) {
    struct Source* source = (struct Source*)user;
    ++source->calls;
    if (source->magic != SourceMagic || buffer == NULL || size == 0) {
        ++source->badCalls;
        return -1;
    }
    /* A few bytes at a time: the library calls back many times. */
    size_t n = source->size - source->at;
    if (n > 7) n = 7;
    if (n > size) n = size;
    memcpy(buffer, source->data + source->at, n);
    source->at += n;
    return (long long)n;
}

static unsigned Word(const void* p) { return (unsigned)(unsigned long)p; }
static unsigned WriteWord(qrvl_write_fn f) { return (unsigned)(unsigned long)f; }
static unsigned ReadWord(qrvl_read_fn f) { return (unsigned)(unsigned long)f; }

/* Calls fn with count argument words; checks that it left the stack pointer
 * where it was and returns its EAX. */
static unsigned CallChecked(StackCheckedFn fn, const unsigned* args, int count, const char* what) {
    char line[200];
    unsigned eax = 0;
    int removed = StackBytesRemoved(fn, args, count, &eax);
    snprintf(line, sizeof line, "%s removes %d bytes of its %d arguments' %d (cdecl: 0)", what, removed, count,
             4 * count);
    Check(removed == 0, line);
    return eax;
}

static const char document[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Stack {\\b check}\\par}";

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: api_stack_host LIBRARY WORKDIR\n");
        return 2;
    }
    Library lib = LoadLib(argv[1]);
    Check(lib != NULL, "the library loads");
    if (lib == NULL) {
        return Summary();
    }
    StackCheckedFn calls[CallCount];
    for (int i = 0; i < CallCount; ++i) {
        char what[120];
        calls[i] = (StackCheckedFn)FindName(lib, callNames[i]);
        snprintf(what, sizeof what, "%s is exported", callNames[i]);
        Check(calls[i] != NULL, what);
#ifdef _WIN32
        snprintf(what, sizeof what, "%s is ordinal %d", callNames[i], callOrdinals[i]);
        Check(calls[i] != NULL && (StackCheckedFn)FindOrdinal(lib, callOrdinals[i]) == calls[i], what);
#else
        (void)callOrdinals;
#endif
    }
    for (int i = 0; i < CallCount; ++i)
        if (calls[i] == NULL) {
            return Summary();
        }

    /* qrvl_version(void) */
    unsigned eax = CallChecked(calls[1], NULL, 0, "qrvl_version");
    Check(strcmp((const char*)(unsigned long)eax, QRVL_LIB_VERSION_STRING) == 0,
          "qrvl_version answers the header's version");

    /* qrvl_status_name(int), qrvl_status_text(int) */
    unsigned status = QRVL_UNMATCHED_BRACE;
    eax = CallChecked(calls[3], &status, 1, "qrvl_status_name");
    Check(strcmp((const char*)(unsigned long)eax, "UnmatchedBrace") == 0, "qrvl_status_name(3) is \"UnmatchedBrace\"");
    eax = CallChecked(calls[4], &status, 1, "qrvl_status_text");
    Check(eax != 0 && *(const char*)(unsigned long)eax != '\0', "qrvl_status_text(3) is a sentence");

    /* qrvl_convert_memory(rtf, size, write, user, options, result), in both
     * profiles. */
    qrvl_options legacy = QRVL_OPTIONS_INIT;
    legacy.profile = QRVL_PROFILE_LEGACY;
    const qrvl_options* profiles[2] = {NULL, &legacy};
    for (int p = 0; p < 2; ++p) {
        struct Sink sink = {SinkMagic, {0}, 0, 0, 0};
        qrvl_result result = QRVL_RESULT_INIT;
        unsigned args[6] = {Word(document),     (unsigned)(sizeof document - 1),
                            WriteWord(Collect), Word(&sink),
                            Word(profiles[p]),  Word(&result)};
        const char* name = p == 0 ? "qrvl_convert_memory (html5)" : "qrvl_convert_memory (legacy)";
        eax = CallChecked(calls[2], args, 6, name);
        char what[160];
        snprintf(what, sizeof what, "%s: status %u, result.status %d, %d write calls, %d bad", name, eax, result.status,
                 sink.calls, sink.badCalls);
        Check(eax == QRVL_OK && result.status == QRVL_OK && sink.calls > 0 && sink.badCalls == 0, what);
        Check(strstr(sink.text, "check") != NULL,
              p == 0 ? "the html5 page holds the text" : "the legacy page holds the text");
    }

    /* qrvl_convert_stream(read, read_user, write, write_user, options, result) */
    {
        struct Source source = {SourceMagic, document, sizeof document - 1, 0, 0, 0};
        struct Sink sink = {SinkMagic, {0}, 0, 0, 0};
        qrvl_result result = QRVL_RESULT_INIT;
        unsigned args[6] = {ReadWord(Supply), Word(&source), WriteWord(Collect), Word(&sink), 0, Word(&result)};
        eax = CallChecked(calls[5], args, 6, "qrvl_convert_stream");
        char what[200];
        snprintf(what, sizeof what, "qrvl_convert_stream: status %u, %d read calls (%d bad), %d write calls (%d bad)",
                 eax, source.calls, source.badCalls, sink.calls, sink.badCalls);
        Check(eax == QRVL_OK && source.calls > (int)(sizeof document / 7) && source.badCalls == 0 && sink.calls > 0 &&
                  sink.badCalls == 0,
              what);
        Check(strstr(sink.text, "check") != NULL, "the streamed page holds the text");
    }

    /* qrvl_convert_file(in_path, out_path, options, result) */
    {
        char in[1100], out[1100];
        snprintf(in, sizeof in, "%s/stack-in.rtf", argv[2]);
        snprintf(out, sizeof out, "%s/stack-out.html", argv[2]);
        FILE* f = fopen(in, "wb");
        int wrote = f != NULL && fwrite(document, 1, sizeof document - 1, f) == sizeof document - 1;
        if (f != NULL && fclose(f) != 0) wrote = 0;
        Check(wrote, "the input file is written");
        qrvl_result result = QRVL_RESULT_INIT;
        unsigned args[4] = {Word(in), Word(out), 0, Word(&result)};
        eax = CallChecked(calls[0], args, 4, "qrvl_convert_file");
        char page[4096] = {0};
        f = fopen(out, "rb");
        if (f != NULL) {
            size_t n = fread(page, 1, sizeof page - 1, f);
            page[n] = '\0';
            fclose(f);
        }
        Check(eax == QRVL_OK && result.status == QRVL_OK && strstr(page, "check") != NULL,
              "qrvl_convert_file writes the page");
    }

    /* qrvl_decompress(data, size, write, user, result): a stored ("MELA")
     * body, whose header is the sizes and the type with a zero CRC. */
    {
        static const char body[] = "\x19\0\0\0\x0d\0\0\0MELA\0\0\0\0{\\rtf1 check}";
        struct Sink sink = {SinkMagic, {0}, 0, 0, 0};
        qrvl_result result = QRVL_RESULT_INIT;
        unsigned args[5] = {Word(body), (unsigned)(sizeof body - 1), WriteWord(Collect), Word(&sink), Word(&result)};
        eax = CallChecked(calls[6], args, 5, "qrvl_decompress");
        char what[160];
        snprintf(what, sizeof what, "qrvl_decompress: status %u, %llu repairs, %d write calls (%d bad)", eax,
                 result.repairs, sink.calls, sink.badCalls);
        Check(eax == QRVL_OK && result.repairs == 0 && sink.badCalls == 0 && strcmp(sink.text, "{\\rtf1 check}") == 0,
              what);
    }

    return Summary();
}

#else

int main(void) {
    printf("api_stack_host: not an i386 build\n");
    return 1;
}

#endif
