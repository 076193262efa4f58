/*
 * Turns the bytes after a backslash into one action of the converter. ParseControlWord reads a
 * name and an optional signed number, by a scan of the buffered block where the whole word lies in
 * it and byte by byte otherwise. Both ways meet in TranslateByKey, which finds the keyword's row
 * through a hash index built at compile time and hands it to TranslateRow, where the row's kind
 * picks the routine that acts. Two values outlive a call: lastParameter, the latest number without
 * its sign, and skipUnknownDestination, which decides what an unknown name does and is cleared by
 * each lookup.
 */
#include "legacy/converter/keywords.h"

#include <array>

#include "legacy/converter/html_output.h"
#include "legacy/converter/properties.h"
#include "legacy/converter/route.h"
#include "legacy/converter/state.h"
#include "legacy/converter/structure.h"
#include "rtf/byte_class.h"
#include "rtf/byte_source.h"

namespace qrvl {

namespace {

using K = KeywordKind;
using P = PropertyId;
using S = SpecialId;

// The index column is a plain integer whose meaning depends on the row's kind; TranslateRow casts
// it back to the same enum, so a row's kind and its Prop or Spec must agree.
constexpr std::int32_t Prop(PropertyId id) { return static_cast<std::int32_t>(id); }
constexpr std::int32_t Spec(SpecialId id) { return static_cast<std::int32_t>(id); }

} // namespace

// clang-format off
constexpr KeywordEntry KeywordTable[KeywordCount] = {
    /*  0 */ {"b",          1,     false, K::Property,    Prop(P::Bold),             "<B>"},
    /*  1 */ {"u",          1,     false, K::Property,    Prop(P::Underline),        "<EM>"},
    /*  2 */ {"ul",         1,     false, K::Property,    Prop(P::Underline),        "<EM>"},
    /*  3 */ {"i",          1,     false, K::Property,    Prop(P::Italic),           "<I>"},
    /*  4 */ {"li",         0,     false, K::Property,    Prop(P::LeftIndent),       ""},
    /*  5 */ {"ri",         0,     false, K::Property,    Prop(P::RightIndent),      ""},
    /*  6 */ {"fi",         0,     false, K::Property,    Prop(P::FirstIndent),      ""},
    /*  7 */ {"cols",       1,     false, K::Property,    Prop(P::Columns),          ""},
    /*  8 */ {"sbknone",    0,     true,  K::Property,    Prop(P::SectionBreak),     ""},
    /*  9 */ {"sbkcol",     1,     true,  K::Property,    Prop(P::SectionBreak),     ""},
    /* 10 */ {"sbkeven",    2,     true,  K::Property,    Prop(P::SectionBreak),     ""},
    /* 11 */ {"sbkodd",     3,     true,  K::Property,    Prop(P::SectionBreak),     ""},
    /* 12 */ {"sbkpage",    4,     true,  K::Property,    Prop(P::SectionBreak),     ""},
    /* 13 */ {"pgnx",       0,     false, K::Property,    Prop(P::PageNumberX),      ""},
    /* 14 */ {"pgny",       0,     false, K::Property,    Prop(P::PageNumberY),      ""},
    /* 15 */ {"pgndec",     0,     true,  K::Property,    Prop(P::PageNumberFormat), ""},
    /* 16 */ {"pgnucrm",    1,     true,  K::Property,    Prop(P::PageNumberFormat), ""},
    /* 17 */ {"pgnlcrm",    2,     true,  K::Property,    Prop(P::PageNumberFormat), ""},
    /* 18 */ {"pgnucltr",   3,     true,  K::Property,    Prop(P::PageNumberFormat), ""},
    /* 19 */ {"pgnlcltr",   4,     true,  K::Property,    Prop(P::PageNumberFormat), ""},
    /* 20 */ {"pard",       0,     true,  K::Property,    Prop(P::ParagraphReset),   ""},
    /* 21 */ {"plain",      0,     true,  K::Property,    Prop(P::CharacterReset),   ""},
    /* 22 */ {"qc",         0,     false, K::Special,     Spec(S::AlignCenter),      ""},
    /* 23 */ {"qr",         0,     false, K::Special,     Spec(S::AlignRight),       ""},
    /* 24 */ {"pn",         0,     false, K::Special,     Spec(S::ListStart),        ""},
    /* 25 */ {"pnlvlblt",   0,     false, K::Special,     Spec(S::BulletList),       ""},
    /* 26 */ {"pnlvlbody",  0,     false, K::Special,     Spec(S::NumberedList),     ""},
    /* 27 */ {"pntext",     0,     false, K::Destination, SilentDestination,         ""},
    /* 28 */ {"pntxta",     0,     false, K::Destination, SilentDestination,         ""},
    /* 29 */ {"pntxtb",     0,     false, K::Destination, SilentDestination,         ""},
    /* 30 */ {"par",        0,     false, K::Special,     Spec(S::ParagraphEnd),     ""},
    /* 31 */ {"trowd",      0,     false, K::Special,     Spec(S::RowStart),         ""},
    /* 32 */ {"intbl",      0,     false, K::Special,     Spec(S::InTableText),      ""},
    /* 33 */ {"cell",       0,     false, K::Special,     Spec(S::CellEnd),          ""},
    /* 34 */ {"row",        0,     false, K::Markup,      0,                         "</TR> \n"},
    /* 35 */ {"paperw",     12240, false, K::Property,    Prop(P::PageWidth),        ""},
    /* 36 */ {"paperh",     15480, false, K::Property,    Prop(P::PageHeight),       ""},
    /* 37 */ {"margl",      1800,  false, K::Property,    Prop(P::LeftMargin),       ""},
    /* 38 */ {"margr",      1800,  false, K::Property,    Prop(P::RightMargin),      ""},
    /* 39 */ {"margt",      1440,  false, K::Property,    Prop(P::TopMargin),        ""},
    /* 40 */ {"margb",      1440,  false, K::Property,    Prop(P::BottomMargin),     ""},
    /* 41 */ {"pgnstart",   1,     true,  K::Property,    Prop(P::PageNumberStart),  ""},
    /* 42 */ {"facingp",    1,     true,  K::Property,    Prop(P::FacingPages),      ""},
    /* 43 */ {"landscape",  1,     true,  K::Property,    Prop(P::Landscape),        ""},
    /* 44 */ {"\n",         0,     false, K::Character,   '\n',                      ""},
    /* 45 */ {"\r",         0,     false, K::Character,   '\n',                      ""},
    /* 46 */ {"tab",        0,     false, K::Character,   '\t',                      ""},
    /* 47 */ {"ldblquote",  0,     false, K::Character,   '"',                       ""},
    /* 48 */ {"rdblquote",  0,     false, K::Character,   '"',                       ""},
    /* 49 */ {"rquote",     0,     false, K::Character,   '\'',                      ""},
    /* 50 */ {"bin",        0,     false, K::Special,     Spec(S::BinaryRun),        ""},
    /* 51 */ {"*",          0,     false, K::Special,     Spec(S::SkipUnknownDestination), ""},
    /* 52 */ {"'",          0,     false, K::Special,     Spec(S::HexByte),          ""},
    /* 53 */ {"author",     0,     false, K::Destination, DiscardDestination,        ""},
    /* 54 */ {"buptim",     0,     false, K::Destination, DiscardDestination,        ""},
    /* 55 */ {"colortbl",   0,     false, K::Destination, SilentDestination,         ""},
    /* 56 */ {"comment",    0,     false, K::Destination, SilentDestination,         ""},
    /* 57 */ {"creatim",    0,     false, K::Destination, DiscardDestination,        ""},
    /* 58 */ {"doccomm",    0,     false, K::Destination, DiscardDestination,        ""},
    /* 59 */ {"fonttbl",    0,     false, K::Destination, SilentDestination,         ""},
    /* 60 */ {"footer",     0,     false, K::Destination, SilentDestination,         ""},
    /* 61 */ {"footerf",    0,     false, K::Destination, SilentDestination,         ""},
    /* 62 */ {"footerl",    0,     false, K::Destination, SilentDestination,         ""},
    /* 63 */ {"footerr",    0,     false, K::Destination, SilentDestination,         ""},
    /* 64 */ {"footnote",   0,     false, K::Destination, SilentDestination,         ""},
    /* 65 */ {"ftncn",      0,     false, K::Destination, DiscardDestination,        ""},
    /* 66 */ {"ftnsep",     0,     false, K::Destination, DiscardDestination,        ""},
    /* 67 */ {"ftnsepc",    0,     false, K::Destination, DiscardDestination,        ""},
    /* 68 */ {"header",     0,     false, K::Destination, SilentDestination,         ""},
    /* 69 */ {"headerf",    0,     false, K::Destination, SilentDestination,         ""},
    /* 70 */ {"headerl",    0,     false, K::Destination, SilentDestination,         ""},
    /* 71 */ {"headerr",    0,     false, K::Destination, SilentDestination,         ""},
    /* 72 */ {"rtf",        1,     false, K::Property,    Prop(P::DocumentFlag),     "\n<HTML>\n"},
    /* 73 */ {"info",       1,     false, K::Property,    Prop(P::HeadFlag),         "<HEAD>\n"},
    /* 74 */ {"keywords",   0,     false, K::Destination, SilentDestination,         ""},
    /* 75 */ {"operator",   0,     false, K::Destination, DiscardDestination,        ""},
    /* 76 */ {"pict",       0,     false, K::Destination, DiscardDestination,        ""},
    /* 77 */ {"printim",    0,     false, K::Destination, DiscardDestination,        ""},
    /* 78 */ {"private1",   0,     false, K::Destination, DiscardDestination,        ""},
    /* 79 */ {"revtim",     0,     false, K::Destination, DiscardDestination,        ""},
    /* 80 */ {"rxe",        0,     false, K::Destination, DiscardDestination,        ""},
    /* 81 */ {"stylesheet", 0,     false, K::Destination, SilentDestination,         ""},
    /* 82 */ {"subject",    0,     false, K::Destination, DiscardDestination,        ""},
    /* 83 */ {"tc",         0,     false, K::Destination, DiscardDestination,        ""},
    /* 84 */ {"title",      1,     false, K::Property,    Prop(P::TitleFlag),        "<TITLE>"},
    /* 85 */ {"txe",        0,     false, K::Destination, DiscardDestination,        ""},
    /* 86 */ {"xe",         0,     false, K::Destination, DiscardDestination,        ""},
    /* 87 */ {"{",          0,     false, K::Character,   '{',                       ""},
    /* 88 */ {"}",          0,     false, K::Character,   '}',                       ""},
    /* 89 */ {"\\",         0,     false, K::Character,   '\\',                      ""},
};
// clang-format on
static_assert(std::size(KeywordTable) == 90);

namespace {

// ---- Lookup: an open-addressing hash index over KeywordTable, built at
// compile time from the table itself. Keywords are unique, so it yields the
// row the linear search would.
//
// A name is looked up by its key: its bytes, zero-padded to 16. Letters are
// never zero, so equal keys mean equal names; a name too long for a key gets
// NoKey, which no row has.

struct NameKey {
    // Name bytes 0 to 7, the first in the lowest 8 bits.
    std::uint64_t lo;
    // Name bytes 8 to 15 in the same order; 0 for a name of 8 letters or fewer.
    std::uint64_t hi;
    friend constexpr bool operator==(const NameKey&, const NameKey&) = default;
};

constexpr std::size_t KeyBytes = 16;
constexpr NameKey NoKey{~std::uint64_t{0}, ~std::uint64_t{0}};

// Packs a name low byte first: "ul" (0x75, 0x6C) gives lo 0x6C75 and hi 0. ReadNameVector builds
// the same number from a 16-byte load, so a change of byte order here has to be made there too, or
// the two readers would look up different keys.
constexpr NameKey KeyOf(std::string_view name) {
    if (name.size() > KeyBytes) return NoKey;
    NameKey key{0, 0};
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint64_t byte = static_cast<unsigned char>(name[i]);
        if (i < 8) {
            key.lo |= byte << (8 * i);
        } else {
            key.hi |= byte << (8 * (i - 8));
        }
    }
    return key;
}

constexpr std::size_t IndexBits = 8;
// 90 rows in 256 slots. The empty slots are needed for more than speed: a lookup of an unknown
// name ends only when it meets one.
constexpr std::size_t IndexSize = std::size_t{1} << IndexBits; // under 40% full

// Takes the top 8 bits, giving 0 to 255, since in a product the high bits depend on all the lower
// bits of the factor. Different names may share a slot; BuildKeywordIndex and FindByKey settle
// that by probing.
constexpr std::size_t SlotOf(NameKey key) {
    std::uint64_t mixed = key.lo * 0x9E3779B97F4A7C15u ^ key.hi * 0xC2B2AE3D27D4EB4Fu;
    return static_cast<std::size_t>(mixed >> (64 - IndexBits));
}

struct KeywordIndex {
    // The offset by one lets the zero-filled array start out as all empty: row 0 is stored as 1,
    // row 89 as 90.
    std::array<std::int16_t, IndexSize> slot{}; // row + 1, 0 for empty
    // Kept beside the slots so that a probe compares two integers and never touches the keyword
    // strings.
    std::array<NameKey, KeywordCount> key{};    // each row's key
};

// Inserts the rows in table order. A row whose slot is taken moves on to the next free one,
// wrapping from 255 to 0 through the mask. FindByKey has to walk the same way, or it would miss
// the rows that moved.
constexpr KeywordIndex BuildKeywordIndex() {
    KeywordIndex index{};
    for (std::size_t row = 0; row < KeywordCount; ++row) {
        index.key[row] = KeyOf(KeywordTable[row].keyword);
        std::size_t h = SlotOf(index.key[row]);
        while (index.slot[h] != 0) h = (h + 1) & (IndexSize - 1);
        index.slot[h] = static_cast<std::int16_t>(row + 1);
    }
    return index;
}

// Checks what the index relies on: no keyword is empty, none is too long for a key, and no two
// have the same key. With a duplicate, the probe would stop at the earlier row and the later one
// could never be found.
constexpr bool KeysDistinct() {
    for (std::size_t a = 0; a < KeywordCount; ++a) {
        NameKey key = KeyOf(KeywordTable[a].keyword);
        if (KeywordTable[a].keyword.empty() || key == NoKey) return false;
        // Compares every pair, which costs nothing at run time because only the static_assert
        // calls it.
        for (std::size_t b = a + 1; b < KeywordCount; ++b)
            if (key == KeyOf(KeywordTable[b].keyword)) return false;
    }
    return true;
}

static_assert(KeysDistinct(), "two keyword rows share a keyword, or a keyword has no key");

constexpr KeywordIndex keywordIndex = BuildKeywordIndex();

// Gives the row of a key, or null when there is none. The walk ends at the first empty slot,
// because insertion would have used that slot had the key been in the table. NoKey needs no test
// of its own: it equals no row's key and so ends the same way.
const KeywordEntry* FindByKey(NameKey key) {
    for (std::size_t h = SlotOf(key);; h = (h + 1) & (IndexSize - 1)) {
        int slot = keywordIndex.slot[h];
        if (slot == 0) return nullptr;
        if (keywordIndex.key[slot - 1] == key) return &KeywordTable[slot - 1];
    }
}

// Acts on a looked-up name. An unknown one is skipped with status Ok and its parameter dropped, so
// unfamiliar control words don't stop a conversion. If skipUnknownDestination was set, the unknown
// word also turns the current destination to Discard.
ConvertStatus TranslateByKey(NameKey key, std::int32_t parameter, bool hasParameter) {
    const KeywordEntry* row = FindByKey(key);
    if (row == nullptr) {
        if (skipUnknownDestination != 0) formattingState.destination = DestinationMode::Discard;
        skipUnknownDestination = 0;
        return ConvertStatus::Ok;
    }
    // Cleared before the row acts, not after, so that a flag set by the row's own action lasts
    // until the next word.
    skipUnknownDestination = 0;
    return TranslateRow(*row, parameter, hasParameter);
}

// A parameter's digits become lastParameter as they are; the parameter
// itself carries the sign.
std::int32_t TakeParameter(std::uint32_t value, bool negative) {
    // Only called when digits were read, so a word without a number leaves lastParameter at an
    // earlier word's value. For "\li-720" it becomes 720 while the returned parameter is -720.
    lastParameter = static_cast<std::int32_t>(value);
    // Negates as unsigned, which wraps: a value of 0x80000000 comes out as INT32_MIN with no
    // signed overflow.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The byte classes of ReadByte's result (-1 at the end is neither).
bool LetterAt(int c) { return c >= 0 && rtf::IsLetter(static_cast<unsigned char>(c)); }
bool DigitAt(int c) { return c >= 0 && rtf::IsDigit(static_cast<unsigned char>(c)); }

// A control word read straight from the reader's buffer.
struct BufferedWord {
    // The name in the form KeyOf would give it, ready for FindByKey.
    NameKey key;
    rtf::WordTail tail; // its next is where the byte loop goes on
};

#if defined(QRVL_SSE2) && (defined(__x86_64__) || defined(_M_X64))
// Limited to 64-bit x86 because _mm_cvtsi128_si64, used to take the key out of the register, does
// not exist on 32-bit targets.
#define QRVL_VECTOR_NAMES 1
// The letters at p (16 readable bytes), as a count and a key; 0 letters, or
// 16 and more (a name longer than any keyword's), give false.
bool ReadNameVector(const unsigned char* p, std::size_t& length, NameKey& key) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The lowest set bit marks the first byte that is no letter: for "par " that is bit 3, so the
    // length is 3. The extra bit 16 caps the count at 16 when all the bytes are letters.
    length = static_cast<std::size_t>(std::countr_zero(rtf::NonLetterBits(v) | 0x10000u));
    // A count of 16 is refused although a key could hold it, because the name may go on past the
    // bytes loaded.
    if (length == 0 || length == KeyBytes) return false;
    // Clears the bytes after the name. Left in, the parameter or text that follows would become
    // part of the key and no row would match.
    __m128i name = rtf::FirstBytes(v, static_cast<unsigned>(length));
    key.lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(name));
    key.hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)));
    return true;
}
#endif

