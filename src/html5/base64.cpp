#include "html5/base64.h"

#include <array>
#include <cstdint>

#include "rtf/byte_class.h"

namespace qrvl::html5 {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for every 12 bits: a whole group is two lookups.
constexpr std::array<std::uint16_t, 4096> MakePairs() {
    std::array<std::uint16_t, 4096> t{};
    for (unsigned i = 0; i < 4096; ++i) {
        // Stored so that a little-endian copy writes the first character first.
        t[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(Alphabet[i >> 6]) |
                                          static_cast<unsigned char>(Alphabet[i & 63]) << 8);
    }
    return t;
}
constexpr std::array<std::uint16_t, 4096> Pairs = MakePairs();

inline void PutPair(char* out, unsigned index) {
    const std::uint16_t pair = Pairs[index];
    out[0] = static_cast<char>(pair & 0xFF);
    out[1] = static_cast<char>(pair >> 8);
}

// Three bytes (as the low 24 bits of group) to four characters.
inline void PutGroup(char* out, std::uint32_t group) {
    PutPair(out, group >> 12);
    PutPair(out + 2, group & 0xFFF);
}

#ifdef QRVL_SSE2
// Twelve bytes to sixteen characters. The bytes are spread one group per
// 32-bit lane, each lane's four 6-bit values are moved into its four bytes,
// and the values become characters by adding the offset of their range.
inline void EncodeTwelve(const unsigned char* in, char* out) {
    const auto group = [in](int i) {
        return static_cast<int>(static_cast<std::uint32_t>(in[3 * i]) << 16 |
                                static_cast<std::uint32_t>(in[3 * i + 1]) << 8 | in[3 * i + 2]);
    };
    const __m128i g = _mm_set_epi32(group(3), group(2), group(1), group(0));
    // Byte k of each lane gets value k (bits 18-23, 12-17, 6-11, 0-5).
    const __m128i mask = _mm_set1_epi32(0x3F);
    const __m128i v0 = _mm_and_si128(_mm_srli_epi32(g, 18), mask);
    const __m128i v1 = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(g, 12), mask), 8);
    const __m128i v2 = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(g, 6), mask), 16);
    const __m128i v3 = _mm_slli_epi32(_mm_and_si128(g, mask), 24);
    const __m128i v = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
    // 0-25 'A'.., 26-51 'a'.., 52-61 '0'.., 62 '+', 63 '/'.
    __m128i offset = _mm_set1_epi8('A');
    const __m128i ge26 = _mm_cmpgt_epi8(v, _mm_set1_epi8(25));
    const __m128i ge52 = _mm_cmpgt_epi8(v, _mm_set1_epi8(51));
    const __m128i is62 = _mm_cmpeq_epi8(v, _mm_set1_epi8(62));
    const __m128i is63 = _mm_cmpeq_epi8(v, _mm_set1_epi8(63));
    offset = _mm_add_epi8(offset, _mm_and_si128(ge26, _mm_set1_epi8('a' - 26 - 'A')));
    offset = _mm_add_epi8(offset, _mm_and_si128(ge52, _mm_set1_epi8(static_cast<char>('0' - 52 - ('a' - 26)))));
    offset = _mm_add_epi8(offset, _mm_and_si128(is62, _mm_set1_epi8(static_cast<char>('+' - 62 - ('0' - 52)))));
    offset = _mm_add_epi8(offset, _mm_and_si128(is63, _mm_set1_epi8(static_cast<char>('/' - 63 - ('0' - 52)))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(v, offset));
}
#endif

} // namespace

std::size_t Base64Encode(Base64Encoder& enc, const unsigned char* data, std::size_t size, char* out) {
    char* o = out;
    if (enc.count > 0) {
        // Complete the group left waiting by the last piece.
        unsigned char group[3] = {enc.pending[0], enc.pending[1], 0};
        unsigned n = enc.count;
        while (n < 3 && size > 0) {
            group[n++] = *data++;
            --size;
        }
        if (n < 3) {
            enc.pending[0] = group[0];
            enc.pending[1] = group[1];
            enc.count = n;
            return 0;
        }
        PutGroup(o, static_cast<std::uint32_t>(group[0]) << 16 | static_cast<std::uint32_t>(group[1]) << 8 | group[2]);
        o += 4;
        enc.count = 0;
    }
#ifdef QRVL_SSE2
    while (size >= 12) {
        EncodeTwelve(data, o);
        data += 12;
        size -= 12;
        o += 16;
    }
#endif
    while (size >= 3) {
        PutGroup(o, static_cast<std::uint32_t>(data[0]) << 16 | static_cast<std::uint32_t>(data[1]) << 8 | data[2]);
        data += 3;
        size -= 3;
        o += 4;
    }
    for (std::size_t i = 0; i < size; ++i) enc.pending[enc.count++] = data[i];
    return static_cast<std::size_t>(o - out);
}

void Base64Append(Base64Encoder& enc, const unsigned char* data, std::size_t size, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + Base64Bound(size + enc.count));
    const std::size_t n = Base64Encode(enc, data, size, out.data() + at);
    out.resize(at + n);
}

void Base64Finish(Base64Encoder& enc, std::string& out) {
    if (enc.count == 0) return;
    const std::uint32_t b0 = enc.pending[0];
    const std::uint32_t b1 = enc.count > 1 ? enc.pending[1] : 0;
    const std::uint32_t group = b0 << 16 | b1 << 8;
    out += Alphabet[group >> 18];
    out += Alphabet[(group >> 12) & 63];
    out += enc.count > 1 ? Alphabet[(group >> 6) & 63] : '=';
    out += '=';
    enc.count = 0;
}

} // namespace qrvl::html5
