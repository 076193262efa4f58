// The one table of link schemes: which addresses a page may link to, in a
// converted document and in a mail body. Mail is the stricter column: a
// relative or file: address there points into the reader's own machine.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::html5 {

struct LinkSchemeRecord {
    std::string_view scheme; // lowercase, without the ':'
    bool inDocuments;        // a link in a converted document may use it
    bool inMail;             // a link in a mail body may use it
};

// The schemes we know; any other scheme is refused in both.
extern const LinkSchemeRecord LinkSchemes[];
extern const unsigned LinkSchemeCount;

// The scheme of an address, lowercase, as a browser reads it: leading and
// trailing spaces and control characters dropped, tabs and line breaks
// inside ignored. Empty when the address is relative (no scheme).
std::string LinkSchemeOf(std::string_view url);

// The record of a scheme, or nullptr.
const LinkSchemeRecord* FindLinkScheme(std::string_view scheme);

// Whether a link to url may stay a link in a mail body.
bool LinkAllowedInMail(std::string_view url);

} // namespace qrvl::html5
