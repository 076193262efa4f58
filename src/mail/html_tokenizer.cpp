#include "mail/html_tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "codepage/codepage.h"

namespace qrvl::mail {

namespace {

struct NamedReference {
    std::string_view name;
    char32_t first;
    char32_t second;
};

constexpr NamedReference NamedReferences[] = {
#include "mail/html_entities_table.inc"
};
static_assert(std::size(NamedReferences) == 2231);

// Numeric references to 0x80-0x9F mean the windows-1252 characters there.
constexpr char16_t C1Replacements[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != prefix[i]) return false;
    return true;
}

// The longest named reference at the start of s, or nullptr.
const NamedReference* MatchNamed(std::string_view s) {
    std::size_t length = 0;
    while (length < s.size() && length < 40 && IsAsciiAlnum(s[length])) ++length;
    if (length < s.size() && s[length] == ';') ++length;
    for (; length > 0; --length) {
        std::string_view candidate = s.substr(0, length);
        auto it = std::lower_bound(std::begin(NamedReferences), std::end(NamedReferences), candidate,
                                   [](const NamedReference& r, std::string_view n) { return r.name < n; });
        if (it != std::end(NamedReferences) && it->name == candidate) return &*it;
    }
    return nullptr;
}

// Decodes the reference after the '&' at s[0]; returns the bytes it used
// (0 when it is no reference: the '&' is then text).
std::size_t DecodeReference(std::string_view s, std::string& out, bool inAttribute) {
    if (s.size() < 2) return 0;
    if (s[1] == '#') {
        std::size_t i = 2;
        bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        std::size_t digitsAt = i;
        std::uint32_t value = 0;
        bool overflow = false;
        for (; i < s.size(); ++i) {
            char c = s[i];
            unsigned digit;
            if (IsAsciiDigit(c))
                digit = static_cast<unsigned>(c - '0');
            else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f')
                digit = static_cast<unsigned>(Lower(c) - 'a' + 10);
            else
                break;
            value = value * (hex ? 16u : 10u) + digit;
            if (value > 0x10FFFF) overflow = true, value = 0x110000;
        }
        if (i == digitsAt) return 0;
        if (i < s.size() && s[i] == ';') ++i;
        char32_t cp = value;
        if (overflow || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        else if (cp >= 0x80 && cp <= 0x9F)
            cp = C1Replacements[cp - 0x80];
        AppendUtf8(out, cp);
        return i;
    }
    const NamedReference* r = MatchNamed(s.substr(1));
    if (r == nullptr) return 0;
    const std::size_t used = 1 + r->name.size();
    if (inAttribute && r->name.back() != ';' && used < s.size() && (IsAsciiAlnum(s[used]) || s[used] == '=')) return 0;
    AppendUtf8(out, r->first);
    if (r->second != 0) AppendUtf8(out, r->second);
    return used;
}

bool IsRawTextElement(std::string_view name) {
    return name == "script" || name == "style" || name == "xmp" || name == "iframe" || name == "noembed" ||
           name == "noframes" || name == "noscript";
}

// True when s (after "</") starts the end tag of name.
bool EndsRawText(std::string_view s, std::string_view name) {
    if (!StartsWithNoCase(s, name)) return false;
    if (s.size() == name.size()) return true;
    char c = s[name.size()];
    return IsSpace(c) || c == '/' || c == '>';
}

// Reads a tag from t.at (just after '<' or "</"); fills token.
void ReadTag(HtmlTokenizer& t, HtmlToken& token) {
    std::string_view in = t.input;
    std::size_t i = t.at;
    while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>') token.name += Lower(in[i++]);
    for (;;) {
        while (i < in.size() && (IsSpace(in[i]) || in[i] == '/')) {
            if (in[i] == '/' && i + 1 < in.size() && in[i + 1] == '>') token.selfClosing = true;
            ++i;
        }
        if (i >= in.size()) break;
        if (in[i] == '>') {
            ++i;
            break;
        }
        HtmlAttribute a;
        // A name runs to a space, '/', '>' or '=' (an '=' first is part of it).
        a.name += Lower(in[i++]);
        while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>' && in[i] != '=')
            a.name += Lower(in[i++]);
        std::size_t j = i;
        while (j < in.size() && IsSpace(in[j])) ++j;
        if (j < in.size() && in[j] == '=') {
            i = j + 1;
            while (i < in.size() && IsSpace(in[i])) ++i;
            std::string_view raw;
            if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
                char quote = in[i++];
                std::size_t end = in.find(quote, i);
                if (end == std::string_view::npos) end = in.size();
                raw = in.substr(i, end - i);
                i = end < in.size() ? end + 1 : end;
            } else {
                std::size_t start = i;
                while (i < in.size() && !IsSpace(in[i]) && in[i] != '>') ++i;
                raw = in.substr(start, i - start);
            }
            DecodeCharacterReferences(raw, a.value, true);
        }
        bool seen = false;
        for (const auto& other : token.attributes) seen = seen || other.name == a.name;
        if (!seen && token.kind == HtmlTokenKind::StartTag) token.attributes.push_back(std::move(a));
    }
    t.at = i;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    char utf8[4];
    out.append(utf8, static_cast<std::size_t>(rtf::EncodeUtf8(cp, utf8)));
}

void DecodeCharacterReferences(std::string_view s, std::string& out, bool inAttribute) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) amp = s.size();
        out.append(s.substr(i, amp - i));
        if (amp == s.size()) break;
        std::size_t used = DecodeReference(s.substr(amp), out, inAttribute);
        if (used == 0) {
            out += '&';
            used = 1;
        }
        i = amp + used;
    }
}

