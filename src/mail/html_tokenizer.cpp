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

// The most attributes a tag keeps: the readers of tags look for a few
// names, and a repeated name is looked for among those kept.
constexpr std::size_t MaxAttributes = 256;

// Reads a tag from t.at (just after '<' or "</"); fills token. False when
// the input ends inside the tag and more may come (t.at is not moved).
bool ReadTag(HtmlTokenizer& t, HtmlToken& token) {
    std::string_view in = t.input;
    std::size_t i = t.at;
    while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>') token.name += Lower(in[i++]);
    bool closed = false;
    for (;;) {
        while (i < in.size() && (IsSpace(in[i]) || in[i] == '/')) {
            if (in[i] == '/' && i + 1 < in.size() && in[i + 1] == '>') token.selfClosing = true;
            ++i;
        }
        if (i >= in.size()) break;
        if (in[i] == '>') {
            ++i;
            closed = true;
            break;
        }
        HtmlAttribute a;
        // A name runs to a space, '/', '>' or '=' (an '=' first is part of it).
        a.name += Lower(in[i++]);
        while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>' && in[i] != '=')
            a.name += Lower(in[i++]);
        std::size_t j = i;
        while (j < in.size() && IsSpace(in[j])) ++j;
        std::string_view raw;
        bool hasValue = false;
        if (j < in.size() && in[j] == '=') {
            hasValue = true;
            i = j + 1;
            while (i < in.size() && IsSpace(in[i])) ++i;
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
        }
        if (token.kind != HtmlTokenKind::StartTag || token.attributes.size() >= MaxAttributes) continue;
        if (t.keep != nullptr && !t.keep(a.name)) continue;
        bool seen = false;
        for (const auto& other : token.attributes) seen = seen || other.name == a.name;
        t.work += token.attributes.size();
        if (seen) continue;
        if (hasValue) DecodeCharacterReferences(raw, a.value, true);
        token.attributes.push_back(std::move(a));
    }
    t.work += i - t.at;
    if (!closed && !t.final) return false;
    t.at = i;
    return true;
}

// Goes on with a skip from t.at; true when it ended (t.at past its end),
// false when the input ended first (all of it taken but a tail that could
// start the end of a comment).
bool Skip(HtmlTokenizer& t) {
    std::string_view in = t.input;
    std::size_t i = t.at;
    if (t.skip == HtmlSkip::Comment) {
        // One pass for both ends: each "--" is looked at once.
        for (;;) {
            std::size_t dash = in.find("--", i);
            if (dash == std::string_view::npos) break;
            if (dash + 2 < in.size() && in[dash + 2] == '>') {
                t.work += dash + 3 - t.at;
                t.at = dash + 3;
                t.skip = HtmlSkip::None;
                return true;
            }
            if (dash + 3 < in.size() && in[dash + 2] == '!' && in[dash + 3] == '>') {
                t.work += dash + 4 - t.at;
                t.at = dash + 4;
                t.skip = HtmlSkip::None;
                return true;
            }
            if (dash + 3 >= in.size()) break; // the end may come with the next piece
            i = dash + 1;
        }
        const std::size_t keep = in.size() - t.at < 3 ? in.size() - t.at : 3;
        t.work += in.size() - t.at;
        t.at = t.final ? in.size() : in.size() - keep;
        if (t.final) t.skip = HtmlSkip::None;
        return t.final;
    }
    for (; i < in.size(); ++i) {
        const char c = in[i];
        switch (t.skip) {
        case HtmlSkip::Bogus:
        case HtmlSkip::Tag:
            if (c == '>')
                t.skip = HtmlSkip::None;
            else if (c == '=' && t.skip == HtmlSkip::Tag)
                t.skip = HtmlSkip::TagValue;
            break;
        case HtmlSkip::TagValue:
            if (c == '>')
                t.skip = HtmlSkip::None;
            else if (c == '"' || c == '\'')
                t.skip = HtmlSkip::TagQuoted, t.quote = c;
            else if (!IsSpace(c))
                t.skip = HtmlSkip::TagBare;
            break;
        case HtmlSkip::TagQuoted:
            if (c == t.quote) t.skip = HtmlSkip::Tag;
            break;
        case HtmlSkip::TagBare:
            if (c == '>')
                t.skip = HtmlSkip::None;
            else if (IsSpace(c))
                t.skip = HtmlSkip::Tag;
            break;
        case HtmlSkip::None:
        case HtmlSkip::Comment: break;
        }
        if (t.skip == HtmlSkip::None) {
            t.work += i + 1 - t.at;
            t.at = i + 1;
            return true;
        }
    }
    t.work += in.size() - t.at;
    t.at = in.size();
    if (t.final) t.skip = HtmlSkip::None;
    return t.final;
}

