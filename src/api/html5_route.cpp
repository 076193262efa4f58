#include "api/html5_route.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/input_kind.h"
#include "api/stdio_stream.h"
#include "html5/convert.h"
#include "mail/mail_route.h"
#include "status/faults.h"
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

// A read callback's first bytes, read ahead to tell what the input is and
// handed out again before the rest.
struct Head {
    qrvl_read_fn read = nullptr;
    void* user = nullptr;
    std::string bytes;
    std::size_t used = 0;
    bool ended = false;
};

long long QRVL_LIB_CALL ReadAfterHead(void* buffer, std::size_t size, void* user) {
    Head& h = *static_cast<Head*>(user);
    if (h.used < h.bytes.size()) {
        const std::size_t n = std::min(size, h.bytes.size() - h.used);
        std::memcpy(buffer, h.bytes.data() + h.used, n);
        h.used += n;
        return static_cast<long long>(n);
    }
    return h.ended ? 0 : h.read(buffer, size, h.user);
}

// Reads up to KindHeadSize bytes; false when the callback reports an error.
bool ReadHead(Head& h) {
    h.bytes.resize(KindHeadSize);
    std::size_t have = 0;
    while (have < KindHeadSize) {
        const long long n = h.read(h.bytes.data() + have, KindHeadSize - have, h.user);
        if (n < 0) return false;
        if (n == 0) {
            h.ended = true;
            break;
        }
        have += std::min(static_cast<std::size_t>(n), KindHeadSize - have);
    }
    h.bytes.resize(have);
    return true;
}

// The kind of input is decided here, once: a file that is not RTF is
// refused with a sentence that names it; everything else goes by the mail
// path (compressed RTF, containers, RTF that wraps HTML or text) to the
// profile.
int Convert(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser, const qrvl_options& options,
            qrvl_write_fn write, void* writeUser, qrvl_result& result) {
    Head head;
    head.read = read;
    head.user = readUser;
    if (data == nullptr && !ReadHead(head)) {
        Faults failure;
        ReportFault(failure, QRVL_READ_FAILED, 0, "the input could not be read");
        StoreFaults(result, failure);
        return result.status = QRVL_READ_FAILED;
    }
    result.input_kind = data != nullptr
                            ? KindOf(data, std::min(size, KindHeadSize))
                            : KindOf(reinterpret_cast<const unsigned char*>(head.bytes.data()), head.bytes.size());
    if (IsNotRtf(result.input_kind)) {
        Faults refusal;
        ReportFault(refusal, QRVL_NOT_RTF, 0, KindMessage(result.input_kind));
        StoreFaults(result, refusal);
        return result.status = QRVL_NOT_RTF;
    }
    const int s =
        data != nullptr
            ? mail::ConvertWithMail(data, size, nullptr, nullptr, options, write, writeUser, result, Profile)
            : mail::ConvertWithMail(nullptr, 0, ReadAfterHead, &head, options, write, writeUser, result, Profile);
    return result.status = StrictStatus(s, FaultsOf(result), (options.flags & QRVL_FLAG_STRICT) != 0);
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
