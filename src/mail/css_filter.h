// Filtering of the CSS a mail body carries, for its style attributes and
// <style> elements: declarations that could fetch (url(), src(), image(),
// progid: filters, @import),
// run code (expression(), behavior, -moz-binding) or hide either (escapes,
// comments, markup) are dropped; of the at-rules only @media is kept, with
// its rules filtered the same way.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::mail {

// "a: b; c: d" -> the declarations that are safe, as "a: b; c: d"; empty
// when none is.
std::string FilterDeclarations(std::string_view css);

// A style sheet -> its safe rules, one per line. Never holds '<'.
std::string FilterStylesheet(std::string_view css);

} // namespace qrvl::mail
