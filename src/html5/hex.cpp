#include "html5/hex.h"

#include <array>

#include "rtf/byte_class.h"

namespace qrvl::html5 {
namespace {

constexpr unsigned char NotHex = 0xFF, Blank = 0xFE;

constexpr std::array<unsigned char, 256> MakeValues() {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = NotHex;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = Blank;
    return t;
}
constexpr std::array<unsigned char, 256> Values = MakeValues();

#ifdef QRVL_SSE2
// The values of sixteen hex digits, and whether all sixteen are digits.
inline bool DigitValues(const unsigned char* p, __m128i& values) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: every byte from 0x80 on is below '0'.
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20)); // 'A'-'F' to 'a'-'f'
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return false;
    values = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(c, _mm_set1_epi8('0'))),
                          _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
    return true;
}
#endif

} // namespace

std::size_t HexDecode(HexDecoder& dec, const unsigned char* text, std::size_t size, unsigned char* out) {
    const unsigned char* p = text;
    const unsigned char* const end = text + size;
    unsigned char* o = out;
    for (;;) {
#ifdef QRVL_SSE2
        // Whole bytes of digits, thirty-two at a time, while nothing else comes between.
        if (!dec.pending) {
            __m128i a, b;
            while (end - p >= 32 && DigitValues(p, a) && DigitValues(p + 16, b)) {
                // Each 16-bit lane holds a byte's two digits: first in its low byte.
                const __m128i lowMask = _mm_set1_epi16(0x00FF);
                const __m128i ba = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, lowMask), 4), _mm_srli_epi16(a, 8));
                const __m128i bb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, lowMask), 4), _mm_srli_epi16(b, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(ba, bb));
                o += 16;
                p += 32;
            }
        }
        // One stretch of digits up to the next other byte, or to the next 32.
        const unsigned char* const stop = end - p > 64 ? p + 64 : end;
#else
        const unsigned char* const stop = end;
#endif
        if (p == end) break;
        while (p < stop) {
            const unsigned char v = Values[*p++];
            if (v < 16) {
                if (dec.pending) {
                    *o++ = static_cast<unsigned char>(dec.high << 4 | v);
                    dec.pending = false;
                } else {
                    dec.high = v;
                    dec.pending = true;
                }
            } else if (v == NotHex) {
                ++dec.bad;
            }
        }
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace qrvl::html5
