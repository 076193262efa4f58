/*
 * A host program that loads the library at run time the way a real host
 * does: finds every export by name (and on Windows by ordinal), converts a
 * document, reads a file line by line, calls the DDE exports, then unloads
 * and loads the library again to show that it starts from a fresh state.
 *
 * Usage: loader_host LIBRARY WORKDIR
 * Prints one line per check and "N passed, N failed" at the end; the exit
 * status is 1 when a check failed. Plain C on purpose: it also shows that
 * the public header compiles as C.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "legacy/frame/export_table.h"
#include "qrvl0032.h"
#include "stack_check.h"

#include "host_library.h"

#ifdef _WIN32
#define EXPORT_NAME(row) ((row).exportName) /* the name in the DLL's export table */
#else
#define EXPORT_NAME(row) ((row).name) /* the ELF symbol is the C name */
#endif

static char workDir[1024];

static const char* InWork(const char* name) {
    static char paths[4][1100];
    static int next;
    char* p = paths[next++ % 4];
    snprintf(p, sizeof paths[0], "%s/%s", workDir, name);
    return p;
}

static int WriteBytes(const char* path, const char* bytes, size_t n) {
    FILE* f = fopen(path, "wb");
    if (f == NULL) return 0;
    size_t put = fwrite(bytes, 1, n, f);
    return fclose(f) == 0 && put == n;
}

static int FileHolds(const char* path, const char* bytes, size_t n) {
    char got[4096];
    FILE* f = fopen(path, "rb");
    if (f == NULL) return 0;
    size_t read = fread(got, 1, sizeof got, f);
    fclose(f);
    return read == n && memcmp(got, bytes, n) == 0;
}

struct Exports {
    ifstream_open_fn open;
    ifstream_getline_fn getLine;
    ifstream_close_fn close;
    NCAPI_LoadFile_fn loadFile;
    MyTestDdeCallBack_fn callback;
    RTFConvert_fn convert;
};

/* What FindExports found for the row of the export with this C name. */
static AnyFunction Found(const AnyFunction* found, const char* name) {
    for (int i = 0; i < QRVL_EXPORT_COUNT; ++i)
        if (strcmp(QrvlExportTable[i].name, name) == 0) return found[i];
    return NULL;
}

/* Every export of the export table, by name and (on Windows) by ordinal. */
static int FindExports(Library lib, struct Exports* e) {
    AnyFunction found[QRVL_EXPORT_COUNT];
    char what[160];
    int all = 1;
    for (int i = 0; i < QRVL_EXPORT_COUNT; ++i) {
        const char* name = EXPORT_NAME(QrvlExportTable[i]);
        found[i] = FindName(lib, name);
        snprintf(what, sizeof what, "export %s found by name", name);
        Check(found[i] != NULL, what);
        all = all && found[i] != NULL;
#ifdef _WIN32
        snprintf(what, sizeof what, "ordinal %d is %s", QrvlExportTable[i].ordinal, name);
        Check(found[i] != NULL && FindOrdinal(lib, QrvlExportTable[i].ordinal) == found[i], what);
        if (strcmp(QrvlExportTable[i].exportName, QrvlExportTable[i].name) != 0) {
            snprintf(what, sizeof what, "%s is not exported under its plain name", QrvlExportTable[i].name);
            Check(FindName(lib, QrvlExportTable[i].name) == NULL, what);
        }
#endif
    }
#ifdef _WIN32
    snprintf(what, sizeof what, "no ordinal %d", QRVL_EXPORT_COUNT + 1);
    Check(FindOrdinal(lib, QRVL_EXPORT_COUNT + 1) == NULL, what);
    Check(FindName(lib, "DllMain") == NULL, "the entry point is not exported");
#endif
    if (!all) return 0;
    e->open = (ifstream_open_fn)Found(found, "ifstream_open");
    e->getLine = (ifstream_getline_fn)Found(found, "ifstream_getline");
    e->close = (ifstream_close_fn)Found(found, "ifstream_close");
    e->loadFile = (NCAPI_LoadFile_fn)Found(found, "NCAPI_LoadFile");
    e->callback = (MyTestDdeCallBack_fn)Found(found, "MyTestDdeCallBack");
    e->convert = (RTFConvert_fn)Found(found, "RTFConvert");
    return e->open && e->getLine && e->close && e->loadFile && e->callback && e->convert;
}

