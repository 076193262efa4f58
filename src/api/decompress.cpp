#include "api/decompress.h"

#include <memory>

#include "mail/compressed_rtf.h"
#include "status/faults.h"

namespace qrvl::api {

int DecompressMemory(const void* data, std::size_t size, qrvl_write_fn write, void* user, qrvl_result& result) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < mail::CompressedHeaderSize || !mail::LooksCompressed(bytes, size)) return QRVL_COMPRESSED_HEADER;
    // The ring and the state are larger than a stack frame should hold.
    auto d = std::make_unique<mail::Decompressor>();
    int s = mail::DecompressorOpenMemory(*d, bytes, size);
    unsigned char piece[16 * 1024];
    while (s == QRVL_OK) {
        const std::size_t n = mail::DecompressorRead(*d, piece, sizeof piece);
        if (n == 0) {
            s = d->status;
            break;
        }
        if (write(reinterpret_cast<const char*>(piece), n, user) != 0) s = QRVL_WRITE_FAILED;
    }
    StoreFaults(result, d->faults);
    return s;
}

} // namespace qrvl::api