// Scans a control word whose letters, parameter and ending byte all lie in
// the buffer, without moving the reader. False when the word is not a
// control word, is longer than the name buffer, or runs to the buffer's end:
// the byte-wise reader then takes it (also across a refill).
bool ScanBufferedWord(const rtf::ByteSource& in, BufferedWord& w) {
    const unsigned char* p = in.cur;
    const unsigned char* const end = in.end;
    std::size_t length = 0;
#ifdef QRVL_VECTOR_NAMES
    // The vector load reads 16 bytes whatever the name's length, so near the end of the block the
    // scalar branch takes over.
    if (end - p >= static_cast<std::ptrdiff_t>(KeyBytes)) {
        if (!ReadNameVector(p, length, w.key)) return false;
        p += length;
    } else
#endif
    {
        p = rtf::SkipLetters(p, end);
        length = static_cast<std::size_t>(p - in.cur);
        // A name that touches the end of the block may continue in the next one, so it can't be
        // judged here. One above MaxKeywordLetters goes to the byte-wise reader, which cuts it.
        if (length == 0 || p == end || length > MaxKeywordLetters) return false;
        w.key = KeyOf(std::string_view(reinterpret_cast<const char*>(in.cur), length));
    }
    return rtf::ScanWordTail(p, end, w.tail);
}

} // namespace

