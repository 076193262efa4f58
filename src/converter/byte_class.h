// Byte classes and the HTML escape table of the character path.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QRVL_SSE2 1
#include <emmintrin.h>
#endif

namespace qrvl {

enum ByteClass : std::uint8_t {
    // The byte loop acts on it: \ { } LF CR.
    ClassSyntax = 1,
    // WriteEscaped writes something other than the byte itself:
    // " & < > (entities), LF (becomes CR LF), 160 to 255 (references).
    ClassEscaped = 2,
    // Letters of a control word: A to Z, a to z.
    ClassLetter = 4,
    // Digits of a parameter: 0 to 9.
    ClassDigit = 8,
};

struct EscapeText {
    char text[7]; // the longest is "&#255;"
    std::uint8_t length;
};

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c : {'\\', '{', '}', '\n', '\r'}) t[c] |= ClassSyntax;
    for (unsigned c : {'"', '&', '<', '>', '\n'}) t[c] |= ClassEscaped;
    for (unsigned c = 160; c < 256; ++c) t[c] |= ClassEscaped;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] |= ClassLetter;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] |= ClassLetter;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] |= ClassDigit;
    return t;
}

constexpr EscapeText Entity(const char* s) {
    EscapeText e{};
    while (s[e.length] != '\0') {
        e.text[e.length] = s[e.length];
        ++e.length;
    }
    return e;
}

constexpr std::array<EscapeText, 256> MakeEscapes() {
    std::array<EscapeText, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        EscapeText e{};
        if (c < 160) {
            e.text[0] = static_cast<char>(c);
            e.length = 1;
        } else { // "&#%d;"
            e.text[0] = '&';
            e.text[1] = '#';
            e.text[2] = static_cast<char>('0' + c / 100);
            e.text[3] = static_cast<char>('0' + c / 10 % 10);
            e.text[4] = static_cast<char>('0' + c % 10);
            e.text[5] = ';';
            e.length = 6;
        }
        t[c] = e;
    }
    t['"'] = Entity("&quot;");
    t['&'] = Entity("&amp;");
    t['<'] = Entity("&lt;");
    t['>'] = Entity("&gt;");
    t[169] = Entity("&copy;");
    t[174] = Entity("&reg;");
    return t;
}

} // namespace detail

inline constexpr std::array<std::uint8_t, 256> ByteClasses = detail::MakeByteClasses();
inline constexpr std::array<EscapeText, 256> EscapeTable = detail::MakeEscapes();

// ---- Bulk scanning: the first byte in [p, end) whose class shares a bit
// with Mask, or end. Sixteen bytes at a time where SSE2 is there; the
// vector tests must hold exactly the bytes of the table above.

#ifdef QRVL_SSE2
namespace detail {

inline __m128i SyntaxBytes(__m128i v) {
    __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('{')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    return _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
}

inline __m128i EscapedBytes(__m128i v) {
    // 160 to 255: max(v, 160) == v, unsigned.
    __m128i hit = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(160))), v);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    return _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
}

} // namespace detail
#endif

template <std::uint8_t Mask>
inline const unsigned char* FindClass(const unsigned char* p, const unsigned char* end) {
    static_assert((Mask & ~(ClassSyntax | ClassEscaped)) == 0, "only these classes have a vector test");
#ifdef QRVL_SSE2
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_setzero_si128();
        if constexpr ((Mask & ClassSyntax) != 0) hit = _mm_or_si128(hit, detail::SyntaxBytes(v));
        if constexpr ((Mask & ClassEscaped) != 0) hit = _mm_or_si128(hit, detail::EscapedBytes(v));
        if (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit)); bits != 0) return p + std::countr_zero(bits);
        p += 16;
    }
#endif
    while (p < end && (ByteClasses[*p] & Mask) == 0) ++p;
    return p;
}

} // namespace qrvl
