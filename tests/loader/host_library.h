/*
 * What the host programs share: loading a library at run time, finding its
 * calls by name or (on Windows) by ordinal, unloading it, and counting the
 * checks they print ("ok: ..." or "FAILED: ...").
 */
#ifndef QRVL_TESTS_HOST_LIBRARY_H
#define QRVL_TESTS_HOST_LIBRARY_H

#include <stdio.h>
#include <string.h>

typedef void (*AnyFunction)(void);

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
static inline Library LoadLib(const char* path) { return LoadLibraryA(path); }
static inline AnyFunction FindName(Library lib, const char* name) { return (AnyFunction)GetProcAddress(lib, name); }
static inline AnyFunction FindOrdinal(Library lib, int ordinal) {
    return (AnyFunction)GetProcAddress(lib, (LPCSTR)(ULONG_PTR)ordinal);
}
static inline int Unload(Library lib) { return FreeLibrary(lib) != 0; }
static inline int StillLoaded(const char* path) {
    const char* name = path + strlen(path);
    while (name > path && name[-1] != '\\' && name[-1] != '/' && name[-1] != ':') --name;
    return GetModuleHandleA(name) != NULL;
}
#else
#include <dlfcn.h>
typedef void* Library;
static inline Library LoadLib(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static inline AnyFunction FindName(Library lib, const char* name) {
    void* p = dlsym(lib, name);
    AnyFunction f;
    memcpy(&f, &p, sizeof f); /* object to function pointer, the POSIX way */
    return p != NULL ? f : NULL;
}
static inline int Unload(Library lib) { return dlclose(lib) == 0; }
static inline int StillLoaded(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (lib != NULL) dlclose(lib);
    return lib != NULL;
}
#endif

static int passed, failed;

static inline void Check(int ok, const char* what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (ok)
        ++passed;
    else
        ++failed;
}

/* The closing line; the exit status is 1 when a check failed. */
static inline int Summary(void) {
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

#endif
