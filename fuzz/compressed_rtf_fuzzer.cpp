// Fuzz target for the compressed RTF decoder.
//
// The input is taken as a compressed body (its header patched so that the
// type field says "LZFu" half of the time and is left as it is otherwise).
// Besides "no crash, no undefined behaviour" it checks: memory and callback
// decoding, in any piece size, give the same RTF and faults; and the input
// compressed by our compressor decodes back to itself with no fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mail/compressed_rtf.h"
#include "mail/rtf_compressor.h"

namespace {

using namespace qrvl::mail;
using qrvl::Faults;

void Fail(const char* what) {
    std::fprintf(stderr, "compressed_rtf_fuzzer: %s\n", what);
    std::abort();
}

struct Decoded {
    int status;
    std::string rtf;
    Faults faults;
};

Decoded FromMemory(const std::string& body, std::size_t capacity) {
    auto d = std::make_unique<Decompressor>();
    Decoded r{DecompressorOpenMemory(*d, body.data(), body.size()), {}, {}};
    std::string buffer(capacity, '\0');
    while (std::size_t n = DecompressorRead(*d, reinterpret_cast<unsigned char*>(buffer.data()), capacity)) {
        if (n > capacity) Fail("more bytes than asked for");
        r.rtf.append(buffer, 0, n);
    }
    if (r.status == QRVL_OK) r.status = d->status;
    r.faults = d->faults;
    return r;
}

struct Source {
    const std::string* body;
    std::size_t at;
};

long long ReadOne(void* buffer, std::size_t size, void* user) {
    auto& s = *static_cast<Source*>(user);
    if (size == 0 || s.at >= s.body->size()) return 0;
    static_cast<char*>(buffer)[0] = (*s.body)[s.at++];
    return 1;
}

Decoded FromCallback(const std::string& body) {
    Source s{&body, std::min<std::size_t>(body.size(), 16)};
    auto d = std::make_unique<Decompressor>();
    Decoded r{DecompressorOpenCallback(*d, ReadOne, &s, body.data(), s.at), {}, {}};
    unsigned char buffer[7];
    while (std::size_t n = DecompressorRead(*d, buffer, sizeof buffer))
        r.rtf.append(reinterpret_cast<char*>(buffer), n);
    if (r.status == QRVL_OK) r.status = d->status;
    r.faults = d->faults;
    return r;
}

bool Same(const Decoded& a, const Decoded& b) {
    return a.status == b.status && a.rtf == b.rtf && a.faults.count == b.faults.count &&
           a.faults.first == b.faults.first && a.faults.firstOffset == b.faults.firstOffset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    if (size >= 16 && (data[0] & 0x80) != 0) std::memcpy(body.data() + 8, "LZFu", 4);
    Decoded whole = FromMemory(body, 65536);
    if (!Same(whole, FromMemory(body, 3))) Fail("piece size changes the result");
    if (!Same(whole, FromCallback(body))) Fail("callback decoding differs from memory decoding");
    Faults log;
    if (CheckCompressedMemory(body.data(), body.size(), log) != whole.status || log.count != whole.faults.count)
        Fail("the check before output differs from decoding");
    const std::string plain(reinterpret_cast<const char*>(data), size);
    for (bool compress : {true, false}) {
        Decoded back = FromMemory(CompressRtf(plain, compress), 4096);
        if (back.status != QRVL_OK || back.rtf != plain || back.faults.count != 0) Fail("round trip lost bytes");
    }
    return 0;
}
