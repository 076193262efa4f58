// The byte classes of RTF and the bulk scans over them.
//
// One 256-entry table answers "what is this byte to the scanner"; a ByteSet
// is a small set of bytes that can be searched sixteen bytes at a time (a
// scanner's text stops, a writer's bytes to escape).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QRVL_SSE2 1
#include <emmintrin.h>
#endif

// The bulk scans sit in the loops of their callers: a call per short run
// would cost more than the scan.
#if defined(__GNUC__) || defined(__clang__)
#define QRVL_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define QRVL_ALWAYS_INLINE inline
#endif

namespace qrvl::rtf {

enum ByteClass : std::uint8_t {
    // Ends a text run and means something of its own: \ { } LF CR.
    ClassSyntax = 1,
    // Letters of a control word: A to Z, a to z (bytes 128 to 255 are not letters).
    ClassLetter = 2,
    // Digits of a parameter: 0 to 9.
    ClassDigit = 4,
    // Hex digits of \'hh: 0 to 9, a to f, A to F.
    ClassHexDigit = 8,
};

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned char c : {'\\', '{', '}', '\n', '\r'}) t[c] |= ClassSyntax;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] |= ClassLetter;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] |= ClassLetter;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] |= ClassDigit | ClassHexDigit;
    for (unsigned c = 'a'; c <= 'f'; ++c) t[c] |= ClassHexDigit;
    for (unsigned c = 'A'; c <= 'F'; ++c) t[c] |= ClassHexDigit;
    return t;
}

} // namespace detail

inline constexpr std::array<std::uint8_t, 256> ByteClasses = detail::MakeByteClasses();

inline bool IsLetter(unsigned char c) { return (ByteClasses[c] & ClassLetter) != 0; }
inline bool IsDigit(unsigned char c) { return (ByteClasses[c] & ClassDigit) != 0; }

// The value of a hex digit; only for bytes of ClassHexDigit.
inline int HexDigitValue(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A set of bytes: up to MaxSingles single bytes, plus every byte from `from`
// on (256: none). Built at compile time or at run time; the vector scan
// tests each single byte and the range, sixteen input bytes at a time.
struct ByteSet {
    static constexpr std::size_t MaxSingles = 12;
    // Row i: single byte i, sixteen times, ready for a vector compare; the
    // last row: the range's first byte. Unused rows repeat the first.
    alignas(16) std::uint8_t rows[MaxSingles + 1][16] = {};
    std::uint8_t count = 0; // rows in use
    unsigned from = 256;
    std::array<bool, 256> member{};
};

namespace detail {
constexpr void SetRow(ByteSet& s, std::size_t row, unsigned char c) {
    for (auto& b : s.rows[row]) b = c;
}
} // namespace detail

// Makes every byte from `from` on a member (256: none); only widens.
constexpr void SetRangeOfByteSet(ByteSet& s, unsigned from) {
    if (from >= s.from) return;
    s.from = from;
    detail::SetRow(s, ByteSet::MaxSingles, static_cast<unsigned char>(from));
    for (unsigned c = from; c < 256; ++c) s.member[c] = true;
}

// A set of the given bytes (at most MaxSingles, at least one) and of every
// byte from `from` on.
constexpr ByteSet MakeByteSet(std::string_view bytes, unsigned from = 256) {
    ByteSet s{};
    for (std::size_t i = 0; i < ByteSet::MaxSingles; ++i)
        detail::SetRow(s, i, static_cast<unsigned char>(bytes[i < bytes.size() ? i : 0]));
    for (char c : bytes) {
        if (!s.member[static_cast<unsigned char>(c)]) ++s.count;
        s.member[static_cast<unsigned char>(c)] = true;
    }
    SetRangeOfByteSet(s, from);
    return s;
}

// The union of a set and more single bytes; false when the singles do not fit.
constexpr bool AddToByteSet(ByteSet& s, std::string_view bytes) {
    for (char ch : bytes) {
        auto c = static_cast<std::uint8_t>(ch);
        if (s.member[c]) continue;
        if (s.count == ByteSet::MaxSingles) return false;
        detail::SetRow(s, s.count++, c);
        s.member[c] = true;
    }
    return true;
}

// The bytes that end every text run: the ones a reader of RTF acts on.
inline constexpr ByteSet SyntaxStops = MakeByteSet("\\{}\n\r");

#ifdef QRVL_SSE2
namespace detail {

// Tests the first Rows rows (the rows from count on repeat the first).
template <std::size_t Rows, bool Range>
QRVL_ALWAYS_INLINE const unsigned char* FindInSetVector(const ByteSet& set, const unsigned char* p,
                                                        const unsigned char* end) {
    __m128i single[Rows];
    for (std::size_t i = 0; i < Rows; ++i) single[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(set.rows[i]));
    // Bytes from `from` on: max(v, from) == v, unsigned.
    const __m128i bound = _mm_load_si128(reinterpret_cast<const __m128i*>(set.rows[ByteSet::MaxSingles]));
    do {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(v, single[0]);
        if constexpr (Range) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(v, bound), v));
        for (std::size_t i = 1; i < Rows; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, single[i]));
        if (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit)); bits != 0) return p + std::countr_zero(bits);
        p += 16;
    } while (end - p >= 16);
    return p;
}

} // namespace detail
#endif

