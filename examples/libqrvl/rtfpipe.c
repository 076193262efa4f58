/* rtfpipe: converts the RTF on standard input and writes the page (or the
 * text) to standard output, through the installed libqrvl.
 *   rtfpipe [--text] [--legacy] < in.rtf > out.html
 * Repaired faults are reported on standard error; the page is still whole. */
#include <stdio.h>
#include <string.h>

#include <qrvl.h>

/* The input callback: up to size bytes into buffer; 0 at the end, -1 for an
 * error. */
static long long QRVL_LIB_CALL read_input(void* buffer, size_t size, void* user) {
    FILE* in = (FILE*)user;
    size_t got = fread(buffer, 1, size, in);
    if (got == 0 && ferror(in)) return -1;
    return (long long)got;
}

/* The output callback: the page arrives in pieces, in order. A nonzero
 * return stops the conversion. */
static int QRVL_LIB_CALL write_output(const char* data, size_t size, void* user) {
    return fwrite(data, 1, size, (FILE*)user) == size ? 0 : 1;
}

int main(int argc, char** argv) {
    qrvl_options options = QRVL_OPTIONS_INIT;
    qrvl_result result = QRVL_RESULT_INIT;
    qrvl_status status;
    int i;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--text") == 0) {
            options.format = QRVL_FORMAT_TEXT;
        } else if (strcmp(argv[i], "--legacy") == 0) {
            options.profile = QRVL_PROFILE_LEGACY;
        } else {
            fprintf(stderr, "usage: rtfpipe [--text] [--legacy] < in.rtf > out.html\n");
            return 2;
        }
    }
    status = qrvl_convert_stream(read_input, stdin, write_output, stdout, &options, &result);
    if (fflush(stdout) != 0 && status == QRVL_OK) status = QRVL_WRITE_FAILED;
    if (status != QRVL_OK) {
        fprintf(stderr, "rtfpipe: %s (%s)\n", qrvl_status_text(status), qrvl_status_name(status));
        return 1;
    }
    if (result.repairs > 0)
        fprintf(stderr, "rtfpipe: warning: %llu fault(s) repaired, the first at byte %llu: %s\n", result.repairs,
                result.first_fault_offset, result.first_fault_message);
    return 0;
}
