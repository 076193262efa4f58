#include "html5/link_scheme.h"

#include <iterator>

namespace qrvl::html5 {

const LinkSchemeRecord LinkSchemes[] = {
    //        scheme         documents  mail
    /* 0 */ {"http", true, true},
    /* 1 */ {"https", true, true},
    /* 2 */ {"mailto", true, true},
    /* 3 */ {"tel", true, true},
    /* 4 */ {"ftp", true, false},
    /* 5 */ {"news", false, false},
    /* 6 */ {"file", true, false},
    /* 7 */ {"javascript", false, false},
    /* 8 */ {"vbscript", false, false},
    /* 9 */ {"data", false, false},
};
const unsigned LinkSchemeCount = static_cast<unsigned>(std::size(LinkSchemes));

std::string LinkSchemeOf(std::string_view url) {
    std::size_t begin = 0;
    while (begin < url.size() && static_cast<unsigned char>(url[begin]) <= 0x20) ++begin;
    std::string scheme;
    for (std::size_t i = begin; i < url.size(); ++i) {
        char c = url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') return scheme.empty() ? std::string() : scheme;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && !scheme.empty())) return std::string();
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return std::string();
}

const LinkSchemeRecord* FindLinkScheme(std::string_view scheme) {
    for (unsigned i = 0; i < LinkSchemeCount; ++i)
        if (LinkSchemes[i].scheme == scheme) return &LinkSchemes[i];
    return nullptr;
}

bool LinkAllowedInMail(std::string_view url) {
    const LinkSchemeRecord* r = FindLinkScheme(LinkSchemeOf(url));
    return r != nullptr && r->inMail;
}

} // namespace qrvl::html5