const KeywordEntry* FindKeyword(std::string_view keyword) { return FindByKey(KeyOf(keyword)); }

// Expects the reader just behind the backslash and leaves it on the first byte that isn't part of
// the word. In "\li-720 x" the name is "li", the parameter -720, and the space is swallowed, so
// the byte loop goes on at "x".
ConvertStatus ParseControlWord(rtf::ByteSource& in) {
    if (BufferedWord w; ScanBufferedWord(in, w)) {
        // The reader moves only after a successful scan; a refused word is read again below from
        // its first byte.
        in.cur = w.tail.next;
        // Tests the digit count and not the value, since "\b0" and "\b" mean different things: the
        // first passes 0, the second takes the row's default of 1.
        bool hasParameter = w.tail.digitCount != 0;
        std::int32_t parameter = hasParameter ? TakeParameter(w.tail.magnitude, w.tail.negative) : 0;
        return TranslateByKey(w.key, parameter, hasParameter);
    }
    int c = rtf::ReadByte(in);
    if (c < 0) return ConvertStatus::EndOfFile;
    char name[MaxKeywordLetters + 1];
    // A byte that is no letter is a whole control symbol, such as "\{" or "\*". It takes no
    // parameter, and a space behind it stays in the input as text.
    if (!LetterAt(c)) {
        name[0] = static_cast<char>(c);
        return TranslateKeyword(std::string_view(name, 1), 0, false);
    }
    std::size_t length = 0;
    while (LetterAt(c)) {
        // Letters beyond the limit are read but not stored, so they can't overrun name and don't
        // show up as document text either.
        if (length < MaxKeywordLetters) name[length++] = static_cast<char>(c);
        c = rtf::ReadByte(in);
    }
    std::string_view keyword(name, length);
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = rtf::ReadByte(in);
        // Input ending right after the minus is an error, while input ending after the letters or
        // digits still lets the word act.
        if (c < 0) return ConvertStatus::EndOfFile;
    }
    std::int32_t parameter = 0;
    bool hasParameter = false;
    // With no digit after the minus, the minus is dropped and the word counts as having no
    // parameter.
    if (DigitAt(c)) {
        // Every digit counts, in 32-bit arithmetic that wraps.
        std::uint32_t value = 0;
        while (DigitAt(c)) {
            // For example, 4294967297 wraps to 1.
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
            c = rtf::ReadByte(in);
        }
        parameter = TakeParameter(value, negative);
        hasParameter = true;
    }
    // One space belongs to the word as its delimiter. Another byte goes back for the byte loop: in
    // "\par\b" the second backslash has to start a word of its own. At the end of input there is
    // nothing to return.
    if (c >= 0 && c != ' ') rtf::UnreadByte(in);
    return TranslateKeyword(keyword, parameter, hasParameter);
}

