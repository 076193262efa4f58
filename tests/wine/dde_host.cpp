// A host for the DDE test under wine: loads the DLL at run time, as hosts
// do, and calls NCAPI_LoadFile once.
//
// usage: dde_host DLL PATH      (PATH "-null" passes a null pointer)
// stdout: the library's trace lines, then "result N".
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %lu\n", argv[1], GetLastError());
        return 1;
    }
    using LoadFile = int(__stdcall*)(const char*, int);
    auto loadFile = reinterpret_cast<LoadFile>(reinterpret_cast<void (*)()>(GetProcAddress(library, "NCAPI_LoadFile")));
    if (loadFile == nullptr) {
        std::fprintf(stderr, "no NCAPI_LoadFile in %s\n", argv[1]);
        return 1;
    }
    const char* path = std::strcmp(argv[2], "-null") == 0 ? nullptr : argv[2];
    DWORD start = GetTickCount();
    int result = loadFile(path, 0);
    DWORD took = GetTickCount() - start;
    std::printf("result %d\n", result);
    std::fflush(stdout);
    std::fprintf(stderr, "NCAPI_LoadFile took %lu ms\n", took);
    FreeLibrary(library);
    return 0;
}
