/*
 * libqrvl: RTF to HTML or plain text.
 *
 * Two profiles share the calls below:
 *   - html5 (the default): every word in Unicode, pages in UTF-8 with LF
 *     line ends, safe HTML5. Faults in the input are repaired where they
 *     occur and counted in the result; the conversion goes on to the end.
 *   - legacy: the exact bytes of qrvl0032's RTFConvert (8-bit HTML with
 *     CR LF line ends; the first fault ends the conversion with its status).
 *
 * Threads: html5 conversions keep no process-wide state; any number may run
 * at once on different threads. The legacy converter has process-wide state:
 * libqrvl runs legacy conversions one at a time behind a lock of its own, so
 * concurrent legacy calls wait for each other (html5 calls never wait). A
 * callback of a legacy conversion must not start another legacy conversion;
 * such a call returns QRVL_INVALID_ARGUMENT.
 *
 * Paths are zero-terminated strings. On Windows they are UTF-8, so any file
 * name in any language can be given, and names longer than MAX_PATH work;
 * elsewhere their bytes are passed to the system's file calls unchanged.
 * This header compiles as C and as C++, and may be included in the same
 * file as qrvl0032.h.
 */
#ifndef QRVL_H
#define QRVL_H

#include <stddef.h>

/* The library's version; qrvl_version() gives the one actually loaded. The
 * SONAME (libqrvl.so.1) changes only with the major version. */
#define QRVL_LIB_VERSION_MAJOR 1
#define QRVL_LIB_VERSION_MINOR 0
#define QRVL_LIB_VERSION_PATCH 0
#define QRVL_LIB_VERSION_STRING "1.0.0"

/*
 * QRVL_LIB_CALL: the calling convention of every call and of both callback
 * types. On 32-bit Windows it is __cdecl (the caller removes the arguments),
 * whatever the compiler's default; elsewhere the platform's one C convention.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define QRVL_LIB_CALL __cdecl
#else
#define QRVL_LIB_CALL
#endif

/*
 * QRVL_LIB_EXPORT: the shared library exports the qrvl_ calls and nothing
 * else. QRVL_LIB_BUILDING is defined only while building libqrvl itself.
 */
#if defined(QRVL_LIB_BUILDING)
#if defined(_WIN32)
#define QRVL_LIB_EXPORT __declspec(dllexport)
#else
#define QRVL_LIB_EXPORT __attribute__((visibility("default")))
#endif
#else
#define QRVL_LIB_EXPORT
#endif

#define QRVL_LIB_API(type) QRVL_LIB_EXPORT type QRVL_LIB_CALL

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Statuses. Every call returns one; qrvl_status_name() and qrvl_status_text()
 * describe it. Codes 0 to 9 are the statuses of qrvl0032's RTFConvert, with
 * the same numbers and names. New codes are only ever appended.
 *
 * In the html5 profile the faults of the input (1, 3, 4, 7, 11 to 18, 30) are
 * repaired, not fatal: the call returns QRVL_OK and the result names the
 * first fault; with QRVL_FLAG_STRICT the first fault is returned instead.
 */