// A name longer than 16 bytes gets NoKey here and so is treated as unknown.
ConvertStatus TranslateKeyword(std::string_view keyword, std::int32_t parameter, bool hasParameter) {
    return TranslateByKey(KeyOf(keyword), parameter, hasParameter);
}

// Carries out one row. Callers pass parameter 0 when hasParameter is false, and the Silent case
// below depends on that.
ConvertStatus TranslateRow(const KeywordEntry& row, std::int32_t parameter, bool hasParameter) {
    switch (row.kind) {
    case KeywordKind::Character: return RouteChar(static_cast<unsigned char>(row.index));
    case KeywordKind::Destination: return ChangeDestination(row.index);
    case KeywordKind::Property: {
        std::int32_t value = parameter;
        // In a Silent destination no markup is written and the parameter goes on as read, without
        // the default: "\b" then passes 0 instead of 1.
        if (formattingState.destination != DestinationMode::Silent) {
            // A useDefault row ignores the number in the input, so "\sbkpage7" still gives 4.
            // Other rows use the default only when no number came: "\margl" gives 1800,
            // "\margl720" gives 720.
            if (row.useDefault || !hasParameter) value = row.defaultValue;
            // Opening markup is for switching on: "\b" and "\b1" write the row's tag, while "\b0"
            // writes nothing here and only hands 0 to ApplyProperty.
            if (row.markup[0] != '\0' && value >= 1) WriteText(row.markup);
        }
        return ApplyProperty(static_cast<PropertyId>(row.index), value);
    }
    case KeywordKind::Special: return ApplySpecial(static_cast<SpecialId>(row.index));
    case KeywordKind::Markup: return WriteText(row.markup);
    }
    // Reached only if the row's kind is none of the five above.
    return ConvertStatus::BadTable;
}

} // namespace qrvl
