/* A host bound to qrvl0032.dll at build time through the import library and
 * the header: it only has to link. tools/check-win32-dll-test.sh checks
 * which names the result imports. */
#include "qrvl0032.h"

int main(void) {
    char line[8];
    void* stream = ifstream_open("x.txt");
    int n = ifstream_getline(stream, line, sizeof line);
    ifstream_close(stream);
    n += NCAPI_LoadFile("x.htm", 0);
    n += MyTestDdeCallBack(0, 0, 0, 0, 0, 0, 0, 0) == 0;
    return n + RTFConvert("a.rtf", "a.htm");
}
