#include "api/html5_route.h"

#include <sys/stat.h>

#include <cstdio>

#include "api/stdio_stream.h"
#include "html5/convert.h"
#include "mail/mail_route.h"
#include "textio/file_open.h"

namespace qrvl::api {

namespace {

// Only a regular file the conversion created or emptied is removed after a
// failure: never a device such as /dev/null or a terminal.
bool IsRegularFile(std::FILE* file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// The profile behind the mail path, which first unwraps compressed RTF and
// converts RTF that wraps HTML or text itself.
int Profile(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser, const qrvl_options& options,
            qrvl_write_fn write, void* writeUser, qrvl_result& result) {
    html5::Input in;
    in.data = data;
    in.size = size;
    in.read = data != nullptr ? nullptr : read;
    in.readUser = readUser;
    return html5::Convert(in, options, write, writeUser, result);
}

int Convert(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser, const qrvl_options& options,
            qrvl_write_fn write, void* writeUser, qrvl_result& result) {
    int s = mail::ConvertWithMail(data, size, read, readUser, options, write, writeUser, result, Profile);
    // Strict means no fault passes, also one found only at the end of the
    // input.
    if ((options.flags & QRVL_FLAG_STRICT) != 0 && s == QRVL_OK && result.repairs > 0 && result.first_fault != 0)
        s = result.first_fault;
    return result.status = s;
}

} // namespace

int Html5ConvertFile(const char* inPath, const char* outPath, const qrvl_options& options, qrvl_result& result) {
    std::FILE* input = OpenInputFile(inPath, PathEncoding::Utf8);
    if (input == nullptr) return result.status = QRVL_INPUT_OPEN_FAILED;
    // Opening the output empties it: never do that to the input itself.
    if (IsSameFile(input, outPath, PathEncoding::Utf8)) {
        std::fclose(input);
        return result.status = QRVL_OUTPUT_OPEN_FAILED;
    }
    std::FILE* output = OpenOutputFile(outPath, PathEncoding::Utf8);
    if (output == nullptr) {
        std::fclose(input);
        return result.status = QRVL_OUTPUT_OPEN_FAILED;
    }
    std::setvbuf(output, nullptr, _IOFBF, FileBufferSize);
    bool removable = IsRegularFile(output);
    int s = Convert(nullptr, 0, ReadFromFile, input, options, WriteToFile, output, result);
    std::fclose(input);
    // The file must hold every byte: a short write or a failed close (disk
    // full, I/O error) is a failure of the output file.
    if (s == QRVL_WRITE_FAILED) s = QRVL_OUTPUT_OPEN_FAILED;
    if (std::fclose(output) != 0 && s == QRVL_OK) s = QRVL_OUTPUT_OPEN_FAILED;
    // A failed conversion leaves no file that could pass for its result.
    if (s != QRVL_OK && removable) RemoveFile(outPath, PathEncoding::Utf8);
    return result.status = s;
}

int Html5ConvertMemory(const void* rtf, std::size_t size, qrvl_write_fn write, void* user, const qrvl_options& options,
                       qrvl_result& result) {
    // An empty block still goes by memory: a null pointer with size 0.
    static const unsigned char empty[1] = {0};
    const auto* data = rtf != nullptr ? static_cast<const unsigned char*>(rtf) : empty;
    return Convert(data, size, nullptr, nullptr, options, write, user, result);
}

int Html5ConvertStream(qrvl_read_fn read, void* readUser, qrvl_write_fn write, void* writeUser,
                       const qrvl_options& options, qrvl_result& result) {
    return Convert(nullptr, 0, read, readUser, options, write, writeUser, result);
}

} // namespace qrvl::api
