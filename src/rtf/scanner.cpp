#include "rtf/scanner.h"

#include <cstring>

namespace qrvl::rtf {

namespace {

// True when a byte is in hand, refilling the block if needed; false at the
// end of the input.
inline bool More(ByteSource& in) { return in.cur < in.end || SourceRefill(in); }

// The letters of a control word from in.cur on, into sc.name. A name that
// reaches the end of the block goes on in the next one.
void ReadName(Scanner& sc) {
    ByteSource& in = sc.in;
    Token& t = sc.token;
    std::size_t kept = 0;
    bool cut = false;
    do {
        const unsigned char* q = SkipLetters(in.cur, in.end);
        auto n = static_cast<std::size_t>(q - in.cur);
        std::size_t take = n < MaxNameLetters - kept ? n : MaxNameLetters - kept;
        std::memcpy(sc.name + kept, in.cur, take);
        kept += take;
        cut = cut || take < n;
        in.cur = q;
        if (q < in.end) break;
    } while (SourceRefill(in)); // the end of the input ends the name
    std::memset(sc.name + kept, 0, MaxNameLetters - kept);
    t.nameLength = static_cast<std::uint8_t>(kept);
    t.nameCut = cut;
}

// The digits of a parameter from in.cur on; every digit counts.
void ReadDigits(ByteSource& in, Token& t) {
    std::uint32_t value = 0;
    std::uint32_t count = 0;
    do {
        const unsigned char* p = in.cur;
        const unsigned char* const end = in.end;
        while (p < end && IsDigit(*p)) {
            value = value * 10u + static_cast<std::uint32_t>(*p - '0');
            ++p;
        }
        auto n = static_cast<std::uint32_t>(p - in.cur);
        count = count > UINT32_MAX - n ? UINT32_MAX : count + n;
        in.cur = p;
        if (p < end) break;
    } while (SourceRefill(in));
    t.hasParameter = true;
    t.digitCount = count;
    t.magnitude = value;
    t.parameter = static_cast<std::int32_t>(t.negative ? 0u - value : value);
}

} // namespace

namespace detail {

// After a backslash: a control symbol, a control word, or a word cut off by
// the end of the input; from any place in the block.
TokenKind ReadControlSlow(Scanner& sc) {
    ByteSource& in = sc.in;
    Token& t = sc.token;
    if (!More(in)) return Emit(t, TokenKind::CutWord);
    unsigned char c = *in.cur;
    if (!IsLetter(c)) {
        ++in.cur;
        t.symbol = c;
        return Emit(t, TokenKind::ControlSymbol);
    }
    ReadName(sc);
    t.negative = false;
    t.hasParameter = false;
    t.digitCount = 0;
    t.magnitude = 0;
    t.parameter = 0;
    if (!More(in)) return Emit(t, TokenKind::ControlWord);
    if (*in.cur == '-') {
        t.negative = true;
        ++in.cur;
        if (!More(in)) return Emit(t, TokenKind::CutWord);
    }
    if (IsDigit(*in.cur)) ReadDigits(in, t);
    // One blank ends the word and belongs to it; any other byte is the
    // next token's.
    if (in.cur < in.end && *in.cur == ' ') ++in.cur;
    return Emit(t, TokenKind::ControlWord);
}

} // namespace detail

bool ScannerStart(Scanner& sc, std::string_view extraStops, unsigned extraFrom) {
    sc.mode = ScanMode::Normal;
    sc.payloadLeft = 0;
    sc.syntaxStopsOnly = false;
    sc.token = Token{};
    std::memset(sc.name, 0, sizeof sc.name);
    sc.hexDigits = 0;
    sc.hexValue = 0;
    sc.hexOffset = 0;
    sc.textStops = SyntaxStops;
    sc.extraStops = !extraStops.empty() || extraFrom < 256;
    SetRangeOfByteSet(sc.textStops, extraFrom);
    return AddToByteSet(sc.textStops, extraStops);
}

namespace detail {

TokenKind NextTokenSlow(Scanner& sc) {
    ByteSource& in = sc.in;
    Token& t = sc.token;
    for (;;) {
        if (!More(in)) {
            t.offset = SourceOffset(in, in.cur);
            return Emit(t, TokenKind::End);
        }
        const unsigned char* p = in.cur;
        t.offset = SourceOffset(in, p);
        if (sc.mode == ScanMode::Payload) {
            if (sc.payloadLeft == 0) {
                sc.mode = ScanMode::Normal;
                continue;
            }
            auto available = static_cast<std::size_t>(in.end - p);
            std::size_t take = sc.payloadLeft < available ? static_cast<std::size_t>(sc.payloadLeft) : available;
            in.cur = p + take;
            sc.payloadLeft -= take;
            if (sc.payloadLeft == 0) sc.mode = ScanMode::Normal;
            t.data = p;
            t.size = take;
            return Emit(t, TokenKind::Payload);
        }
        unsigned char c = *p;
        if ((ByteClasses[c] & ClassSyntax) != 0) {
            in.cur = p + 1;
            switch (c) {
            case '\\': return ReadControl(sc);
            case '{': return Emit(t, TokenKind::GroupOpen);
            case '}': return Emit(t, TokenKind::GroupClose);
            default: continue; // CR, LF
            }
        }
        if (sc.mode == ScanMode::Hex) {
            if ((ByteClasses[c] & ClassHexDigit) == 0) {
                sc.hexDigits = 0;
                sc.hexValue = 0;
                sc.mode = ScanMode::Normal;
                t.symbol = c;
                return Emit(t, TokenKind::BadHexDigit);
            }
            in.cur = p + 1;
            if (sc.hexDigits == 0) sc.hexOffset = t.offset;
            sc.hexValue = static_cast<std::uint8_t>(sc.hexValue * 16 + HexDigitValue(c));
            if (++sc.hexDigits < 2) continue;
            t.symbol = sc.hexValue;
            t.offset = sc.hexOffset;
            sc.hexDigits = 0;
            sc.hexValue = 0;
            sc.mode = ScanMode::Normal;
            return Emit(t, TokenKind::HexByte);
        }
        const unsigned char* q = FindInSet(sc.syntaxStopsOnly ? SyntaxStops : sc.textStops, p + 1, in.end);
        in.cur = q;
        t.data = p;
        t.size = static_cast<std::size_t>(q - p);
        return Emit(t, TokenKind::Text);
    }
}

} // namespace detail

} // namespace qrvl::rtf
