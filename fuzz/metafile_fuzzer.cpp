// Fuzz target for the metafile renderer: every input is played both as a
// WMF and as an EMF.
//
// Besides "no crash, no leak, no undefined behaviour" it checks what every
// result must satisfy: nothing is appended unless something was drawn; the
// SVG is well-formed (tags balanced, attribute values quoted, no bare '<'
// or '&' anywhere); rendering twice gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "metafile/svg.h"

namespace {

void Fail(const char* what, const std::string& svg) {
    std::fprintf(stderr, "metafile_fuzzer: %s\n%.2000s\n", what, svg.c_str());
    std::abort();
}

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-';
}

// The entity at s[i] ('&') is one XML knows; returns its length, 0 if not.
std::size_t Entity(const std::string& s, std::size_t i) {
    for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        std::size_t n = std::strlen(e);
        if (s.compare(i, n, e) == 0) return n;
    }
    return 0;
}

void CheckWellFormed(const std::string& s) {
    std::vector<std::string> open;
    std::size_t i = 0;
    bool root = false;
    while (i < s.size()) {
        char c = s[i];
        if (c == '&') {
            std::size_t n = Entity(s, i);
            if (n == 0) Fail("bare & in text", s);
            i += n;
            continue;
        }
        if (c == '>') Fail("bare > in text", s);
        if (c != '<') {
            if (open.empty() && c != '\n') Fail("text outside the root", s);
            ++i;
            continue;
        }
        ++i;
        bool end = i < s.size() && s[i] == '/';
        if (end) ++i;
        std::size_t start = i;
        while (i < s.size() && NameChar(s[i])) ++i;
        std::string name = s.substr(start, i - start);
        if (name.empty()) Fail("tag without a name", s);
        if (end) {
            if (i >= s.size() || s[i] != '>' || open.empty() || open.back() != name) Fail("unbalanced end tag", s);
            open.pop_back();
            ++i;
            continue;
        }
        if (root && open.empty()) Fail("second root", s);
        root = true;
        for (;;) {
            if (i >= s.size()) Fail("unfinished tag", s);
            if (s[i] == '>') {
                open.push_back(name);
                ++i;
                break;
            }
            if (s.compare(i, 2, "/>") == 0) {
                i += 2;
                break;
            }
            if (s[i] != ' ') Fail("no space before an attribute", s);
            ++i;
            std::size_t attr = i;
            while (i < s.size() && NameChar(s[i])) ++i;
            if (i == attr || s.compare(i, 2, "=\"") != 0) Fail("unquoted attribute", s);
            i += 2;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '<') Fail("< in an attribute", s);
                if (s[i] == '&') {
                    std::size_t n = Entity(s, i);
                    if (n == 0) Fail("bare & in an attribute", s);
                    i += n;
                } else {
                    ++i;
                }
            }
            if (i >= s.size()) Fail("unfinished attribute", s);
            ++i;
        }
    }
    if (!open.empty() || !root) Fail("unclosed element", s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<unsigned char> copy(data, data + size);
    for (auto format : {qrvl::metafile::Format::Wmf, qrvl::metafile::Format::Emf}) {
        std::string first, second;
        auto result = qrvl::metafile::RenderSvg(format, copy.data(), copy.size(), first);
        qrvl::metafile::RenderSvg(format, copy.data(), copy.size(), second);
        if (first != second) Fail("two renderings differ", first);
        if (!result.drawn) {
            if (!first.empty()) Fail("an SVG although nothing was drawn", first);
            continue;
        }
        CheckWellFormed(first);
    }
    return 0;
}
