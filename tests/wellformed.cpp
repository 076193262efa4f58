#include "wellformed.h"

#include <vector>

#include "codepage/codepage.h"

namespace qrvl::html5 {
namespace {

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool IsVoid(std::string_view name) {
    return name == "br" || name == "meta" || name == "hr" || name == "img" || name == "col";
}

std::string Problem(const char* what, std::size_t offset) {
    return std::string(what) + " at offset " + std::to_string(offset);
}

// Decodes one UTF-8 sequence at html[i]; 0 when it is not valid UTF-8.
std::size_t Utf8Length(std::string_view html, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(html[i]);
    std::size_t n;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > html.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(html[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp < min ? 0 : n;
}

} // namespace

std::string CheckWellFormed(std::string_view html) {
    std::vector<std::string_view> open;
    std::size_t i = 0;
    if (html.substr(0, 16) == "<!DOCTYPE html>\n") i = 16;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t start = i++;
            const bool closing = i < html.size() && html[i] == '/';
            if (closing) ++i;
            const std::size_t nameStart = i;
            while (i < html.size() && IsNameChar(html[i])) ++i;
            const std::string_view name = html.substr(nameStart, i - nameStart);
            if (name.empty()) return Problem("a '<' that starts no tag", start);
            if (closing) {
                if (i >= html.size() || html[i] != '>') return Problem("a malformed end tag", start);
                ++i;
                if (open.empty() || open.back() != name)
                    return Problem("an end tag that closes no open element", start);
                open.pop_back();
                continue;
            }
            // Attributes: name="value", value without '"' or '<'.
            while (i < html.size() && html[i] == ' ') {
                ++i;
                const std::size_t attrStart = i;
                while (i < html.size() && IsNameChar(html[i])) ++i;
                if (i == attrStart || i + 1 >= html.size() || html[i] != '=' || html[i + 1] != '"')
                    return Problem("a malformed attribute", attrStart);
                i += 2;
                while (i < html.size() && html[i] != '"') {
                    if (html[i] == '<') return Problem("a '<' inside an attribute value", i);
                    ++i;
                }
                if (i >= html.size()) return Problem("an attribute value that never ends", attrStart);
                ++i;
            }
            if (i >= html.size() || html[i] != '>') return Problem("a malformed start tag", start);
            ++i;
            if (!IsVoid(name)) open.push_back(name);
            continue;
        }
        if (c == '>') return Problem("a '>' outside a tag", i);
        if (c == '&') {
            const std::string_view rest = html.substr(i);
            std::size_t n = 0;
            for (std::string_view ref : {"&amp;", "&lt;", "&gt;", "&quot;"})
                if (rest.substr(0, ref.size()) == ref) n = ref.size();
            if (n == 0) return Problem("an '&' that starts no known reference", i);
            i += n;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = Utf8Length(html, i, cp);
        if (n == 0) return Problem("bytes that are not UTF-8", i);
        if (!rtf::IsHtmlSafeCodePoint(cp)) return Problem("a character an HTML parser rejects", i);
        i += n;
    }
    if (!open.empty()) return Problem("an element left open", html.size());
    return {};
}

} // namespace qrvl::html5
