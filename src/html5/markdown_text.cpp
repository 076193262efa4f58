/*
 * Escapes text byte by byte for three targets: running Markdown, the parts of a link, and quoted
 * YAML. For running text, the caller's LinePlace picks the rules and is updated as bytes are
 * written, so a line may arrive in several runs and still be escaped as one. Once past the line's
 * start, stretches without special bytes are copied whole. Bytes of 0x80 and above pass unchanged
 * in all three, which keeps UTF-8 sequences whole.
 */
#include "html5/markdown_text.h"

#include "rtf/byte_class.h"

namespace qrvl::html5 {
namespace {

// The bytes that may need more than themselves anywhere on a line ("#"
// only in headings).
constexpr rtf::ByteSet TextStops = rtf::MakeByteSet("\\*_`[]<~|&\n\r");

// Setting bit 0x20 folds capitals onto small letters, 'A' (0x41) to 'a' (0x61), so one range
// covers both.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// Whether an "&" followed by [p, end) could be read as an entity: a name
// or number that reaches ";" or the run's end (the next run may go on).
bool EntityLike(const unsigned char* p, const unsigned char* end) {
    // A number's "#" is skipped, and the "x" of a hexadecimal one passes as a letter. "&T" at the
    // end of a run counts as a possible entity, "& b" does not.
    if (p < end && *p == '#') ++p;
    while (p < end && IsAsciiAlnum(*p)) ++p;
    return p == end || *p == ';';
}

// One byte of the text at p, anywhere on a line.
void AppendInside(std::string& out, const unsigned char* start, const unsigned char* p, const unsigned char* end,
                  bool heading) {
    const unsigned char c = *p;
    switch (c) {
    case '\\':
    case '*':
    case '`':
    case '[':
    case ']':
    case '<':
    case '~':
    case '|':
        out += '\\';
        out += static_cast<char>(c);
        return;
    case '_':
        // Between two letters or digits an underscore opens and closes nothing.
        if (p > start && p + 1 < end && IsAsciiAlnum(p[-1]) && IsAsciiAlnum(p[1])) {
            out += '_';
        } else {
            // At either edge of the run the neighbour is unknown, so the underscore is escaped
            // there too.
            out += "\\_";
        }
        return;
    case '&': out += EntityLike(p + 1, end) ? "\\&" : "&"; return;
    case '\n':
    case '\r': out += ' '; return;
    case '#':
        if (heading) out += '\\';
        out += '#';
        return;
    default: out += static_cast<char>(c); return;
    }
}

// One byte at the start of a line, or after the digits that start it.
void AppendAtStart(std::string& out, const unsigned char* start, const unsigned char* p, const unsigned char* end,
                   LinePlace& place, bool heading) {
    const unsigned char c = *p;
    // Further digits keep the place at Digits, so "12." comes out as "12\." even when the digits
    // and the point arrive in separate calls.
    if (c >= '0' && c <= '9') {
        out += static_cast<char>(c);
        place = LinePlace::Digits;
        return;
    }
    if (place == LinePlace::Digits) {
        place = LinePlace::Inside;
        if (c == '.' || c == ')') {
            out += '\\';
            out += static_cast<char>(c);
            return;
        }
        AppendInside(out, start, p, end, heading);
        return;
    }
    // Set before the switch, since one character of any kind but a digit ends the line's start. Of
    // several leading spaces only the first needs a reference, as the others then follow visible
    // content.
    place = LinePlace::Inside;
    switch (c) {
    case ' ': out += "&#32;"; return;
    case '\t': out += "&#9;"; return;
    case '#':
    case '>':
    case '-':
    case '+':
    case '=':
        out += '\\';
        out += static_cast<char>(c);
        return;
    default: AppendInside(out, start, p, end, heading); return;
    }
}

} // namespace

// The four ranges are the gaps around the digits, capitals and small letters between '!' and '~'.
// Space and control characters are outside them.
bool IsAsciiPunctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

void AppendMarkdownText(std::string& out, std::string_view text, LinePlace& place, bool heading) {
    const auto* start = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = start + text.size();
    const unsigned char* p = start;
    while (p < end) {
        if (place != LinePlace::Inside) {
            AppendAtStart(out, start, p, end, place, heading);
            ++p;
            continue;
        }
        // "#" is not among TextStops, so a heading is taken byte by byte; the bulk copy below
        // would let it through unescaped.
        if (heading) {
            AppendInside(out, start, p, end, heading);
            ++p;
            continue;
        }
        const unsigned char* q = rtf::FindInSet(TextStops, p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
        if (q == end) break;
        AppendInside(out, start, q, end, heading);
        p = q + 1;
    }
}

void AppendMarkdownDestination(std::string& out, std::string_view url) {
    if (url.empty()) {
        out += "<>";
        return;
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    const auto* start = reinterpret_cast<const unsigned char*>(url.data());
    const unsigned char* end = start + url.size();
    for (const unsigned char* p = start; p < end; ++p) {
        const unsigned char c = *p;
        // Two hexadecimal digits from the byte's halves: a space (0x20) gives "%20", a bar (0x7C)
        // "%7C".
        if (c <= ' ' || c == 0x7F || c == '|') { // "|" would end a table's cell
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
            continue;
        }
        // "?a&b" ends in what may be an entity and is changed, while in "?a=1&b=2" the "=" stops
        // the name and the "&" stays.
        if (c == '&' && EntityLike(p + 1, end)) { // as a reference: readers decode references here
            out += "&amp;";
            continue;
        }
        if (c == '(' || c == ')' || c == '<' || c == '>' || c == '\\') out += '\\';
        out += static_cast<char>(c);
    }
}

void AppendMarkdownTitle(std::string& out, std::string_view title) {
    out += '"';
    for (const char ch : title) {
        if (ch == '"' || ch == '\\' || ch == '|' || ch == '&') out += '\\';
        // A line end becomes a space because a blank line within the title would break the link
        // apart.
        out += ch == '\n' || ch == '\r' ? ' ' : ch;
    }
    out += '"';
}

void AppendYamlString(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < ' ' || c == 0x7F) {
            // Control characters use YAML's two-digit form, so a line feed gives "\x0A" and the
            // value stays on one line.
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace qrvl::html5
