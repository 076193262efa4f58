#include "mail/deencapsulate.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "mail/html_tokenizer.h"
#include "rtf/codepage.h"
#include "rtf/scanner.h"

namespace qrvl::mail {

namespace {

// Repaired-fault statuses of the RTF structure (the API's numbers).
constexpr int StatusStackUnderflow = 1;
constexpr int StatusUnmatchedBrace = 3;
constexpr int StatusInvalidHex = 4;
constexpr int StatusEndOfFile = 7;
constexpr int StatusTextAfterEnd = 12;
constexpr int StatusUnknownCodePage = 17;
constexpr int StatusNestingTooDeep = 18;

constexpr std::size_t MaxDepth = 4096;

// What a group is to the de-encapsulator.
enum class Destination : unsigned char {
    Body,      // text counts unless \htmlrtf is on
    HtmlTag,   // \*\htmltag or \*\mhtmltag: HTML
    Skip,      // a destination whose text is not part of the body
    FontTable, // read for the fonts' code pages
};

// Control words that start a destination we skip (the \* ones are skipped
// anyway, except \htmltag and \mhtmltag).
constexpr std::string_view SkippedDestinations[] = {
    "author",
    "buptim",
    "colortbl",
    "comment",
    "creatim",
    "doccomm",
    "footer",
    "footerf",
    "footerl",
    "footerr",
    "footnote",
    "fldinst",
    "header",
    "headerf",
    "headerl",
    "headerr",
    "info",
    "keywords",
    "listtable",
    "listoverridetable",
    "object",
    "operator",
    "pict",
    "printim",
    "revtbl",
    "revtim",
    "rsidtbl",
    "stylesheet",
    "subject",
    "title",
    "xmlnstbl",
    "themedata",
    "colorschememapping",
    "latentstyles",
    "datastore",
    "generator",
    "nonshppict",
    "shppict",
    "bkmkstart",
    "bkmkend",
    "xe",
    "tc",
    "txe",
    "private",
};

// Control words that stand for characters.
struct CharacterWord {
    std::string_view name;
    char32_t first;
    char32_t second;
};
constexpr CharacterWord CharacterWords[] = {
    /*  0 */ {"par", U'\r', U'\n'},
    /*  1 */ {"line", U'\r', U'\n'},
    /*  2 */ {"tab", U'\t', 0},
    /*  3 */ {"lquote", 0x2018, 0},
    /*  4 */ {"rquote", 0x2019, 0},
    /*  5 */ {"ldblquote", 0x201C, 0},
    /*  6 */ {"rdblquote", 0x201D, 0},
    /*  7 */ {"bullet", 0x2022, 0},
    /*  8 */ {"endash", 0x2013, 0},
    /*  9 */ {"emdash", 0x2014, 0},
    /* 10 */ {"enspace", 0x2002, 0},
    /* 11 */ {"emspace", 0x2003, 0},
    /* 12 */ {"qmspace", 0x2005, 0},
    /* 13 */ {"zwj", 0x200D, 0},
    /* 14 */ {"zwnj", 0x200C, 0},
    /* 15 */ {"ltrmark", 0x200E, 0},
    /* 16 */ {"rtlmark", 0x200F, 0},
};

struct Font {
    int number;
    int codePage; // 0: the document's page; -1: unknown; rtf::CharsetSymbol
    rtf::SymbolFont symbol;
    std::string name;
};

struct GroupState {
    Destination destination = Destination::Body;
    bool htmlrtf = false;
    int font = -1;
    int uc = 1;
};

struct Deencapsulator {
    rtf::Scanner sc;
    BodyForm form;
    std::string& out;
    FaultLog& faults;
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
    int skipHtmlTag = -1;    // parameter of the \htmltag to skip after its \mhtmltag, or -1
    bool mhtmlJustClosed = false;
    int pendingMhtml = -1; // parameter of the \mhtmltag being read
    bool reportedPage = false;
    char32_t highSurrogate = 0;

    DrainFunction drain = nullptr;
    void* drainUser = nullptr;

    Deencapsulator(BodyForm f, std::string& o, FaultLog& l) : form(f), out(o), faults(l) {}

    void MaybeDrain() {
        if (drain != nullptr && out.size() > DrainSize) drain(out, false, drainUser);
    }

    // \htmlrtf holds back everything after it, \htmltag content too, until
    // \htmlrtf0 or the end of its group.
    bool Active() const {
        if (ended || state.htmlrtf) return false;
        return state.destination == Destination::Body || state.destination == Destination::HtmlTag;
    }

    const Font* FindFont(int number) const {
        for (const Font& f : fonts)
            if (f.number == number) return &f;
        return nullptr;
    }

