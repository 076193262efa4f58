/* qrvl.h and qrvl0032.h in one C translation unit: both compile together,
 * neither redefines the other's macros, and the values a C host compiles in
 * are the ones the library documents. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "qrvl.h"
#include "qrvl0032.h"

#include "header_check.h"

/* Both headers keep their own calling-convention and export macros. */
#if !defined(QRVL_API) || !defined(QRVL_CALL) || !defined(QRVL_EXPORT)
#error "qrvl0032.h macros missing after including qrvl.h"
#endif
#if !defined(QRVL_LIB_API) || !defined(QRVL_LIB_CALL) || !defined(QRVL_LIB_EXPORT)
#error "qrvl.h macros missing after including qrvl0032.h"
#endif

/* The prototypes, seen through pointer types a host would declare: a
 * mismatch is a compile error (warnings are errors for this target). The
 * comparisons sit in sizeof, so nothing is linked. */
typedef qrvl_status(QRVL_LIB_CALL* convert_file_fn)(const char*, const char*, const qrvl_options*, qrvl_result*);
typedef qrvl_status(QRVL_LIB_CALL* convert_memory_fn)(const void*, size_t, qrvl_write_fn, void*, const qrvl_options*,
                                                      qrvl_result*);
typedef qrvl_status(QRVL_LIB_CALL* convert_stream_fn)(qrvl_read_fn, void*, qrvl_write_fn, void*, const qrvl_options*,
                                                      qrvl_result*);
typedef qrvl_status(QRVL_LIB_CALL* decompress_fn)(const void*, size_t, qrvl_write_fn, void*, qrvl_result*);
typedef const char*(QRVL_LIB_CALL* text_fn)(int);
typedef int(QRVL_CALL* legacy_convert_fn)(const char*, const char*);
typedef char prototypes_match[sizeof((convert_file_fn)0 == &qrvl_convert_file) +
                              sizeof((convert_memory_fn)0 == &qrvl_convert_memory) +
                              sizeof((convert_stream_fn)0 == &qrvl_convert_stream) +
                              sizeof((decompress_fn)0 == &qrvl_decompress) + sizeof((text_fn)0 == &qrvl_status_name) +
                              sizeof((text_fn)0 == &qrvl_status_text) + sizeof((legacy_convert_fn)0 == &RTFConvert)];

static int QRVL_LIB_CALL sink(const char* data, size_t size, void* user) {
    (void)data;
    (void)user;
    return size == 0;
}

static long long QRVL_LIB_CALL source(void* buffer, size_t size, void* user) {
    (void)buffer;
    (void)user;
    return (long long)size;
}

struct status_case {
    int value;
    int expected;
    const char* name;
};

