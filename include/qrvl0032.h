/*
 * qrvl0032: RTF to HTML conversion, a line reader for hosts that cannot
 * read text files themselves, and a request to a running web browser to
 * open a local file.
 *
 * Every text argument is a zero-terminated 8-bit string in the process's
 * ANSI code page. The library is single-threaded: call it from one thread
 * at a time. This header compiles as C and as C++.
 */
#ifndef QRVL0032_H
#define QRVL0032_H

/*
 * QRVL_CALL: the calling convention of every export. On 32-bit Windows the
 * exports are __stdcall: the caller pushes arguments last to first and the
 * callee removes them (4 bytes per argument: every argument is 32 bits).
 * Elsewhere the platform's one C convention applies.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define QRVL_CALL __stdcall
#else
#define QRVL_CALL
#endif

/*
 * QRVL_EXPORT: on ELF platforms the library is built with hidden visibility
 * and only these six functions are exported. On Windows the export table
 * comes from qrvl0032.def (with ordinals), so nothing is marked here.
 */
#if defined(QRVL_BUILDING_LIBRARY) && !defined(_WIN32)
#define QRVL_EXPORT __attribute__((visibility("default")))
#else
#define QRVL_EXPORT
#endif

#define QRVL_API(type) QRVL_EXPORT type QRVL_CALL

#ifdef __cplusplus
extern "C" {
#endif

/* Ordinal 1. Opens a text file for ifstream_getline. Returns null when a
 * stream is already open (call ifstream_close first) or no memory is left.
 * A file that cannot be opened still gives a handle that reads as empty. */
QRVL_API(void*) ifstream_open(const char* path);

/* Ordinal 2. Copies the next line (without its LF, CRs dropped) into
 * buffer, at most size - 1 characters plus a terminating NUL. Returns the
 * characters taken from the file (the LF counts), 0 at the end of the file
 * or when size < 2, -1 for a null handle. */
QRVL_API(int) ifstream_getline(void* stream, char* buffer, int size);

/* Ordinal 3. Closes the stream and frees the slot for the next open. */
QRVL_API(void) ifstream_close(void* stream);

/* Ordinal 4. Asks the browser's DDE service "NETSCAPE" to open the file as
 * a file:/// URL, then to activate its window. Always returns 1. The second
 * argument is never read but must be passed: on 32-bit Windows the callee
 * removes 8 bytes. */
QRVL_API(int) NCAPI_LoadFile(const char* path, int unused);

/* Ordinal 5. The DDEML callback the library installs for itself; it does
 * nothing and returns a null data handle. The 32-bit DLL exports it only
 * under the Microsoft C++ decorated name
 *   ?MyTestDdeCallBack@@YGPAUHDDEDATA__@@IIKKKKKK@Z
 * (stdcall, HDDEDATA result, two UINT then six unsigned long arguments). */
QRVL_API(void*)
MyTestDdeCallBack(unsigned int type, unsigned int format, unsigned long conversation, unsigned long string1,
                  unsigned long string2, unsigned long data, unsigned long data1, unsigned long data2);

/* Ordinal 6. Converts the RTF file at input into an HTML file at output.
 * Returns a conversion status:
 *   0 Ok, 1 StackUnderflow, 2 StackOverflow (out of memory),
 *   3 UnmatchedBrace, 4 InvalidHex, 5 BadTable, 6 BadReaderMode,
 *   7 EndOfFile, 8 InputOpenFailed, 9 OutputOpenFailed. */
QRVL_API(int) RTFConvert(const char* input, const char* output);

#ifdef __cplusplus
}
#endif

#endif /* QRVL0032_H */
