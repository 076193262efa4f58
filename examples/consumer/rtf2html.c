/* rtf2html: converts one RTF file through the installed qrvl0032 library. */
#include <stdio.h>

#include <qrvl0032.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: rtf2html INPUT.rtf OUTPUT.html\n");
        return 64;
    }
    int status = RTFConvert(argv[1], argv[2]);
    if (status != 0) fprintf(stderr, "rtf2html: %s: status %d\n", argv[1], status);
    return status;
}
