// What the HTML of a mail body becomes: by default a page re-serialised
// from its tokens through an allowlist of inert elements and attributes,
// nested so that an HTML parser reads it without a single error; raw (only
// its charset declaration rewritten to UTF-8); or its text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qrvl::mail {

struct SanitizeOptions {
    bool remoteImages = false; // keep <img> with http(s) sources (they tell the sender the mail was read)
    bool fragment = false;     // the body's content only, no <!DOCTYPE>, <html>, <head>
};

// html is UTF-8; out gets a UTF-8 page.
void SanitizeHtml(std::string_view html, const SanitizeOptions& options, std::string& out);

// The HTML as it is, every charset declaration in a <meta> saying UTF-8.
void RewriteCharset(std::string_view html, std::string& out);

// Where the charset values of the <meta> tags are: (offset, length) pairs.
std::vector<std::pair<std::size_t, std::size_t>> CharsetValues(std::string_view html);

// The text of the HTML: each paragraph and block on a line of its own (LF),
// cells split by tabs.
void HtmlToText(std::string_view html, std::string& out);

} // namespace qrvl::mail