typedef enum qrvl_status {
    QRVL_OK = 0,                    /* "Ok": converted */
    QRVL_STACK_UNDERFLOW = 1,       /* "StackUnderflow": a "}" with no open group */
    QRVL_STACK_OVERFLOW = 2,        /* "StackOverflow": out of memory */
    QRVL_UNMATCHED_BRACE = 3,       /* "UnmatchedBrace": the input ended with groups open */
    QRVL_INVALID_HEX = 4,           /* "InvalidHex": a \' not followed by two hex digits */
    QRVL_BAD_TABLE = 5,             /* "BadTable": internal table error */
    QRVL_BAD_READER_MODE = 6,       /* "BadReaderMode": internal reader mode error */
    QRVL_END_OF_FILE = 7,           /* "EndOfFile": the input ended inside a control word */
    QRVL_INPUT_OPEN_FAILED = 8,     /* "InputOpenFailed": the input file cannot be read */
    QRVL_OUTPUT_OPEN_FAILED = 9,    /* "OutputOpenFailed": the output file cannot be written */
    QRVL_NOT_RTF = 10,              /* "NotRtf": refused, the input is not RTF at all */
    QRVL_MISSING_HEADER = 11,       /* "MissingHeader": no {\rtf header; converted anyway */
    QRVL_TEXT_AFTER_END = 12,       /* "TextAfterEnd": text after the document's last brace */
    QRVL_BINARY_PAST_END = 13,      /* "BinaryPastEnd": a \bin longer than the input */
    QRVL_UNKNOWN_SYMBOL = 14,       /* "UnknownSymbol": an unknown control symbol */
    QRVL_UNKNOWN_FONT = 15,         /* "UnknownFont": a font number not in the font table */
    QRVL_BAD_NUMBER = 16,           /* "BadNumber": a malformed control word parameter */
    QRVL_UNKNOWN_CODE_PAGE = 17,    /* "UnknownCodePage": a code page or charset not known */
    QRVL_NESTING_TOO_DEEP = 18,     /* "NestingTooDeep": nested structures flattened */
    QRVL_INVALID_ARGUMENT = 19,     /* "InvalidArgument": a null pointer, a bad options size or value */
    QRVL_WRITE_FAILED = 20,         /* "WriteFailed": the write callback asked to stop */
    QRVL_READ_FAILED = 21,          /* "ReadFailed": the read callback reported an error */
    QRVL_COMPRESSED_CRC = 22,       /* "CompressedCrc": compressed RTF with a wrong checksum */
    QRVL_COMPRESSED_SIZE = 23,      /* "CompressedSize": compressed RTF with a wrong size */
    QRVL_COMPRESSED_REFERENCE = 24, /* "CompressedReference": a back reference out of range */
    QRVL_COMPRESSED_HEADER = 25,    /* "CompressedHeader": a compressed RTF header not understood */
    QRVL_COMPOUND_FILE = 26,        /* "CompoundFile": refused, a Compound File (e.g. .msg) */
    QRVL_TNEF = 27,                 /* "Tnef": refused, a TNEF attachment (winmail.dat) */
    QRVL_OUT_OF_MEMORY = 28,        /* "OutOfMemory": memory ran out (html5; the legacy profile says StackOverflow) */
    QRVL_INTERNAL_ERROR = 29,       /* "InternalError": an unexpected error inside the library stopped the call */
    QRVL_SIZE_LIMIT = 30            /* "SizeLimit": a part held in memory reached its limit and was written early */
} qrvl_status;

/* qrvl_result.input_kind: what the input was found to be (html5 profile). */
enum {
    QRVL_INPUT_UNKNOWN = 0,        /* not looked at: the legacy profile, or a failure before reading */
    QRVL_INPUT_RTF = 1,            /* RTF (perhaps wrapping a mail's HTML or text) */
    QRVL_INPUT_COMPRESSED_RTF = 2, /* a mail body's compressed RTF */
    QRVL_INPUT_EMPTY = 3,          /* no bytes, or blanks only */
    QRVL_INPUT_TEXT = 4,           /* plain text, not RTF */
    QRVL_INPUT_WORD = 5,           /* a Word document: .docx, or .doc (a Compound File) */
    QRVL_INPUT_OFFICE = 6,         /* another zip-based office document: .xlsx, .pptx, OpenDocument, ... */
    QRVL_INPUT_ZIP = 7,            /* another zip archive */
    QRVL_INPUT_PDF = 8,
    QRVL_INPUT_PNG = 9,
    QRVL_INPUT_JPEG = 10,
    QRVL_INPUT_GIF = 11,
    QRVL_INPUT_COMPOUND_FILE = 12, /* another Compound File, such as an Outlook .msg */
    QRVL_INPUT_TNEF = 13,          /* a TNEF attachment (winmail.dat) */
    QRVL_INPUT_BINARY = 14         /* other bytes that are not text */
};

/* qrvl_options.profile */
enum {
    QRVL_PROFILE_HTML5 = 0, /* Unicode HTML5 or text (the default) */
    QRVL_PROFILE_LEGACY = 1 /* qrvl0032's bytes: HTML only, no flags */
};

/* qrvl_options.format */
enum {
    QRVL_FORMAT_HTML = 0,    /* an HTML page (or, with QRVL_FLAG_FRAGMENT, the body's content) */
    QRVL_FORMAT_TEXT = 1,    /* UTF-8 text, LF line ends, one line per paragraph */
    QRVL_FORMAT_MARKDOWN = 2 /* CommonMark with the GitHub extensions (tables, strikethrough, footnotes), UTF-8, LF */
};

