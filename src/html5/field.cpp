#include "html5/field.h"

#include "html5/link_scheme.h"

namespace qrvl::html5 {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// One argument at text[i]: a quoted string (\\ and \" are escapes inside)
// or a run up to the next space.
std::string ReadArgument(std::string_view text, std::size_t& i) {
    std::string arg;
    const bool quoted = i < text.size() && text[i] == '"';
    if (quoted) ++i;
    while (i < text.size()) {
        const char c = text[i];
        if (quoted ? c == '"' : IsSpace(c)) break;
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            arg += text[i + 1];
            i += 2;
            continue;
        }
        arg += c;
        ++i;
    }
    if (quoted && i < text.size()) ++i; // the closing quote
    return arg;
}

// Switches of HYPERLINK and the general ones that take an argument.
bool SwitchTakesArgument(char name) {
    switch (Lower(name)) {
    case 'l':
    case 'o':
    case 't':
    case '*':
    case '@':
    case '#': return true;
    default: return false;
    }
}

bool KeepsInUrl(unsigned char c) {
    if (IsLetter(static_cast<char>(c)) || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case '%': return true;
    default: return false;
    }
}

void AppendEncoded(std::string& out, std::string_view text, bool slashes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (slashes && c == '\\') c = '/';
        if (KeepsInUrl(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

} // namespace

FieldInstruction ParseFieldInstruction(std::string_view text) {
    FieldInstruction f;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '"' && text[i] != '\\') ++i;
    if (!EqualsNoCase(text.substr(nameStart, i - nameStart), "HYPERLINK")) return f;
    f.kind = FieldKind::Hyperlink;
    bool haveAddress = false;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '\\' && i + 1 < text.size() && !IsSpace(text[i + 1])) {
            const char name = text[i + 1];
            i += 2;
            // A switch's name is one character; letters after it belong to it.
            while (i < text.size() && IsLetter(text[i])) ++i;
            if (!SwitchTakesArgument(name)) continue;
            while (i < text.size() && IsSpace(text[i])) ++i;
            std::string arg = ReadArgument(text, i);
            if (Lower(name) == 'l')
                f.place = std::move(arg);
            else if (Lower(name) == 'o')
                f.title = std::move(arg);
            continue;
        }
        std::string arg = ReadArgument(text, i);
        if (!haveAddress) {
            f.address = std::move(arg);
            haveAddress = true;
        }
    }
    return f;
}

bool AddressHref(std::string_view address, std::string& href) {
    const std::string_view a = Trim(address);
    if (a.empty()) return false;
    // C:\dir\file or C:/dir/file
    if (a.size() >= 2 && IsLetter(a[0]) && a[1] == ':' && (a.size() == 2 || a[2] == '\\' || a[2] == '/')) {
        href = "file:///";
        AppendEncoded(href, a, true);
        return true;
    }
    // \\server\share\file
    if (a.size() > 2 && a[0] == '\\' && a[1] == '\\') {
        href = "file://";
        AppendEncoded(href, a.substr(2), true);
        return true;
    }
    const std::string scheme = LinkSchemeOf(a);
    if (scheme.empty()) {
        href.clear();
        AppendEncoded(href, a, true);
        return true;
    }
    const LinkSchemeRecord* record = FindLinkScheme(scheme);
    if (!record || !record->inDocuments) return false;
    href.clear();
    AppendEncoded(href, a, scheme == "file");
    return true;
}

} // namespace qrvl::html5