// The first byte in [p, end) that is in the set, or end.
QRVL_ALWAYS_INLINE const unsigned char* FindInSet(const ByteSet& set, const unsigned char* p,
                                                  const unsigned char* end) {
#ifdef QRVL_SSE2
    if (end - p >= 16) {
        if (set.count <= 5) {
            p = set.from < 256 ? detail::FindInSetVector<5, true>(set, p, end)
                               : detail::FindInSetVector<5, false>(set, p, end);
        } else if (set.count <= 9) {
            p = set.from < 256 ? detail::FindInSetVector<9, true>(set, p, end)
                               : detail::FindInSetVector<9, false>(set, p, end);
        } else {
            p = set.from < 256 ? detail::FindInSetVector<ByteSet::MaxSingles, true>(set, p, end)
                               : detail::FindInSetVector<ByteSet::MaxSingles, false>(set, p, end);
        }
        if (end - p >= 16 || (p < end && set.member[*p])) return p;
    }
#endif
    while (p < end && !set.member[*p]) ++p;
    return p;
}

#ifdef QRVL_SSE2
// Bit i set: byte i of v is not a letter.
inline unsigned NonLetterBits(__m128i v) {
    // Letters: (byte | 0x20) in a to z; bytes from 128 on are negative here.
    __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), lower));
    return static_cast<unsigned>(~_mm_movemask_epi8(letter)) & 0xFFFFu;
}

// The first n bytes of v (n at most 16), the others zero.
inline __m128i FirstBytes(__m128i v, unsigned n) {
    __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)),
                                  _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    return _mm_and_si128(v, keep);
}
#endif

// The first byte in [p, end) that is not a letter, or end.
inline const unsigned char* SkipLetters(const unsigned char* p, const unsigned char* end) {
#ifdef QRVL_SSE2
    while (end - p >= 16) {
        unsigned others = NonLetterBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (others != 0) return p + std::countr_zero(others);
        p += 16;
    }
#endif
    while (p < end && IsLetter(*p)) ++p;
    return p;
}

// What follows a control word's letters: an optional '-', the digits (every
// one counts, in 32-bit arithmetic that wraps) and the blank that ends the
// word and belongs to it.
struct WordTail {
    bool negative;
    std::uint32_t digitCount;
    std::uint32_t magnitude;
    const unsigned char* next; // the first byte after the word
};

// Reads the tail at p (before end) when the byte after its digits lies
// before end too, so that the word is known to be whole; false when not.
QRVL_ALWAYS_INLINE bool ScanWordTail(const unsigned char* p, const unsigned char* end, WordTail& w) {
    w.negative = *p == '-';
    if (w.negative && ++p == end) return false;
    const unsigned char* digits = p;
    std::uint32_t value = 0;
    if (IsDigit(*p)) {
        do {
            value = value * 10u + static_cast<std::uint32_t>(*p - '0');
            ++p;
        } while (p < end && IsDigit(*p));
        if (p == end) return false;
    }
    w.digitCount = static_cast<std::uint32_t>(p - digits);
    w.magnitude = value;
    w.next = *p == ' ' ? p + 1 : p;
    return true;
}

} // namespace qrvl::rtf