/* qrvl_options.flags (html5 profile only) */
#define QRVL_FLAG_FRAGMENT 0x1u       /* write the body's content only, for embedding */
#define QRVL_FLAG_STRICT 0x2u         /* the first fault fails the conversion; no output file is left */
#define QRVL_FLAG_KEEP_HEADERS 0x4u   /* keep page headers and footers (<header>, <footer>) */
#define QRVL_FLAG_NO_STYLE 0x8u       /* no look: the structure alone, without fonts, colours, spacing (no CSS) */
#define QRVL_FLAG_RAW_HTML 0x10u      /* a mail body's HTML as its sender wrote it (UTF-8), unfiltered */
#define QRVL_FLAG_REMOTE_IMAGES 0x20u /* keep a mail body's images from http(s) addresses */
#define QRVL_FLAG_FRONT_MATTER 0x40u  /* Markdown: title, author, subject, keywords, dates as YAML front matter */

/*
 * Options. Set size to sizeof(qrvl_options) as you compile it; fields may be
 * added at the end in later versions, and a library reading a record of an
 * older, smaller size takes the defaults for the fields it lacks. A record
 * larger than the library knows is accepted when its extra bytes are zero.
 * A null options pointer means all defaults: html5, HTML, no flags.
 * Unknown profile, format or flag values, html5-only options with the
 * legacy profile, and a size smaller than the size field itself give
 * QRVL_INVALID_ARGUMENT.
 */
/*
 * A picture of the document, handed to qrvl_options.picture (html5 profile:
 * HTML and Markdown). Everything it points to is valid only during the call. size
 * is sizeof(qrvl_picture) as the library was compiled: later versions add
 * fields at the end only.
 */
typedef struct qrvl_picture {
    size_t size;
    const void* data;          /* the picture's bytes, as a file of its type holds them */
    size_t data_size;          /* how many */
    const char* mime_type;     /* "image/png", "image/jpeg", "image/bmp", "image/wmf", "image/emf", ...;
                                  "application/octet-stream" for bytes that are not what the document
                                  says they are, or of no type the library knows */
    const char* extension;     /* a file name extension that fits, without the dot: "png", "jpg", "bmp",
                                  "wmf", "emf", "pict"; "bin" with "application/octet-stream" */
    unsigned long long number; /* 1 for the document's first picture, then 2, 3, ... */
    int linked;                /* nonzero: the page shows the picture through the URL returned;
                                  0: the page shows a placeholder frame (bytes that are not what they
                                  claim, a format no browser shows), the URL returned is not used, and
                                  the bytes are offered only to be kept */
} qrvl_picture;

/*
 * Picture callback: returns the URL the page links the picture as (written
 * escaped into the src attribute, as it is otherwise), or a null pointer
 * for the placeholder frame. The string stays the caller's: it must remain
 * valid until the callback is called again or the conversion returns,
 * whichever comes first; the library copies it and never frees it.
 * Without a callback, pictures are embedded in the page as data: URIs.
 * Each picture is held in memory to be handed over whole; one larger than
 * 64 MiB is not handed over, and the page shows the placeholder for it.
 */
typedef const char*(QRVL_LIB_CALL* qrvl_picture_fn)(const qrvl_picture* picture, void* user);

typedef struct qrvl_options {
    size_t size;             /* sizeof(qrvl_options) as the caller compiled it */
    int profile;             /* QRVL_PROFILE_HTML5 or QRVL_PROFILE_LEGACY */
    int format;              /* QRVL_FORMAT_HTML, QRVL_FORMAT_TEXT or QRVL_FORMAT_MARKDOWN */
    unsigned flags;          /* QRVL_FLAG_... */
    qrvl_picture_fn picture; /* html5 only: where pictures go; null: data: URIs in the page */
    void* picture_user;      /* handed to picture */
} qrvl_options;

/* Initialiser with all defaults: qrvl_options o = QRVL_OPTIONS_INIT; */
#define QRVL_OPTIONS_INIT \
    { sizeof(qrvl_options), QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0u, 0, 0 }

