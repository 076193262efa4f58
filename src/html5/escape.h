// Escaping of text and attribute values for HTML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrvl::html5 {

// Appends text with &, <, > and " written as character references, so that
// it is safe both as element content and inside a double-quoted attribute.
void AppendEscaped(std::string& out, std::string_view text);

} // namespace qrvl::html5
