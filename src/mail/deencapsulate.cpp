/*
 * Turns an RTF mail body back into the HTML or plain text it wraps, written to out as UTF-8.
 * DetectBodyForm reads the start of the data to tell which of the two it holds; Deencapsulate then
 * has Run take tokens from the scanner one by one. Groups save and restore a GroupState, which
 * decides through Active whether text counts, and SelectPage picks the decoder that turns bytes
 * into code points for Emit. The decoder may hold half a character between tokens, so whatever
 * changes the page or emits a code point of its own calls Flush first. With a drain function, out
 * is handed over in portions as it grows.
 */
#include "mail/deencapsulate.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "codepage/codepage.h"
#include "html5/word_index.h"
#include "mail/html_tokenizer.h"
#include "rtf/scanner.h"

namespace qrvl::mail {

namespace {

// Limits the saved states, not the input: OpenGroup counts deeper groups in overflow and
// CloseGroup takes them off again, so the braces still pair up.
constexpr std::size_t MaxDepth = 4096;

// What a group is to the de-encapsulator.
enum class Destination : unsigned char {
    Body,      // text counts unless \htmlrtf is on
    HtmlTag,   // \*\htmltag or \*\mhtmltag: HTML
    Skip,      // a destination whose text is not part of the body
    FontTable, // read for the fonts' code pages
};

// What a control word is to the de-encapsulator.
enum class WordKind : unsigned char {
    Other,       // not in the table: no text, and nothing tracked here changes
    Skip,        // starts a destination whose text is not part of the body (the \* ones are skipped anyway)
    FontTable,   // \fonttbl: read for the fonts' code pages
    HtmlTag,     // \htmltag: HTML
    MhtmlTag,    // \mhtmltag: HTML preferred to the \htmltag twin after it
    Bin,         // \binN: N bytes of data
    HtmlRtf,     // \htmlrtf, \htmlrtf0
    Unicode,     // \uN
    UnicodeSkip, // \ucN
    Font,        // \fN
    Plain,       // \plain: back to the default font
    AnsiCpg,     // \ansicpgN: the document's code page
    DefaultFont, // \deffN
    Charset,     // \fcharsetN in the font table
    CodePage,    // \cpgN in the font table
    Character,   // stands for one or two characters
};

// A control word and its meaning here; first and second are read for WordKind::Character, where a
// second of 0 means one character.
struct MailWord {
    std::string_view name;
    WordKind kind;
    char32_t first; // Character: what it stands for
    char32_t second;
};

constexpr MailWord MailWords[] = {
    /*  0 */ {"author", WordKind::Skip, 0, 0},
    /*  1 */ {"buptim", WordKind::Skip, 0, 0},
    /*  2 */ {"colortbl", WordKind::Skip, 0, 0},
    /*  3 */ {"comment", WordKind::Skip, 0, 0},
    /*  4 */ {"creatim", WordKind::Skip, 0, 0},
    /*  5 */ {"doccomm", WordKind::Skip, 0, 0},
    /*  6 */ {"footer", WordKind::Skip, 0, 0},
    /*  7 */ {"footerf", WordKind::Skip, 0, 0},
    /*  8 */ {"footerl", WordKind::Skip, 0, 0},
    /*  9 */ {"footerr", WordKind::Skip, 0, 0},
    /* 10 */ {"footnote", WordKind::Skip, 0, 0},
    /* 11 */ {"fldinst", WordKind::Skip, 0, 0},
    /* 12 */ {"header", WordKind::Skip, 0, 0},
    /* 13 */ {"headerf", WordKind::Skip, 0, 0},
    /* 14 */ {"headerl", WordKind::Skip, 0, 0},
    /* 15 */ {"headerr", WordKind::Skip, 0, 0},
    /* 16 */ {"info", WordKind::Skip, 0, 0},
    /* 17 */ {"keywords", WordKind::Skip, 0, 0},
    /* 18 */ {"listtable", WordKind::Skip, 0, 0},
    /* 19 */ {"listoverridetable", WordKind::Skip, 0, 0},
    /* 20 */ {"object", WordKind::Skip, 0, 0},
    /* 21 */ {"operator", WordKind::Skip, 0, 0},
    /* 22 */ {"pict", WordKind::Skip, 0, 0},
    /* 23 */ {"printim", WordKind::Skip, 0, 0},
    /* 24 */ {"revtbl", WordKind::Skip, 0, 0},
    /* 25 */ {"revtim", WordKind::Skip, 0, 0},
    /* 26 */ {"rsidtbl", WordKind::Skip, 0, 0},
    /* 27 */ {"stylesheet", WordKind::Skip, 0, 0},
    /* 28 */ {"subject", WordKind::Skip, 0, 0},
    /* 29 */ {"title", WordKind::Skip, 0, 0},
    /* 30 */ {"xmlnstbl", WordKind::Skip, 0, 0},
    /* 31 */ {"themedata", WordKind::Skip, 0, 0},
    /* 32 */ {"colorschememapping", WordKind::Skip, 0, 0},
    /* 33 */ {"latentstyles", WordKind::Skip, 0, 0},
    /* 34 */ {"datastore", WordKind::Skip, 0, 0},
    /* 35 */ {"generator", WordKind::Skip, 0, 0},
    /* 36 */ {"nonshppict", WordKind::Skip, 0, 0},
    /* 37 */ {"shppict", WordKind::Skip, 0, 0},
    /* 38 */ {"bkmkstart", WordKind::Skip, 0, 0},
    /* 39 */ {"bkmkend", WordKind::Skip, 0, 0},
    /* 40 */ {"xe", WordKind::Skip, 0, 0},
    /* 41 */ {"tc", WordKind::Skip, 0, 0},
    /* 42 */ {"txe", WordKind::Skip, 0, 0},
    /* 43 */ {"private", WordKind::Skip, 0, 0},
    /* 44 */ {"fonttbl", WordKind::FontTable, 0, 0},
    /* 45 */ {"htmltag", WordKind::HtmlTag, 0, 0},
    /* 46 */ {"mhtmltag", WordKind::MhtmlTag, 0, 0},
    /* 47 */ {"bin", WordKind::Bin, 0, 0},
    /* 48 */ {"htmlrtf", WordKind::HtmlRtf, 0, 0},
    /* 49 */ {"u", WordKind::Unicode, 0, 0},
    /* 50 */ {"uc", WordKind::UnicodeSkip, 0, 0},
    /* 51 */ {"f", WordKind::Font, 0, 0},
    /* 52 */ {"plain", WordKind::Plain, 0, 0},
    /* 53 */ {"ansicpg", WordKind::AnsiCpg, 0, 0},
    /* 54 */ {"deff", WordKind::DefaultFont, 0, 0},
    /* 55 */ {"fcharset", WordKind::Charset, 0, 0},
    /* 56 */ {"cpg", WordKind::CodePage, 0, 0},
    /* 57 */ {"par", WordKind::Character, U'\r', U'\n'},
    /* 58 */ {"line", WordKind::Character, U'\r', U'\n'},
    /* 59 */ {"tab", WordKind::Character, U'\t', 0},
    /* 60 */ {"lquote", WordKind::Character, 0x2018, 0},
    /* 61 */ {"rquote", WordKind::Character, 0x2019, 0},
    /* 62 */ {"ldblquote", WordKind::Character, 0x201C, 0},
    /* 63 */ {"rdblquote", WordKind::Character, 0x201D, 0},
    /* 64 */ {"bullet", WordKind::Character, 0x2022, 0},
    /* 65 */ {"endash", WordKind::Character, 0x2013, 0},
    /* 66 */ {"emdash", WordKind::Character, 0x2014, 0},
    /* 67 */ {"enspace", WordKind::Character, 0x2002, 0},
    /* 68 */ {"emspace", WordKind::Character, 0x2003, 0},
    /* 69 */ {"qmspace", WordKind::Character, 0x2005, 0},
    /* 70 */ {"zwj", WordKind::Character, 0x200D, 0},
    /* 71 */ {"zwnj", WordKind::Character, 0x200C, 0},
    /* 72 */ {"ltrmark", WordKind::Character, 0x200E, 0},
    /* 73 */ {"rtlmark", WordKind::Character, 0x200F, 0},
};

// Found by hash: every control word of a body is looked up.
constexpr auto MailWordIndex = html5::BuildWordIndex<9>(MailWords);
constexpr auto MailWordKeys = html5::BuildWordKeys(MailWordIndex, MailWords);
// A new word in the table that makes a lookup probe more than four slots stops the build here.
static_assert(html5::LongestProbe(MailWordIndex, MailWords) <= 4);

// The end of the ASCII bytes from p[i] on, p[n] the limit: eight bytes at a
// time, the last eight of the run read where they overlap bytes already seen.
std::size_t AsciiEnd(const unsigned char* p, std::size_t i, std::size_t n) {
    // The byte order matters because the lowest set bit has to belong to the earliest byte; other
    // machines and runs under 8 bytes take the plain loop below.
    if (std::endian::native == std::endian::little && n - i >= 8) {
        for (std::size_t j = i;; j += 8) {
            // With i = 0 and n = 11 the first read covers bytes 0 to 7 and the second is moved
            // back from 8 to 3, covering 3 to 10. Bytes 3 to 7 are already known to be ASCII, so
            // the first high bit found is still the right one.
            if (j + 8 > n) j = n - 8;
            std::uint64_t word = 0;
            std::memcpy(&word, p + j, 8);
            // A byte of 0x80 or more keeps its top bit in the mask. If byte 2 is the first such
            // byte, the lowest set bit is 23, and 23 / 8 gives 2.
            if (const std::uint64_t high = word & 0x8080808080808080u; high != 0)
                return j + static_cast<std::size_t>(std::countr_zero(high)) / 8;
            if (j + 8 == n) return n;
        }
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// One entry of the font table. The name is gathered from text and hex bytes, and symbol stays None
// until the table closes and the name is complete.
struct Font {
    int number;
    int codePage; // 0: the document's page; -1: unknown; rtf::CharsetSymbol
    rtf::SymbolFont symbol;
    std::string name;
};

// What a group inherits from the one around it and gives back when it closes. Because destination
// is inherited too, groups nested in a skipped one are skipped unless they name a destination of
// their own.
struct GroupState {
    Destination destination = Destination::Body;
    bool htmlrtf = false;
    int font = -1;
    int uc = 1;
};

// The state of one run over one body. The current group's state is in state, and stack holds those
// of the groups around it, so stack is empty both before the first group and after the last.
struct Deencapsulator {
    rtf::Scanner sc;
    BodyForm form;
    std::string& out;
    Faults& faults;
    std::vector<GroupState> stack;
    GroupState state;
    std::size_t overflow = 0; // groups past MaxDepth, not kept
    std::vector<Font> fonts;
    int documentPage = 1252;
    int defaultFont = -1;
    rtf::ByteDecoder decoder;
    int decoderPage = 0;
    rtf::SymbolFont symbol = rtf::SymbolFont::None;
    bool groupStart = false; // the last token opened a group
    bool starred = false;    // \* came right after the group opened
    int skipFallback = 0;    // bytes of a \u's fallback still to skip
    bool ended = false;      // the top group closed
    // An \mhtmltag and the \htmltag after it with the same parameter are two forms of one tag.
    // CloseGroup stores the parameter here and DestinationWord uses it up, so one twin is skipped
    // for it.
    int skipHtmlTag = -1;    // parameter of the \htmltag to skip after its \mhtmltag, or -1
    bool mhtmlJustClosed = false;
    int pendingMhtml = -1; // parameter of the \mhtmltag being read
    bool reportedPage = false;
    char32_t highSurrogate = 0;

    DrainFunction drain = nullptr;
    void* drainUser = nullptr;
    std::size_t drainAt = SIZE_MAX; // out's size past which drain runs (DrainSize with a drain)

    Deencapsulator(BodyForm f, std::string& o, Faults& l) : form(f), out(o), faults(l) {}

    // Without a drain drainAt is SIZE_MAX, so the first test returns and the null pointer is never
    // called. If drain leaves nothing, the next call comes past DrainSize; if it leaves three
    // times DrainSize, past six times, which keeps a drain that cannot let go of its text from
    // scanning it again at each append.
    void MaybeDrain() {
        if (out.size() <= drainAt) return;
        drain(out, false, sc.token.offset, drainUser);
        // What drain left waits for a good deal more before it is looked at again.
        drainAt = out.size() + (out.size() > DrainSize ? out.size() : DrainSize);
    }

    // \htmlrtf holds back everything after it, \htmltag content too, until
    // \htmlrtf0 or the end of its group.
    bool Active() const {
        if (ended || state.htmlrtf) return false;
        return state.destination == Destination::Body || state.destination == Destination::HtmlTag;
    }

    // The first entry wins if a number is defined twice. Null makes SelectPage use the document's
    // page.
    const Font* FindFont(int number) const {
        for (const Font& f : fonts)
            if (f.number == number) return &f;
        return nullptr;
    }

    // The decoder for the current font. The content of a tag is the
    // sender's HTML, whose bytes are in the document's code page: the fonts'
    // pages are for the text of the RTF.
    void SelectPage() {
        // With a document page of 1252 and a font of page 1251, byte 0xC0 is U+0410 in the RTF's
        // text but U+00C0 inside a tag.
        const Font* f =
            state.destination == Destination::HtmlTag ? nullptr : FindFont(state.font >= 0 ? state.font : defaultFont);
        int page = documentPage;
        rtf::SymbolFont sym = rtf::SymbolFont::None;
        if (f != nullptr) {
            if (f->codePage == rtf::CharsetSymbol)
                sym = f->symbol == rtf::SymbolFont::None ? rtf::SymbolFont::Symbol : f->symbol;
            else if (f->codePage > 0)
                page = f->codePage;
            else if (f->codePage == -1 && !reportedPage) {
                // One flag covers both kinds of page fault, so a body that switches fonts often
                // reports just the first.
                reportedPage = true;
                ReportFault(faults, QRVL_UNKNOWN_CODE_PAGE, sc.token.offset, "a font's character set is not known");
            }
        }
        if (page != decoderPage || sym != symbol) {
            // Bytes still waiting belong to the old page and have to be decoded before the decoder
            // is reset.
            Flush();
            if (!rtf::DecoderReset(decoder, page) && !reportedPage) {
                reportedPage = true;
                ReportFault(faults, QRVL_UNKNOWN_CODE_PAGE, sc.token.offset, "a code page that cannot be decoded");
            }
            // Kept even when the reset failed, so the same page is not tried again until another
            // one has been selected.
            decoderPage = page;
            symbol = sym;
        }
    }

    // Every append is followed by a check for a drain, so the text held
    // stays under DrainSize and one append.
    void Emit(char32_t cp) {
        AppendCodePoint(cp);
        MaybeDrain();
    }

    void AppendCodePoint(char32_t cp) {
        // Comes before the surrogate test, so a first half that waits survives held-back text: its
        // second half may follow after \htmlrtf0.
        if (!Active()) return;
        if (highSurrogate != 0) {
            char32_t high = highSurrogate;
            highSurrogate = 0;
            // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If
            // something else follows, the lone half becomes the replacement character and cp is
            // then handled on its own.
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
                return;
            }
            AppendUtf8(out, rtf::ReplacementChar);
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            highSurrogate = cp;
            return;
        }
        AppendUtf8(out, cp);
    }

    // Ends an unfinished multi-byte sequence. It has to run while the state the bytes came in is
    // still current, because Emit drops them if Active is false by then.
    void Flush() {
        if (!rtf::DecoderPending(decoder)) return;
        char32_t cps[2];
        int n = rtf::DecoderFlush(decoder, cps);
        for (int i = 0; i < n; ++i) Emit(cps[i]);
    }

    void Byte(unsigned char b) {
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        if (!Active()) return;
        if (symbol != rtf::SymbolFont::None) {
            Emit(rtf::DecodeSymbol(symbol, b));
            return;
        }
        char32_t cps[2];
        int n = rtf::DecodeByte(decoder, b, cps);
        for (int i = 0; i < n; ++i) Emit(cps[i]);
    }

    // \fN starts an entry, and the words after it fill in the last one. A \cpgN after \fcharsetN
    // overrides it, with -1 for a page that is not supported; a parameter that gives no page
    // changes nothing.
    void FontTableWord(WordKind kind, const rtf::Token& t) {
        if (kind == WordKind::Font && t.hasParameter) {
            fonts.push_back(Font{t.parameter, 0, rtf::SymbolFont::None, {}});
        } else if (kind == WordKind::Charset && !fonts.empty()) {
            fonts.back().codePage = rtf::CodePageForCharset(t.parameter);
        } else if (kind == WordKind::CodePage && !fonts.empty() && t.hasParameter) {
            int page = rtf::CodePageFromParameter(t.parameter);
            if (page > 0) fonts.back().codePage = rtf::IsSupportedCodePage(page) ? page : -1;
        }
    }

    void OpenGroup() {
        if (stack.size() >= MaxDepth) {
            // No state is saved, so what an inner group sets stays in force after it closes. The
            // fault is reported when the count leaves 0, not for each group.
            if (overflow++ == 0)
                ReportFault(faults, QRVL_NESTING_TOO_DEEP, sc.token.offset,
                            "groups nested too deep; the inner ones are read flat");
            return;
        }
        stack.push_back(state);
        // A group in the font table gets an entry without a number, so that a name or character
        // set ahead of its \fN does not land on the font before it.
        if (state.destination == Destination::FontTable) fonts.push_back(Font{-1, 0, rtf::SymbolFont::None, {}});
        groupStart = true;
    }

    void CloseGroup() {
        if (overflow > 0) {
            --overflow;
            return;
        }
        if (stack.empty()) {
            ReportFault(faults, QRVL_STACK_UNDERFLOW, sc.token.offset, "a \"}\" with no open group");
            return;
        }
        const bool wasMhtml = pendingMhtml >= 0 && state.destination == Destination::HtmlTag;
        const GroupState closed = state;
        state = stack.back();
        stack.pop_back();
        skipFallback = 0;
        // The outermost group of the table has closed. Only now are the names whole, as they
        // follow \fcharset: "Symbol;" is trimmed to "Symbol" before the symbol font is looked up
        // by name.
        if (closed.destination == Destination::FontTable && state.destination != Destination::FontTable) {
            // Font names end with ';'.
            for (Font& f : fonts) {
                while (!f.name.empty() && (f.name.back() == ';' || f.name.back() == ' ')) f.name.pop_back();
                if (f.codePage == rtf::CharsetSymbol) f.symbol = rtf::SymbolFontForName(f.name, 2);
            }
        }
        // A group nested in the tag closes back into HtmlTag and does not count; the pairing waits
        // for the tag's own group.
        if (wasMhtml && state.destination != Destination::HtmlTag) {
            skipHtmlTag = pendingMhtml;
            pendingMhtml = -1;
            mhtmlJustClosed = true;
        }
        // The decoder is not part of GroupState, so it has to be chosen again for the restored
        // font. The end of the font table passes here too, as its destination differs, and that
        // puts the default font's page to use.
        if (closed.font != state.font || closed.destination != state.destination) SelectPage();
        if (stack.empty()) {
            Flush();
            ended = true;
        }
    }

    // The first control word of a group decides its destination.
    bool DestinationWord(WordKind kind, const rtf::Token& t, bool wasStarred) {
        if (kind == WordKind::HtmlTag || kind == WordKind::MhtmlTag) {
            // A body that wraps plain text has no use for tags, so they are skipped whole.
            if (form != BodyForm::Html) {
                state.destination = Destination::Skip;
                return true;
            }
            const int parameter = t.hasParameter ? t.parameter : 0;
            // In "{\*\mhtmltag84 A}{\*\htmltag84 B}" A is kept and the second group is skipped. A
            // missing parameter counts as 0 on both sides.
            if (kind == WordKind::HtmlTag && skipHtmlTag >= 0 && skipHtmlTag == parameter && mhtmlJustClosed) {
                state.destination = Destination::Skip;
                skipHtmlTag = -1;
                return true;
            }
            // Set before SelectPage runs, which looks at the destination to leave the fonts aside.
            state.destination = Destination::HtmlTag;
            pendingMhtml = kind == WordKind::MhtmlTag ? parameter : -1;
            Flush();
            if (decoderPage != documentPage || symbol != rtf::SymbolFont::None) SelectPage();
            return true;
        }
        // A group that starts with something other than a tag ends the wait for the twin.
        mhtmlJustClosed = false;
        if (kind == WordKind::FontTable) {
            state.destination = Destination::FontTable;
            return true;
        }
        // \* marks a destination that a reader may ignore if it does not know it, so a starred
        // word not handled above hides its group.
        if (kind == WordKind::Skip || wasStarred) {
            state.destination = Destination::Skip;
            return true;
        }
        return false;
    }

    QRVL_ALWAYS_INLINE void ControlWord() {
        const rtf::Token& t = sc.token;
        const MailWord* word = html5::FindPaddedWord(MailWordIndex, MailWordKeys, MailWords, sc.name, t.nameLength);
        const WordKind kind = word != nullptr ? word->kind : WordKind::Other;
        const bool first = groupStart;
        groupStart = false;
        if (first || starred) {
            const bool wasStarred = starred;
            starred = false;
            if (DestinationWord(kind, t, wasStarred)) return;
        }
        // The N bytes are raw data and may hold braces or backslashes, so the scanner is told to
        // pass over them even in the font table or a fallback. A missing or negative length counts
        // as 0.
        if (kind == WordKind::Bin) {
            sc.mode = rtf::ScanMode::Payload;
            sc.payloadLeft = t.hasParameter && !t.negative ? t.magnitude : 0;
            return;
        }
        if (state.destination == Destination::FontTable) {
            FontTableWord(kind, t);
            return;
        }
        if (kind == WordKind::HtmlRtf) {
            // \htmlrtf and \htmlrtf1 turn it on, \htmlrtf0 turns it off.
            state.htmlrtf = !t.hasParameter || t.parameter != 0;
            return;
        }
        if (skipFallback > 0) {
            // A control word in a \u's fallback counts as one character.
            --skipFallback;
            return;
        }
        switch (kind) {
        case WordKind::Unicode:
            if (t.hasParameter) {
                Flush();
                std::int32_t value = t.parameter;
                if (value < 0) value += 65536;
                Emit(static_cast<char32_t>(value));
                skipFallback = state.uc;
            }
            break;
        case WordKind::UnicodeSkip: state.uc = t.hasParameter && t.parameter >= 0 ? t.parameter : 1; break;
        case WordKind::Font:
            if (t.hasParameter) {
                state.font = t.parameter;
                SelectPage();
            }
            break;
        case WordKind::Plain:
            state.font = defaultFont;
            SelectPage();
            break;
        case WordKind::AnsiCpg:
            if (t.hasParameter) {
                int page = rtf::CodePageFromParameter(t.parameter);
                if (page > 0) documentPage = page;
                SelectPage();
            }
            break;
        case WordKind::DefaultFont:
            // The decoder is left alone, as \deff usually comes ahead of the font table; the next
            // SelectPage picks the font up.
            if (t.hasParameter) defaultFont = t.parameter;
            break;
        case WordKind::Character:
            Flush();
            Emit(word->first);
            if (word->second != 0) Emit(word->second);
            break;
        case WordKind::Other:
        case WordKind::Skip:
        case WordKind::FontTable:
        case WordKind::HtmlTag:
        case WordKind::MhtmlTag:
        case WordKind::Bin:
        case WordKind::HtmlRtf:
        case WordKind::Charset:
        case WordKind::CodePage: break;
        }
    }

    void ControlSymbol() {
        const unsigned char s = sc.token.symbol;
        if (s == '*') {
            // groupStart is left set, so the word after \* still counts as the first of its group.
            // A \* elsewhere has no effect.
            starred = groupStart;
            return;
        }
        groupStart = false;
        // Returns ahead of the fallback count because the byte that follows is counted in Byte;
        // counting here too would skip two characters for one.
        if (s == '\'') {
            sc.mode = rtf::ScanMode::Hex;
            return;
        }
        if (state.destination == Destination::FontTable) return;
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        switch (s) {
        // Goes through Byte without a Flush, since the character may be the second byte of a
        // double-byte sequence or a glyph of a symbol font.
        case '\\':
        case '{':
        case '}': Byte(s); break;
        case '~': Flush(), Emit(0xA0); break;
        case '_': // in a tag it stands for the HTML's soft hyphen (&shy;)
            Flush(), Emit(state.destination == Destination::HtmlTag ? 0xAD : 0x2011);
            break;
        case '\n':
        case '\r': Flush(), Emit(U'\r'), Emit(U'\n'); break;
        case '\t': Flush(), Emit(U'\t'); break;
        default: break; // \- and the others have no text
        }
    }

    void TextRun() {
        groupStart = false;
        starred = false;
        const unsigned char* p = sc.token.data;
        const std::size_t n = sc.token.size;
        if (state.destination == Destination::FontTable) {
            if (!fonts.empty()) fonts.back().name.append(reinterpret_cast<const char*>(p), n);
            return;
        }
        // Padding after the last brace is common, so spaces, tabs and NUL bytes pass without a
        // fault.
        if (ended) {
            for (std::size_t i = 0; i < n; ++i) {
                if (p[i] != ' ' && p[i] != '\t' && p[i] != 0) {
                    ReportFault(faults, QRVL_TEXT_AFTER_END, sc.token.offset, "text after the end of the document");
                    break;
                }
            }
            return;
        }
        std::size_t i = 0;
        while (skipFallback > 0 && i < n) --skipFallback, ++i;
        if (!Active()) return;
        // ASCII runs go straight out while no multi-byte sequence waits.
        if (symbol == rtf::SymbolFont::None && !rtf::DecoderPending(decoder) && highSurrogate == 0) {
            // The second byte of a double-byte character can lie in the ASCII range, so from the
            // first non-ASCII byte on, the rest of the run goes through Byte one at a time.
            const std::size_t j = AsciiEnd(p, i, n);
            out.append(reinterpret_cast<const char*>(p + i), j - i);
            MaybeDrain();
            i = j;
        }
        for (; i < n; ++i) Byte(p[i]);
    }

    // Reads to the end of the input, or to a group that opens after the document has ended. Faults
    // in the RTF are reported and reading goes on; only a failed read changes the status.
    int Run() {
        stack.reserve(64);
        rtf::DecoderReset(decoder, documentPage);
        decoderPage = documentPage;
        for (;;) {
            switch (rtf::NextToken(sc)) {
            case rtf::TokenKind::End:
                Flush();
                if (!stack.empty() && !ended)
                    ReportFault(faults, QRVL_UNMATCHED_BRACE, sc.token.offset,
                                "the input ended with groups still open");
                // Written directly because Emit would drop it: Active is false once the top group
                // has closed.
                if (highSurrogate != 0) highSurrogate = 0, AppendUtf8(out, rtf::ReplacementChar);
                return sc.in.failed ? QRVL_READ_FAILED : QRVL_OK;
            case rtf::TokenKind::GroupOpen:
                if (ended) {
                    ReportFault(faults, QRVL_TEXT_AFTER_END, sc.token.offset, "text after the end of the document");
                    return QRVL_OK;
                }
                Flush();
                OpenGroup();
                starred = false;
                break;
            case rtf::TokenKind::GroupClose:
                // Before CloseGroup, so that waiting bytes are judged by the state of the group
                // they stand in.
                Flush();
                CloseGroup();
                starred = false;
                groupStart = false;
                break;
            case rtf::TokenKind::ControlWord: ControlWord(); break;
            case rtf::TokenKind::ControlSymbol: ControlSymbol(); break;
            case rtf::TokenKind::Text: TextRun(); break;
            case rtf::TokenKind::HexByte:
                groupStart = false;
                if (state.destination == Destination::FontTable) {
                    if (!fonts.empty()) fonts.back().name += static_cast<char>(sc.token.symbol);
                    break;
                }
                Byte(sc.token.symbol);
                break;
            case rtf::TokenKind::BadHexDigit:
                ReportFault(faults, QRVL_INVALID_HEX, sc.token.offset, "a \\' not followed by two hex digits");
                break;
            case rtf::TokenKind::Payload: break;
            case rtf::TokenKind::CutWord:
                ReportFault(faults, QRVL_END_OF_FILE, sc.token.offset, "the input ended inside a control word");
                break;
            }
        }
    }
};

} // namespace

// \fromhtml1 or \fromtext has to stand in the top group ahead of any text there, as in
// "{\rtf1\ansi\fromhtml1 ...". Nested groups such as the font table are passed over. Null data, or
// a mark not found in the first 4096 bytes, gives Rtf.
BodyForm DetectBodyForm(const unsigned char* data, std::size_t size) {
    if (data == nullptr) return BodyForm::Rtf;
    rtf::Scanner sc;
    rtf::SourceOpenMemory(sc.in, data, size < 4096 ? size : 4096, rtf::InputMode::Raw, nullptr, 0);
    rtf::ScannerStart(sc);
    int depth = 0;
    bool started = false;
    for (;;) {
        switch (rtf::NextToken(sc)) {
        case rtf::TokenKind::End:
        case rtf::TokenKind::CutWord: return BodyForm::Rtf;
        case rtf::TokenKind::GroupOpen:
            ++depth;
            started = true;
            break;
        case rtf::TokenKind::GroupClose:
            // The top group closed without a mark, or a brace closed that was never opened.
            if (--depth <= 0) return BodyForm::Rtf;
            break;
        case rtf::TokenKind::ControlWord:
            if (depth == 1) {
                std::string_view name = rtf::TokenName(sc);
                if (name == "fromhtml" && sc.token.hasParameter && sc.token.parameter == 1) return BodyForm::Html;
                if (name == "fromtext") return BodyForm::Text;
                if (name == "bin") {
                    sc.mode = rtf::ScanMode::Payload;
                    sc.payloadLeft = sc.token.magnitude;
                }
            }
            break;
        case rtf::TokenKind::Text:
            // Text in the top group, or ahead of the first brace, means the header is over or
            // there was none.
            if (depth == 1 || !started) return BodyForm::Rtf;
            break;
        case rtf::TokenKind::ControlSymbol:
            if (sc.token.symbol == '\'') sc.mode = rtf::ScanMode::Hex;
            if (depth == 1 && sc.token.symbol != '*' && sc.token.symbol != '\'') return BodyForm::Rtf;
            break;
        case rtf::TokenKind::HexByte:
            if (depth == 1) return BodyForm::Rtf;
            break;
        case rtf::TokenKind::BadHexDigit:
        case rtf::TokenKind::Payload: break;
        }
    }
}

// Without a drain the whole body gathers in out.
int Deencapsulate(rtf::ByteSource& in, BodyForm form, std::string& out, Faults& faults) {
    return Deencapsulate(in, form, out, faults, nullptr, nullptr);
}

int Deencapsulate(rtf::ByteSource& in, BodyForm form, std::string& out, Faults& faults, DrainFunction drain,
                  void* user) {
    auto d = std::make_unique<Deencapsulator>(form, out, faults);
    d->drain = drain;
    d->drainUser = user;
    if (drain != nullptr) d->drainAt = DrainSize;
    // The scanner works on its own copy of the source, which is copied back after the run so that
    // the caller sees how far it was read and whether it failed.
    d->sc.in = in;
    rtf::ScannerStart(d->sc);
    int status = d->Run();
    in = d->sc.in;
    // The last call, with true for the end, is made even if the read failed or out is empty, so
    // the drain can finish what it held back.
    if (drain != nullptr) drain(out, true, d->sc.token.offset, user);
    return status;
}

} // namespace qrvl::mail
