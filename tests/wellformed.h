// A small check of the pages the html5 writer makes: every element closed
// and properly nested, void elements written as <br>, attribute values
// double-quoted, character references from the escaping table only, and
// text that is UTF-8 an HTML5 parser accepts. The fuzz target and the tests
// run it on every page.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::html5 {

// Empty when the page passes; otherwise the first problem and its offset.
std::string CheckWellFormed(std::string_view html);

} // namespace qrvl::html5