// After a skipped start tag: the states its element would start.
void EnterElement(HtmlTokenizer& t, std::string_view name) {
    if (IsRawTextElement(name)) t.rawUntil = name;
    if (name == "title" || name == "textarea") t.rawUntil = name, t.rcdata = true;
    if (name == "plaintext") t.plaintext = true;
}

// Text that can be given now: up to lt, but when more may come not past an
// '&' near the end (a reference that may go on in the next piece).
std::size_t TextEnd(const HtmlTokenizer& t, std::size_t lt) {
    if (t.final || lt < t.input.size()) return lt;
    constexpr std::size_t LongestReference = 48;
    std::size_t from = lt - t.at > LongestReference ? lt - LongestReference : t.at;
    const std::size_t amp = t.input.substr(from, lt - from).rfind('&');
    return amp != std::string_view::npos ? from + amp : lt;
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

void TokenizerFeed(HtmlTokenizer& t, std::string_view html, bool final) {
    t.input = html;
    t.at = 0;
    t.final = final;
}

namespace {

// What a step gives when it read no token but moved on: take the next.
constexpr auto Again = static_cast<HtmlTokenKind>(255);

// Raw text up to the end tag of its element; when that is not in the
// input yet, what cannot be part of it.
HtmlTokenKind RawText(HtmlTokenizer& t, HtmlToken& token) {
    std::string_view in = t.input;
    std::size_t i = t.at;
    bool found = false;
    for (;;) {
        std::size_t lt = in.find("</", i);
        if (lt == std::string_view::npos) {
            i = in.size();
            break;
        }
        if (lt + 2 + t.rawUntil.size() >= in.size() && !t.final) {
            i = lt; // the end tag may be cut: wait for more
            break;
        }
        if (EndsRawText(in.substr(lt + 2), t.rawUntil)) {
            i = lt;
            found = true;
            break;
        }
        i = lt + 2;
    }
    if (!found && !t.final && i == in.size()) {
        // Keep a tail that could start the end tag, cut at a character's start.
        std::size_t keep = i - t.at < 2 ? i - t.at : 1;
        i -= keep;
        while (i > t.at && (static_cast<unsigned char>(in[i]) & 0xC0) == 0x80) --i;
    }
    t.work += i - t.at;
    std::string_view raw = in.substr(t.at, i - t.at);
    t.at = i;
    if (found || t.final) t.rawUntil.clear();
    if (raw.empty()) {
        if (found || t.final) {
            t.rcdata = false;
            return Again;
        }
        return token.kind = HtmlTokenKind::More;
    }
    token.kind = HtmlTokenKind::Text;
    token.rawText = true;
    if (t.rcdata)
        DecodeCharacterReferences(raw, token.text, false);
    else
        token.text.assign(raw);
    if (found || t.final) t.rcdata = false;
    return token.kind;
}

// The markup at t.at, which is '<'.
HtmlTokenKind Markup(HtmlTokenizer& t, HtmlToken& token) {
    std::string_view in = t.input;
    std::string_view rest = in.substr(t.at + 1);
    // Four bytes tell every kind of markup apart ("<!--").
    if (!t.final && rest.size() < 4 && rest.find('>') == std::string_view::npos)
        return token.kind = HtmlTokenKind::More;
    const std::size_t tagAt = t.at;
    if (!rest.empty() && IsAsciiAlpha(rest[0])) {
        token.kind = HtmlTokenKind::StartTag;
        t.at += 1;
    } else if (rest.size() >= 2 && rest[0] == '/' && IsAsciiAlpha(rest[1])) {
        token.kind = HtmlTokenKind::EndTag;
        t.at += 2;
    }
    if (token.kind == HtmlTokenKind::StartTag || token.kind == HtmlTokenKind::EndTag) {
        if (ReadTag(t, token)) {
            if (token.kind == HtmlTokenKind::StartTag) EnterElement(t, token.name);
            return token.kind;
        }
        if (in.size() - tagAt <= MaxTagSize) {
            t.at = tagAt;
            return token.kind = HtmlTokenKind::More;
        }
        // Too long to hold: skipped to its end, its element's states kept.
        ++t.longTags;
        t.skippedTag = token.kind == HtmlTokenKind::StartTag ? token.name : std::string();
        t.skip = HtmlSkip::Tag;
        t.at = tagAt + 1;
        return Again;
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
        return Again;
    }
    if (rest.substr(0, 3) == "!--") {
        const std::size_t bodyAt = t.at + 4;
        // "<!-->" and "<!--->" end at once; "--!>" ends a comment too.
        if (in.substr(bodyAt, 1) == ">") {
            t.at = bodyAt + 1;
            return token.kind = HtmlTokenKind::Comment;
        }
        if (in.substr(bodyAt, 2) == "->") {
            t.at = bodyAt + 2;
            return token.kind = HtmlTokenKind::Comment;
        }
        if (!t.final && in.size() - bodyAt < 2) return token.kind = HtmlTokenKind::More;
        t.at = bodyAt;
        t.skip = HtmlSkip::Comment;
        std::size_t textEnd = t.at;
        if (Skip(t)) {
            std::string_view body = in.substr(bodyAt, t.at - bodyAt);
            textEnd = t.at;
            if (body.size() >= 4 && body.substr(body.size() - 4) == "--!>")
                textEnd -= 4;
            else if (body.size() >= 3 && body.substr(body.size() - 3) == "-->")
                textEnd -= 3;
        } else {
            textEnd = t.at;
        }
        token.text.assign(in.substr(bodyAt, textEnd - bodyAt));
        return token.kind = HtmlTokenKind::Comment;
    }
    if (!rest.empty() && (rest[0] == '!' || rest[0] == '?' || rest[0] == '/')) {
        // A doctype, or a bogus comment up to '>' ("</" and no letter too).
        token.kind = StartsWithNoCase(rest, "!doctype") ? HtmlTokenKind::Doctype : HtmlTokenKind::Comment;
        t.skip = HtmlSkip::Bogus;
        t.at += 1;
        Skip(t);
        return token.kind;
    }
    // A '<' that starts nothing is text.
    token.kind = HtmlTokenKind::Text;
    token.text.assign(1, '<');
    t.at += 1;
    return token.kind;
}

HtmlTokenKind NextToken(HtmlTokenizer& t, HtmlToken& token) {
    std::string_view in = t.input;
    if (t.skip != HtmlSkip::None) {
        const bool tag = t.skip != HtmlSkip::Comment && t.skip != HtmlSkip::Bogus;
        if (!Skip(t)) return token.kind = HtmlTokenKind::More;
        if (tag && !t.skippedTag.empty()) EnterElement(t, t.skippedTag);
        t.skippedTag.clear();
        return Again;
    }
    if (t.at >= in.size()) return token.kind = t.final ? HtmlTokenKind::End : HtmlTokenKind::More;
    if (t.plaintext) {
        token.kind = HtmlTokenKind::Text;
        token.rawText = true;
        token.text.assign(in.substr(t.at));
        t.work += in.size() - t.at;
        t.at = in.size();
        return token.kind;
    }
    if (!t.rawUntil.empty()) return RawText(t, token);
    if (in[t.at] == '<') return Markup(t, token);
    // Text up to the next '<'.
    std::size_t lt = in.find('<', t.at);
    if (lt == std::string_view::npos) lt = in.size();
    const std::size_t end = TextEnd(t, lt);
    t.work += lt - t.at;
    if (end == t.at) return token.kind = HtmlTokenKind::More;
    token.kind = HtmlTokenKind::Text;
    DecodeCharacterReferences(in.substr(t.at, end - t.at), token.text, false);
    t.at = end;
    return token.kind;
}

} // namespace

HtmlTokenKind NextHtmlToken(HtmlTokenizer& t, HtmlToken& token) {
    HtmlTokenKind kind = Again;
    while (kind == Again) {
        token.kind = HtmlTokenKind::End;
        token.name.clear();
        token.attributes.clear();
        token.selfClosing = false;
        token.text.clear();
        token.rawText = false;
        kind = NextToken(t, token);
    }
    return token.kind = kind;
}

} // namespace qrvl::mail