static void ConvertADocument(const struct Exports* e) {
    static const char rtf[] = "{\\rtf1 {\\b bold} & text\\par}";
    static const char html[] = "\r\n<HTML>\r\n<B>bold</B> &amp; text<P>\r\n</BODY>\r\n</HTML>";
    Check(WriteBytes(InWork("in.rtf"), rtf, sizeof rtf - 1), "write the document");
    Check(e->convert(InWork("in.rtf"), InWork("out.html")) == 0, "RTFConvert returns Ok");
    Check(FileHolds(InWork("out.html"), html, sizeof html - 1), "RTFConvert writes the page");
    Check(e->convert(InWork("missing.rtf"), InWork("out2.html")) == 8, "RTFConvert of a missing file: InputOpenFailed");
}

static void ReadLines(const struct Exports* e) {
    static const char text[] =
        "ab\r\ncd\r\n\x1a"
        "ef\n";
    char line[16];
    Check(WriteBytes(InWork("lines.txt"), text, sizeof text - 1), "write the text file");
    void* s = e->open(InWork("lines.txt"));
    Check(s != NULL, "ifstream_open gives a handle");
    Check(e->open(InWork("lines.txt")) == NULL, "a second ifstream_open is refused");
    Check(e->getLine(s, line, sizeof line) == 3 && strcmp(line, "ab") == 0, "first line");
    Check(e->getLine(s, line, 2) == 1 && strcmp(line, "c") == 0, "a piece of the second line");
    Check(e->getLine(s, line, sizeof line) == 2 && strcmp(line, "d") == 0, "its rest");
    Check(e->getLine(s, line, sizeof line) == 0 && line[0] == '\0', "byte 26 ends the file");
    Check(e->getLine(NULL, line, sizeof line) == -1, "null handle gives -1");
    e->close(s);
    s = e->open(InWork("lines.txt"));
    Check(s != NULL, "open again after close");
    e->close(s);
}

static void CallTheDdeExports(const struct Exports* e) {
    Check(e->callback(0x2090u, 1u, 2ul, 3ul, 4ul, 5ul, 6ul, 7ul) == NULL, "MyTestDdeCallBack returns null");
    /* No browser runs here: the requests fail, and the result is still 1. */
    Check(e->loadFile(InWork("out.html"), 0) == 1, "NCAPI_LoadFile returns 1");
}

#if defined(_WIN32) && defined(QRVL_HAVE_STACK_CHECK)
/*
 * Each export called with the argument bytes that the export list gives
 * for it must remove exactly those bytes from the stack (stdcall): one
 * that removed other than its caller pushed would leave every host's
 * stack pointer moved. Called in the order of the list, which is also a
 * sensible order of use: open, read, close, open in the browser, the
 * callback, convert.
 */