int header_check_c(void) {
    static const struct status_case cases[] = {
        {QRVL_OK, 0, "QRVL_OK"},
        {QRVL_STACK_UNDERFLOW, 1, "QRVL_STACK_UNDERFLOW"},
        {QRVL_STACK_OVERFLOW, 2, "QRVL_STACK_OVERFLOW"},
        {QRVL_UNMATCHED_BRACE, 3, "QRVL_UNMATCHED_BRACE"},
        {QRVL_INVALID_HEX, 4, "QRVL_INVALID_HEX"},
        {QRVL_BAD_TABLE, 5, "QRVL_BAD_TABLE"},
        {QRVL_BAD_READER_MODE, 6, "QRVL_BAD_READER_MODE"},
        {QRVL_END_OF_FILE, 7, "QRVL_END_OF_FILE"},
        {QRVL_INPUT_OPEN_FAILED, 8, "QRVL_INPUT_OPEN_FAILED"},
        {QRVL_OUTPUT_OPEN_FAILED, 9, "QRVL_OUTPUT_OPEN_FAILED"},
        {QRVL_NOT_RTF, 10, "QRVL_NOT_RTF"},
        {QRVL_MISSING_HEADER, 11, "QRVL_MISSING_HEADER"},
        {QRVL_TEXT_AFTER_END, 12, "QRVL_TEXT_AFTER_END"},
        {QRVL_BINARY_PAST_END, 13, "QRVL_BINARY_PAST_END"},
        {QRVL_UNKNOWN_SYMBOL, 14, "QRVL_UNKNOWN_SYMBOL"},
        {QRVL_UNKNOWN_FONT, 15, "QRVL_UNKNOWN_FONT"},
        {QRVL_BAD_NUMBER, 16, "QRVL_BAD_NUMBER"},
        {QRVL_UNKNOWN_CODE_PAGE, 17, "QRVL_UNKNOWN_CODE_PAGE"},
        {QRVL_NESTING_TOO_DEEP, 18, "QRVL_NESTING_TOO_DEEP"},
        {QRVL_INVALID_ARGUMENT, 19, "QRVL_INVALID_ARGUMENT"},
        {QRVL_WRITE_FAILED, 20, "QRVL_WRITE_FAILED"},
        {QRVL_READ_FAILED, 21, "QRVL_READ_FAILED"},
        {QRVL_COMPRESSED_CRC, 22, "QRVL_COMPRESSED_CRC"},
        {QRVL_COMPRESSED_SIZE, 23, "QRVL_COMPRESSED_SIZE"},
        {QRVL_COMPRESSED_REFERENCE, 24, "QRVL_COMPRESSED_REFERENCE"},
        {QRVL_COMPRESSED_HEADER, 25, "QRVL_COMPRESSED_HEADER"},
        {QRVL_COMPOUND_FILE, 26, "QRVL_COMPOUND_FILE"},
        {QRVL_TNEF, 27, "QRVL_TNEF"},
        {QRVL_OUT_OF_MEMORY, 28, "QRVL_OUT_OF_MEMORY"},
        {QRVL_INTERNAL_ERROR, 29, "QRVL_INTERNAL_ERROR"},
        {QRVL_SIZE_LIMIT, 30, "QRVL_SIZE_LIMIT"},
        {QRVL_PROFILE_HTML5, 0, "QRVL_PROFILE_HTML5"},
        {QRVL_PROFILE_LEGACY, 1, "QRVL_PROFILE_LEGACY"},
        {QRVL_FORMAT_HTML, 0, "QRVL_FORMAT_HTML"},
        {QRVL_FORMAT_TEXT, 1, "QRVL_FORMAT_TEXT"},
        {(int)QRVL_FLAG_FRAGMENT, 0x1, "QRVL_FLAG_FRAGMENT"},
        {(int)QRVL_FLAG_STRICT, 0x2, "QRVL_FLAG_STRICT"},
        {(int)QRVL_FLAG_KEEP_HEADERS, 0x4, "QRVL_FLAG_KEEP_HEADERS"},
        {(int)QRVL_FLAG_NO_STYLE, 0x8, "QRVL_FLAG_NO_STYLE"},
        {(int)QRVL_FLAG_RAW_HTML, 0x10, "QRVL_FLAG_RAW_HTML"},
        {(int)QRVL_FLAG_REMOTE_IMAGES, 0x20, "QRVL_FLAG_REMOTE_IMAGES"},
    };
    int failures = 0;
    size_t i;
    char version[32];
    qrvl_options options = QRVL_OPTIONS_INIT;
    qrvl_result result = QRVL_RESULT_INIT;
    qrvl_write_fn write = sink;
    qrvl_read_fn read = source;
    char probe[4];

    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (cases[i].value != cases[i].expected) {
            fprintf(stderr, "C: %s is %d, expected %d\n", cases[i].name, cases[i].value, cases[i].expected);
            ++failures;
        }
    }
    /* The enum's values travel as int: one int wide in C as well. */
    if (sizeof(qrvl_status) != sizeof(int)) {
        fprintf(stderr, "C: qrvl_status is %u bytes\n", (unsigned)sizeof(qrvl_status));
        ++failures;
    }
    sprintf(version, "%d.%d.%d", QRVL_LIB_VERSION_MAJOR, QRVL_LIB_VERSION_MINOR, QRVL_LIB_VERSION_PATCH);
    if (strcmp(version, QRVL_LIB_VERSION_STRING) != 0 || strcmp(version, "1.0.0") != 0) {
        fprintf(stderr, "C: version macros give %s and %s\n", version, QRVL_LIB_VERSION_STRING);
        ++failures;
    }
    /* The initialisers: the record's own size first, then all defaults. */
    if (options.size != sizeof(qrvl_options) || options.profile != QRVL_PROFILE_HTML5 ||
        options.format != QRVL_FORMAT_HTML || options.flags != 0u) {
        fprintf(stderr, "C: QRVL_OPTIONS_INIT is not the defaults\n");
        ++failures;
    }
    if (result.size != sizeof(qrvl_result) || result.status != 0 || result.repairs != 0u || result.first_fault != 0 ||
        result.first_fault_offset != 0u || result.first_fault_message != NULL) {
        fprintf(stderr, "C: QRVL_RESULT_INIT is not empty\n");
        ++failures;
    }
    /* Grow-only records: size leads, the first version's fields follow. */
    if (offsetof(qrvl_options, size) != 0 || offsetof(qrvl_result, size) != 0 ||
        offsetof(qrvl_options, profile) < sizeof(size_t) ||
        offsetof(qrvl_options, flags) <= offsetof(qrvl_options, format) ||
        offsetof(qrvl_result, status) < sizeof(size_t) ||
        offsetof(qrvl_result, first_fault_message) <= offsetof(qrvl_result, first_fault_offset)) {
        fprintf(stderr, "C: record layout out of order\n");
        ++failures;
    }
    /* The callback types take functions declared with QRVL_LIB_CALL. */
    if (write(probe, 1, NULL) != 0 || read(probe, sizeof probe, NULL) != (long long)sizeof probe) {
        fprintf(stderr, "C: callback types call wrongly\n");
        ++failures;
    }
    return failures;
}
