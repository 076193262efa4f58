/* A DLL that gets everything wrong that the static check looks at: the
 * module name, C calling convention (the caller removes the arguments),
 * the plain name at ordinal 5, and an import of a DLL besides the system
 * ones. tools/check-win32-dll-test.sh builds it and expects the check to
 * reject it. */
#include <windows.h>

void* ifstream_open(const char* path) { return (void*)path; }
int ifstream_getline(void* stream, char* buffer, int size) { return stream != 0 && buffer != 0 ? size : -1; }
void ifstream_close(void* stream) { (void)stream; }
int NCAPI_LoadFile(const char* path, int unused) { return path != 0 && unused == 0; }
void* MyTestDdeCallBack(unsigned int a, unsigned int b, unsigned long c, unsigned long d, unsigned long e,
                        unsigned long f, unsigned long g, unsigned long h) {
    return (void*)(ULONG_PTR)(a + b + c + d + e + f + g + h);
}
int RTFConvert(const char* input, const char* output) {
    char name[64];
    DWORD size = sizeof name;
    return input != output && GetUserNameA(name, &size);
}
