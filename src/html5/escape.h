// Escaping of text and attribute values for HTML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrvl::html5 {

// Appends text with &, <, > and " written as character references, so that
// it is safe both as element content and inside a double-quoted attribute.
void AppendEscaped(std::string& out, std::string_view text);

// Appends ` name="value"`, the value escaped.
void AppendAttribute(std::string& out, const char* name, std::string_view value);

} // namespace qrvl::html5
