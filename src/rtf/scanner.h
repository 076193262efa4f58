// The RTF scanner: turns the bytes of a ByteSource into tokens, one per call.
//
// How a consumer uses it:
//
//   rtf::Scanner sc;                                  // one per document
//   rtf::SourceOpenMemory(sc.in, data, size, rtf::InputMode::Raw, nullptr, 0);
//   rtf::ScannerStart(sc);                            // or with extra text stops
//   for (;;) {
//       switch (rtf::NextToken(sc)) {
//       case rtf::TokenKind::GroupOpen: ... break;
//       case rtf::TokenKind::ControlWord:             // TokenName(sc), sc.token.parameter
//           if (rtf::TokenName(sc) == "bin") {        // N bytes of data follow
//               sc.mode = rtf::ScanMode::Payload;
//               sc.payloadLeft = sc.token.magnitude;
//           }
//           break;
//       case rtf::TokenKind::ControlSymbol:           // sc.token.symbol
//           if (sc.token.symbol == '\'') sc.mode = rtf::ScanMode::Hex;
//           break;
//       case rtf::TokenKind::HexByte: ... sc.token.symbol ... break;
//       case rtf::TokenKind::Text:                    // sc.token.data, sc.token.size
//       case rtf::TokenKind::Payload: ... break;
//       case rtf::TokenKind::End: return;             // sc.in.failed: the source failed
//       ...
//       }
//   }
//
// - The scanner knows no keyword and no output format: the consumer decides
//   what a token means and switches the mode for what follows (Hex after
//   \', Payload after \bin). In Hex and Payload mode the scanner goes back to
//   Normal by itself once the byte or the payload is complete; the consumer
//   may also set the mode at any time between two calls.
// - Text and Payload tokens point into the reader's block; they are valid
//   until the next call. A text run may be cut anywhere (at a block's end, at
//   a text stop), never inside a token of another kind.
// - The end of the input finishes a word: "\\par" as the last bytes is a
//   whole ControlWord. Only a lone "\\" or a "-" with nothing after it is
//   a CutWord.
// - Every token has the offset of its first byte in the input (ByteSource says
//   how offsets count in LegacyText mode).
// - Nothing is process-wide: one Scanner per conversion, on any thread.
// - Memory stays flat: a word that runs across a block's end carries its
//   state into the next block; a word of any length costs no more memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtf/byte_class.h"
#include "rtf/byte_source.h"

namespace qrvl::rtf {

enum class TokenKind : std::uint8_t {
    End,           // the input is finished; every later call gives End again
    GroupOpen,     // {
    GroupClose,    // }
    ControlWord,   // \ letters [-] [digits] [one blank]: name, parameter
    ControlSymbol, // \ and one byte that is not a letter: symbol
    Text,          // a run of document bytes: data, size
    HexByte,       // Hex mode: two hex digits, the byte in symbol
    BadHexDigit,   // Hex mode: symbol is a byte that is not a hex digit; it is left
                   // unread, the digits read before it are dropped, the mode is Normal
    Payload,       // Payload mode: the next piece of the payload: data, size
    CutWord,       // the input ended right after a \ or after the "-" of a control word
};

enum class ScanMode : std::uint8_t {
    // Tokens as read. CR and LF between tokens are skipped.
    Normal,
    // Bytes other than \ { } CR LF are hex digits: every two make a HexByte.
    // The other tokens still come between the digits, and the digits read
    // stay pending while the mode is switched away and back.
    Hex,
    // The next payloadLeft bytes, whatever they are, come as Payload pieces.
    Payload,
};

// The longest name the scanner keeps; the letters after it are read and
// dropped (nameCut).
inline constexpr std::size_t MaxNameLetters = 32;

struct Token {
    TokenKind kind = TokenKind::End;
    // ControlSymbol: the byte after the backslash; HexByte: the byte made by
    // the digits; BadHexDigit: the byte that is not a hex digit.
    unsigned char symbol = 0;
    // ControlWord: the first nameLength letters are in Scanner::name.
    std::uint8_t nameLength = 0;
    bool nameCut = false;      // more than MaxNameLetters letters
    bool hasParameter = false; // digits followed the letters
    bool negative = false;     // a "-" came before the digits (or before a non-digit)
    std::uint32_t digitCount = 0;
    // The digits as a number, wrapping modulo 2^32 however many there are.
    std::uint32_t magnitude = 0;
    // magnitude with its sign, wrapping; 0 without digits.
    std::int32_t parameter = 0;
    // Text and Payload: the bytes, valid until the next call.
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Where the token starts in the input: the backslash of a word or symbol,
    // the first digit of a hex byte.
    std::uint64_t offset = 0;
};

struct Scanner {
    ByteSource in;
    ScanMode mode = ScanMode::Normal;
    std::uint64_t payloadLeft = 0; // Payload mode: bytes still to hand out
    Token token;
    // Set by a consumer that drops or keeps text as it is (a skipped group):
    // text runs then end only at \ { } CR LF, not at the extra stops.
    bool syntaxStopsOnly = false;
    // The letters of the last control word, zero-padded to MaxNameLetters.
    alignas(16) char name[MaxNameLetters + 16] = {};

