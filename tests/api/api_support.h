// Callbacks and references shared by the libqrvl tests.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "legacy/converter/driver.h"
#include "qrvl.h"

namespace qrvl::test {

// Input handed out in pieces of at most `piece` bytes (0: as much as asked
// for), as a pipe or a socket would.
struct MemoryReader {
    std::string_view data;
    std::size_t piece = 0;
    std::size_t offset = 0;
    int calls = 0;
};

inline long long QRVL_LIB_CALL ReadPieces(void* buffer, std::size_t size, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    ++r->calls;
    std::size_t n = r->data.size() - r->offset;
    if (n > size) n = size;
    if (r->piece != 0 && n > r->piece) n = r->piece;
    if (n > 0) std::memcpy(buffer, r->data.data() + r->offset, n);
    r->offset += n;
    return static_cast<long long>(n);
}

// Options for the html5 profile in a format, with flags.
inline qrvl_options Html5Options(int format = QRVL_FORMAT_HTML, unsigned flags = 0) {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.format = format;
    o.flags = flags;
    return o;
}

// Appends every piece to the std::string at user.
inline int QRVL_LIB_CALL AppendTo(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

// What the legacy converter writes for rtf.
inline std::string LegacyBytes(std::string_view rtf, int* status = nullptr) {
    std::string out;
    ConvertStatus s = ConvertMemory(rtf.data(), rtf.size(), out);
    if (status != nullptr) *status = static_cast<int>(s);
    return out;
}

// qrvl_convert_file under options o with paths it cannot use: a missing
// input, a folder as input, an empty input path, an output in a missing
// folder, the input as output (also spelt another way). Each gives its open
// failure in the status and in the result, and the input stays as it was.
void ExpectFilePathStatuses(const qrvl_options& o);

} // namespace qrvl::test