void TokenizerStart(HtmlTokenizer& t, std::string_view html) {
    t = HtmlTokenizer{};
    t.input = html;
}

HtmlTokenKind NextHtmlToken(HtmlTokenizer& t, HtmlToken& token) {
    token.kind = HtmlTokenKind::End;
    token.name.clear();
    token.attributes.clear();
    token.selfClosing = false;
    token.text.clear();
    token.rawText = false;
    std::string_view in = t.input;
    if (t.at >= in.size()) return token.kind;

    if (t.plaintext) {
        token.kind = HtmlTokenKind::Text;
        token.rawText = true;
        token.text.assign(in.substr(t.at));
        t.at = in.size();
        return token.kind;
    }
    if (!t.rawUntil.empty()) {
        // Raw text up to the end tag of its element.
        std::size_t i = t.at;
        for (;;) {
            std::size_t lt = in.find("</", i);
            if (lt == std::string_view::npos) {
                i = in.size();
                break;
            }
            if (EndsRawText(in.substr(lt + 2), t.rawUntil)) {
                i = lt;
                break;
            }
            i = lt + 2;
        }
        std::string_view raw = in.substr(t.at, i - t.at);
        t.at = i;
        t.rawUntil.clear();
        if (!raw.empty()) {
            token.kind = HtmlTokenKind::Text;
            token.rawText = true;
            if (t.rcdata)
                DecodeCharacterReferences(raw, token.text, false);
            else
                token.text.assign(raw);
            t.rcdata = false;
            return token.kind;
        }
        t.rcdata = false;
    }
    if (t.at >= in.size()) return token.kind;

    if (in[t.at] == '<') {
        std::string_view rest = in.substr(t.at + 1);
        if (!rest.empty() && IsAsciiAlpha(rest[0])) {
            token.kind = HtmlTokenKind::StartTag;
            t.at += 1;
            ReadTag(t, token);
            if (IsRawTextElement(token.name)) t.rawUntil = token.name;
            if (token.name == "title" || token.name == "textarea") t.rawUntil = token.name, t.rcdata = true;
            if (token.name == "plaintext") t.plaintext = true;
            return token.kind;
        }
        if (rest.size() >= 2 && rest[0] == '/' && IsAsciiAlpha(rest[1])) {
            token.kind = HtmlTokenKind::EndTag;
            t.at += 2;
            ReadTag(t, token);
            return token.kind;
        }
        if (!rest.empty() && rest[0] == '/' && (rest.size() == 1 || rest[1] == '>')) {
            // "</>" is dropped; "</" at the end is text.
            if (rest.size() == 1) {
                token.kind = HtmlTokenKind::Text;
                token.text = "</";
                t.at = in.size();
                return token.kind;
            }
            t.at += 3;
            return NextHtmlToken(t, token);
        }
        if (!rest.empty() && rest[0] == '/') {
            // "</" and no letter: a bogus comment up to '>'.
            std::size_t end = in.find('>', t.at);
            token.kind = HtmlTokenKind::Comment;
            t.at = end == std::string_view::npos ? in.size() : end + 1;
            return token.kind;
        }
        if (rest.substr(0, 3) == "!--") {
            const std::size_t bodyAt = t.at + 4;
            token.kind = HtmlTokenKind::Comment;
            // "<!-->" and "<!--->" end at once; "--!>" ends a comment too.
            if (in.substr(bodyAt, 1) == ">") {
                t.at = bodyAt + 1;
                return token.kind;
            }
            if (in.substr(bodyAt, 2) == "->") {
                t.at = bodyAt + 2;
                return token.kind;
            }
            std::size_t end = in.find("-->", bodyAt), bang = in.find("--!>", bodyAt);
            std::size_t endLength = 3;
            if (bang < end) end = bang, endLength = 4;
            if (end == std::string_view::npos) {
                token.text.assign(in.substr(bodyAt));
                t.at = in.size();
            } else {
                token.text.assign(in.substr(bodyAt, end - bodyAt));
                t.at = end + endLength;
            }
            return token.kind;
        }
        if (!rest.empty() && (rest[0] == '!' || rest[0] == '?')) {
            std::size_t end = in.find('>', t.at);
            token.kind = StartsWithNoCase(rest, "!doctype") ? HtmlTokenKind::Doctype : HtmlTokenKind::Comment;
            t.at = end == std::string_view::npos ? in.size() : end + 1;
            return token.kind;
        }
        // A '<' that starts nothing is text.
        token.kind = HtmlTokenKind::Text;
        token.text.assign(1, '<');
        t.at += 1;
        return token.kind;
    }
    // Text up to the next '<'.
    std::size_t lt = in.find('<', t.at);
    if (lt == std::string_view::npos) lt = in.size();
    token.kind = HtmlTokenKind::Text;
    DecodeCharacterReferences(in.substr(t.at, lt - t.at), token.text, false);
    t.at = lt;
    return token.kind;
}

} // namespace qrvl::mail