    // The scanner's own state.
    ByteSet textStops;          // bytes that end a text run
    bool extraStops = false;    // textStops holds more than SyntaxStops
    std::uint8_t hexDigits = 0; // Hex mode: digits read of the pending byte
    std::uint8_t hexValue = 0;
    std::uint64_t hexOffset = 0;
};

// Readies the scanner over the reader already opened in sc.in. Text runs
// end at \ { } CR LF and, for a consumer that treats some bytes specially,
// also before each byte of extraStops (at most 7) and each byte from
// extraFrom on: a run then starts with such a byte and holds none after it.
// False when the extra stops do not fit.
bool ScannerStart(Scanner& sc, std::string_view extraStops = {}, unsigned extraFrom = 256);

namespace detail {

inline TokenKind Emit(Token& t, TokenKind kind) {
    t.kind = kind;
    return kind;
}

// Out of line: block ends, long names, CR and LF, Hex and Payload mode.
TokenKind NextTokenSlow(Scanner& sc);
TokenKind ReadControlSlow(Scanner& sc);

// After a backslash, with in.cur at the byte after it. A word that ends
// well inside the block is read here; anything else by ReadControlSlow,
// which starts again from in.cur.
QRVL_ALWAYS_INLINE TokenKind ReadControl(Scanner& sc) {
#ifdef QRVL_SSE2
    ByteSource& in = sc.in;
    Token& t = sc.token;
    const unsigned char* q = in.cur;
    const unsigned char* const end = in.end;
    if (end - q >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        unsigned others = NonLetterBits(v);
        auto length = static_cast<unsigned>(std::countr_zero(others | 0x10000u));
        if (length == 0) {
            in.cur = q + 1;
            t.symbol = *q;
            return Emit(t, TokenKind::ControlSymbol);
        }
        if (length < 16) {
            // The name, zero-padded, in two stores.
            _mm_store_si128(reinterpret_cast<__m128i*>(sc.name), FirstBytes(v, length));
            _mm_store_si128(reinterpret_cast<__m128i*>(sc.name + 16), _mm_setzero_si128());
            // The byte after the word must be in the block too.
            if (WordTail tail; ScanWordTail(q + length, end, tail)) {
                t.nameLength = static_cast<std::uint8_t>(length);
                t.nameCut = false;
                t.negative = tail.negative;
                t.hasParameter = tail.digitCount != 0;
                t.digitCount = tail.digitCount;
                t.magnitude = tail.magnitude;
                t.parameter = static_cast<std::int32_t>(tail.negative ? 0u - tail.magnitude : tail.magnitude);
                in.cur = tail.next;
                return Emit(t, TokenKind::ControlWord);
            }
        }
    }
#endif
    return ReadControlSlow(sc);
}

} // namespace detail

// Reads the next token into sc.token and gives its kind. The common tokens
// are read here; the rest out of line.
QRVL_ALWAYS_INLINE TokenKind NextToken(Scanner& sc) {
    if (sc.mode == ScanMode::Normal) {
        ByteSource& in = sc.in;
        Token& t = sc.token;
        const unsigned char* p = in.cur;
        const unsigned char* const end = in.end;
        while (p < end) {
            unsigned char c = *p;
            t.offset = in.blockOffset + static_cast<std::uint64_t>(p - in.blockStart);
            if ((ByteClasses[c] & ClassSyntax) == 0) {
                // The constant set's search is unrolled for its bytes.
                const unsigned char* q = sc.extraStops && !sc.syntaxStopsOnly ? FindInSet(sc.textStops, p + 1, end)
                                                                              : FindInSet(SyntaxStops, p + 1, end);
                in.cur = q;
                t.data = p;
                t.size = static_cast<std::size_t>(q - p);
                return detail::Emit(t, TokenKind::Text);
            }
            in.cur = ++p;
            switch (c) {
            case '{': return detail::Emit(t, TokenKind::GroupOpen);
            case '}': return detail::Emit(t, TokenKind::GroupClose);
            case '\\': return detail::ReadControl(sc);
            default: break; // CR, LF
            }
        }
    }
    return detail::NextTokenSlow(sc);
}

// The name of a ControlWord token.
inline std::string_view TokenName(const Scanner& sc) { return {sc.name, sc.token.nameLength}; }

} // namespace qrvl::rtf
