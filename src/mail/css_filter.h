// Filtering of the CSS a mail body carries, for its style attributes and
// <style> elements: declarations that could fetch (url(), src(), image(),
// progid: filters, @import),
// run code (expression(), behavior, -moz-binding) or hide either (escapes,
// comments, markup) or leave the mail's place (position: fixed, sticky)
// are dropped; of the at-rules only @media is kept, with its rules
// filtered the same way.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::mail {

// "a: b; c: d" -> the declarations that are safe, as "a: b; c: d"; empty
// when none is.
std::string FilterDeclarations(std::string_view css);

// A style sheet -> its safe rules, one per line. Never holds '<'. With a
// scope (a selector such as ".qrvl-mail"), every selector is put under it
// (a leading html, :root or body becomes the scope itself) and a selector
// that could reach past it (one that starts with + or ~) is dropped, so no
// rule touches what is outside the scope.
std::string FilterStylesheet(std::string_view css, std::string_view scope = {});

} // namespace qrvl::mail
