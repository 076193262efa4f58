// Field instructions (\fldinst): which field it is and, for HYPERLINK, its
// address and switches; and the href a page may carry for an address.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::html5 {

enum class FieldKind : unsigned char { Other, Hyperlink };

struct FieldInstruction {
    FieldKind kind = FieldKind::Other;
    std::string address; // the first argument, quotes and escapes removed
    std::string place;   // \l: a bookmark in the document
    std::string title;   // \o: the tooltip
};

// Reads an instruction such as HYPERLINK "http://x" \l "part" \o "tip".
// Switches (\l, \o, \t, \m, \n, \h, \* ...) are never the address.
FieldInstruction ParseFieldInstruction(std::string_view text);

// The href for an address: a link to a scheme of LinkSchemes that documents
// may use, a relative address (backslashes as '/'), or a drive-letter or UNC
// path as a file: URL; characters a URL may not hold are percent-encoded.
// False (href untouched) when the address may not be a link.
bool AddressHref(std::string_view address, std::string& href);

} // namespace qrvl::html5