/*
 * Result of a conversion, filled by every call that is given one. Set size
 * to sizeof(qrvl_result) as you compile it; the library writes only the
 * fields that fit in size (a size smaller than the status field's end gives
 * QRVL_INVALID_ARGUMENT, and then nothing is written).
 */
typedef struct qrvl_result {
    size_t size;                           /* sizeof(qrvl_result) as the caller compiled it */
    int status;                            /* the status the call returned */
    unsigned long long repairs;            /* number of faults repaired */
    int first_fault;                       /* status code of the first fault repaired, 0 if none */
    unsigned long long first_fault_offset; /* its byte offset in the RTF as read */
    const char* first_fault_message;       /* static text, never freed; "" if none */
    int input_kind;                        /* QRVL_INPUT_...: what the input is (html5); a refused input's
                                              first_fault_message says it in words */
} qrvl_result;

/* Initialiser: qrvl_result r = QRVL_RESULT_INIT; */
#define QRVL_RESULT_INIT \
    { sizeof(qrvl_result), 0, 0u, 0, 0u, 0, 0 }

/*
 * Output callback: receives the output in pieces, in order (size > 0; data
 * is valid only during the call). Return 0 to go on, nonzero to stop the
 * conversion, which then returns QRVL_WRITE_FAILED without calling again.
 */
typedef int(QRVL_LIB_CALL* qrvl_write_fn)(const char* data, size_t size, void* user);

/*
 * Input callback: fills buffer with up to size bytes of the RTF and returns
 * how many it wrote; 0 at the end of the input; a negative value for an
 * error, which ends the conversion with QRVL_READ_FAILED.
 */
typedef long long(QRVL_LIB_CALL* qrvl_read_fn)(void* buffer, size_t size, void* user);

/*
 * Converts the RTF file at in_path into the file at out_path (created or
 * emptied; never the input file itself). With QRVL_FLAG_STRICT, a
 * conversion that fails leaves no output file behind. With the callbacks
 * below, a failed conversion may already have handed part of its output to
 * write.
 */
QRVL_LIB_API(qrvl_status)
qrvl_convert_file(const char* in_path, const char* out_path, const qrvl_options* options, qrvl_result* result);

/* Converts size bytes of RTF at rtf (null only when size is 0), handing the
 * output to write in pieces. */
QRVL_LIB_API(qrvl_status)
qrvl_convert_memory(const void* rtf, size_t size, qrvl_write_fn write, void* user, const qrvl_options* options,
                    qrvl_result* result);

/* Converts RTF pulled from read (called until it returns 0 or an error),
 * handing the output to write in pieces. */
QRVL_LIB_API(qrvl_status)
qrvl_convert_stream(qrvl_read_fn read, void* read_user, qrvl_write_fn write, void* write_user,
                    const qrvl_options* options, qrvl_result* result);

/*
 * Decompresses a mail store's compressed RTF body (the 16-byte header with
 * "LZFu" or "MELA", then the data), handing the RTF it holds to write in
 * pieces; nothing is converted. Faults of the compressed form are repaired,
 * as in a conversion: a wrong CRC or size field keeps the RTF, a reference
 * to bytes not decoded yet ends the RTF there; the call returns QRVL_OK and
 * result counts them (first_fault is QRVL_COMPRESSED_CRC, _SIZE, _REFERENCE
 * or _HEADER, its offset in the RTF). A caller that wants no repaired body
 * checks result.repairs. Data that does not start with such a header gives
 * QRVL_COMPRESSED_HEADER and no output. Any number of calls may run at once.
 */
QRVL_LIB_API(qrvl_status)
qrvl_decompress(const void* data, size_t size, qrvl_write_fn write, void* user, qrvl_result* result);

/* The version of the loaded library, e.g. "1.0.0". */
QRVL_LIB_API(const char*) qrvl_version(void);

/* The status's name ("Ok", "UnmatchedBrace", ...), "Unknown" for a code
 * this version does not know. Never null; static text. */
QRVL_LIB_API(const char*) qrvl_status_name(int status);

/* One short sentence for messages ("the input ended with groups still
 * open"), "unknown status" for a code this version does not know. Never
 * null; static text. */
QRVL_LIB_API(const char*) qrvl_status_text(int status);

#ifdef __cplusplus
}
#endif

#endif /* QRVL_H */