    // The decoder for the current font. The content of a tag is the
    // sender's HTML, whose bytes are in the document's code page: the fonts'
    // pages are for the text of the RTF.
    void SelectPage() {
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
                reportedPage = true;
                LogFault(faults, StatusUnknownCodePage, sc.token.offset, "a font's character set is not known");
            }
        }
        if (page != decoderPage || sym != symbol) {
            Flush();
            if (!rtf::DecoderReset(decoder, page) && !reportedPage) {
                reportedPage = true;
                LogFault(faults, StatusUnknownCodePage, sc.token.offset, "a code page that cannot be decoded");
            }
            decoderPage = page;
            symbol = sym;
        }
    }

    void Emit(char32_t cp) {
        if (!Active()) return;
        if (highSurrogate != 0) {
            char32_t high = highSurrogate;
            highSurrogate = 0;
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

    void Flush() {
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

    void FontTableWord(std::string_view name, const rtf::Token& t) {
        if (name == "f" && t.hasParameter) {
            fonts.push_back(Font{t.parameter, 0, rtf::SymbolFont::None, {}});
        } else if (name == "fcharset" && !fonts.empty()) {
            fonts.back().codePage = rtf::CodePageForCharset(t.parameter);
        } else if (name == "cpg" && !fonts.empty() && t.hasParameter) {
            int page = rtf::CodePageFromParameter(t.parameter);
            if (page > 0) fonts.back().codePage = rtf::IsSupportedCodePage(page) ? page : -1;
        }
    }

    void OpenGroup() {
        if (stack.size() >= MaxDepth) {
            if (overflow++ == 0)
                LogFault(faults, StatusNestingTooDeep, sc.token.offset,
                         "groups nested too deep; the inner ones are read flat");
            return;
        }
        stack.push_back(state);
        if (state.destination == Destination::FontTable) fonts.push_back(Font{-1, 0, rtf::SymbolFont::None, {}});
        groupStart = true;
    }

    void CloseGroup() {
        if (overflow > 0) {
            --overflow;
            return;
        }
        if (stack.empty()) {
            LogFault(faults, StatusStackUnderflow, sc.token.offset, "a \"}\" with no open group");
            return;
        }
        const bool wasMhtml = pendingMhtml >= 0 && state.destination == Destination::HtmlTag;
        const GroupState closed = state;
        state = stack.back();
        stack.pop_back();
        skipFallback = 0;
        if (closed.destination == Destination::FontTable && state.destination != Destination::FontTable) {
            // Font names end with ';'.
            for (Font& f : fonts) {
                while (!f.name.empty() && (f.name.back() == ';' || f.name.back() == ' ')) f.name.pop_back();
                if (f.codePage == rtf::CharsetSymbol) f.symbol = rtf::SymbolFontForName(f.name, 2);
            }
        }
        if (wasMhtml && state.destination != Destination::HtmlTag) {
            skipHtmlTag = pendingMhtml;
            pendingMhtml = -1;
            mhtmlJustClosed = true;
        }
        if (closed.font != state.font || closed.destination != state.destination) SelectPage();
        if (stack.empty()) {
            Flush();
            ended = true;
        }
    }

    // The first control word of a group decides its destination.
    bool DestinationWord(std::string_view name, const rtf::Token& t, bool wasStarred) {
        if (name == "htmltag" || name == "mhtmltag") {
            if (form != BodyForm::Html) {
                state.destination = Destination::Skip;
                return true;
            }
            const int parameter = t.hasParameter ? t.parameter : 0;
            if (name == "htmltag" && skipHtmlTag >= 0 && skipHtmlTag == parameter && mhtmlJustClosed) {
                state.destination = Destination::Skip;
                skipHtmlTag = -1;
                return true;
            }
            state.destination = Destination::HtmlTag;
            pendingMhtml = name == "mhtmltag" ? parameter : -1;
            Flush();
            SelectPage();
            return true;
        }
        mhtmlJustClosed = false;
        if (name == "fonttbl") {
            state.destination = Destination::FontTable;
            return true;
        }
        for (std::string_view skipped : SkippedDestinations) {
            if (name == skipped) {
                state.destination = Destination::Skip;
                return true;
            }
        }
        if (wasStarred) {
            state.destination = Destination::Skip;
            return true;
        }
        return false;
    }

    void ControlWord() {
        const rtf::Token& t = sc.token;
        const std::string_view name = rtf::TokenName(sc);
        const bool first = groupStart;
        groupStart = false;
        if (first || starred) {
            const bool wasStarred = starred;
            starred = false;
            if (DestinationWord(name, t, wasStarred)) return;
        }
        if (name == "bin") {
            sc.mode = rtf::ScanMode::Payload;
            sc.payloadLeft = t.hasParameter && !t.negative ? t.magnitude : 0;
            return;
        }
        if (state.destination == Destination::FontTable) {
            FontTableWord(name, t);
            return;
        }
        if (name == "htmlrtf") {
            state.htmlrtf = !t.hasParameter || t.parameter != 0;
            return;
        }
        if (skipFallback > 0) {
            // A control word in a \u's fallback counts as one character.
            --skipFallback;
            return;
        }
        if (name == "u" && t.hasParameter) {
            Flush();
            std::int32_t value = t.parameter;
            if (value < 0) value += 65536;
            Emit(static_cast<char32_t>(value));
            skipFallback = state.uc;
            return;
        }
        if (name == "uc") {
            state.uc = t.hasParameter && t.parameter >= 0 ? t.parameter : 1;
            return;
        }
        if (name == "f" && t.hasParameter) {
            state.font = t.parameter;
            SelectPage();
            return;
        }
        if (name == "plain") {
            state.font = defaultFont;
            SelectPage();
            return;
        }
        if (name == "ansicpg" && t.hasParameter) {
            int page = rtf::CodePageFromParameter(t.parameter);
            if (page > 0) documentPage = page;
            SelectPage();
            return;
        }
        if (name == "deff" && t.hasParameter) {
            defaultFont = t.parameter;
            return;
        }
        for (const CharacterWord& c : CharacterWords) {
            if (name == c.name) {
                Flush();
                Emit(c.first);
                if (c.second != 0) Emit(c.second);
                return;
            }
        }
    }

    void ControlSymbol() {
        const unsigned char s = sc.token.symbol;
        if (s == '*') {
            starred = groupStart;
            return;
        }
        groupStart = false;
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
        if (ended) {
            for (std::size_t i = 0; i < n; ++i) {
                if (p[i] != ' ' && p[i] != '\t' && p[i] != 0) {
                    LogFault(faults, StatusTextAfterEnd, sc.token.offset, "text after the end of the document");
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
            std::size_t j = i;
            while (j < n && p[j] < 0x80) ++j;
            out.append(reinterpret_cast<const char*>(p + i), j - i);
            i = j;
        }
        for (; i < n; ++i) Byte(p[i]);
    }

    int Run() {
        stack.reserve(64);
        rtf::DecoderReset(decoder, documentPage);
        decoderPage = documentPage;
        for (;;) {
            MaybeDrain();
            switch (rtf::NextToken(sc)) {
            case rtf::TokenKind::End:
                Flush();
                if (!stack.empty() && !ended)
                    LogFault(faults, StatusUnmatchedBrace, sc.token.offset, "the input ended with groups still open");
                if (highSurrogate != 0) highSurrogate = 0, AppendUtf8(out, rtf::ReplacementChar);
                return sc.in.failed ? StatusReadFailed : StatusOk;
            case rtf::TokenKind::GroupOpen:
                if (ended) {
                    LogFault(faults, StatusTextAfterEnd, sc.token.offset, "text after the end of the document");
                    return StatusOk;
                }
                Flush();
                OpenGroup();
                starred = false;
                break;
            case rtf::TokenKind::GroupClose:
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
                LogFault(faults, StatusInvalidHex, sc.token.offset, "a \\' not followed by two hex digits");
                break;
            case rtf::TokenKind::Payload: break;
            case rtf::TokenKind::CutWord:
                LogFault(faults, StatusEndOfFile, sc.token.offset, "the input ended inside a control word");
                break;
            }
        }
    }
};

} // namespace

BodyForm DetectBodyForm(const unsigned char* data, std::size_t size) {
    if (data == nullptr) return BodyForm::Rtf;
    rtf::Scanner sc;
    rtf::ReaderOpenMemory(sc.in, data, size < 4096 ? size : 4096, rtf::InputMode::Raw, nullptr, 0);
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

int Deencapsulate(rtf::Reader& in, BodyForm form, std::string& out, FaultLog& faults) {
    return Deencapsulate(in, form, out, faults, nullptr, nullptr);
}

int Deencapsulate(rtf::Reader& in, BodyForm form, std::string& out, FaultLog& faults, DrainFunction drain, void* user) {
    auto d = std::make_unique<Deencapsulator>(form, out, faults);
    d->drain = drain;
    d->drainUser = user;
    d->sc.in = in;
    rtf::ScannerStart(d->sc);
    int status = d->Run();
    in = d->sc.in;
    if (drain != nullptr) drain(out, true, user);
    return status;
}

} // namespace qrvl::mail