static void CheckStackPerExport(Library lib) {
    char line[16] = "";
    unsigned handle = 0;
    char what[200];
    for (int i = 0; i < QRVL_EXPORT_COUNT; ++i) {
        const struct QrvlExport* row = &QrvlExportTable[i];
        unsigned args[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        if (strcmp(row->name, "ifstream_open") == 0) {
            args[0] = (unsigned)(uintptr_t)InWork("lines.txt");
        } else if (strcmp(row->name, "ifstream_getline") == 0) {
            args[0] = handle;
            args[1] = (unsigned)(uintptr_t)line;
            args[2] = sizeof line;
        } else if (strcmp(row->name, "ifstream_close") == 0) {
            args[0] = handle;
        } else if (strcmp(row->name, "NCAPI_LoadFile") == 0) {
            args[0] = (unsigned)(uintptr_t)InWork("out.html");
        } else if (strcmp(row->name, "MyTestDdeCallBack") == 0) {
            unsigned values[8] = {0x2090u, 1, 2, 3, 4, 5, 6, 7};
            memcpy(args, values, sizeof args);
        } else if (strcmp(row->name, "RTFConvert") == 0) {
            args[0] = (unsigned)(uintptr_t)InWork("in.rtf");
            args[1] = (unsigned)(uintptr_t)InWork("stack.html");
        }
        AnyFunction fn = FindName(lib, EXPORT_NAME(*row));
        unsigned result = 0;
        int removed = -1;
        if (fn != NULL && row->argumentBytes % 4 == 0 && row->argumentBytes <= (int)sizeof args)
            removed = StackBytesRemoved((StackCheckedFn)fn, args, row->argumentBytes / 4, &result);
        snprintf(what, sizeof what, "%s, given the %d argument bytes of the export list, removes them all (removed %d)",
                 row->name, row->argumentBytes, removed);
        Check(removed == row->argumentBytes, what);
        /* And each did its job through this call. */
        if (strcmp(row->name, "ifstream_open") == 0) {
            handle = result;
            Check(handle != 0, "ifstream_open through the stack check gives a handle");
        } else if (strcmp(row->name, "ifstream_getline") == 0) {
            Check(result == 3 && strcmp(line, "ab") == 0, "ifstream_getline through the stack check reads the line");
        } else if (strcmp(row->name, "NCAPI_LoadFile") == 0) {
            Check(result == 1, "NCAPI_LoadFile through the stack check returns 1");
        } else if (strcmp(row->name, "MyTestDdeCallBack") == 0) {
            Check(result == 0, "MyTestDdeCallBack through the stack check returns null");
        } else if (strcmp(row->name, "RTFConvert") == 0) {
            Check(result == 0, "RTFConvert through the stack check returns Ok");
        }
    }
}
#endif

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: loader_host LIBRARY WORKDIR\n");
        return 2;
    }
    snprintf(workDir, sizeof workDir, "%s", argv[2]);
    const char* path = argv[1];
    struct Exports e;

    Library lib = LoadLib(path);
    Check(lib != NULL, "load the library");
    if (lib == NULL || !FindExports(lib, &e)) {
        ++failed;
        return Summary();
    }
    ConvertADocument(&e);
    ReadLines(&e);
    CallTheDdeExports(&e);
#if defined(_WIN32) && defined(QRVL_HAVE_STACK_CHECK)
    CheckStackPerExport(lib);
#endif

    /* Leave state behind: a stream (of a missing file) that fills the slot. */
    Check(e.open(InWork("missing.txt")) != NULL, "a missing file still gives a handle");
    Check(e.open(InWork("lines.txt")) == NULL, "which fills the slot");

    /* A second load into the same process shares the first one's state. */
    Library again = LoadLib(path);
    Check(again == lib, "a second load gives the same module");
    Check(e.open(InWork("lines.txt")) == NULL, "and keeps its state");
    Check(Unload(again), "unload once");
    Check(StillLoaded(path), "still loaded after one of two unloads");

    Check(Unload(lib), "unload");
    Check(!StillLoaded(path), "gone after the last unload");

    lib = LoadLib(path);
    Check(lib != NULL, "load again");
    if (lib != NULL && FindExports(lib, &e)) {
        void* s = e.open(InWork("lines.txt"));
        char line[16];
        Check(s != NULL, "fresh state: the slot is free again");
        Check(s != NULL && e.getLine(s, line, sizeof line) == 3 && strcmp(line, "ab") == 0, "and the file reads");
        if (s != NULL) e.close(s);
        ConvertADocument(&e);
        Check(Unload(lib), "final unload");
    }
    return Summary();
}
