// What the HTML of a mail body becomes: by default a page re-serialised
// from its tokens through an allowlist of inert elements and attributes,
// nested so that an HTML parser reads it without a single error; raw (only
// its charset declaration rewritten to UTF-8); or its text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/faults.h"

namespace qrvl::mail {

struct SanitizeOptions {
    bool remoteImages = false; // keep <img> with http(s) sources (they tell the sender the mail was read)
    bool fragment = false;     // the body's content only, in a <div class="qrvl-mail"> (FragmentScope)
};

// The wrapper of a fragment: the sender's style rules are put under it.
inline constexpr std::string_view FragmentScope = ".qrvl-mail";

// The deepest nesting of elements written; deeper start tags are dropped
// (their content kept) and reported as a repaired fault.
inline constexpr std::size_t MaxOpenElements = 512;

// html is UTF-8; out gets a UTF-8 page.
void SanitizeHtml(std::string_view html, const SanitizeOptions& options, std::string& out);

// The same (or the text, as HtmlToText) made as the HTML comes: each call
// takes the complete tokens from the front of html (all of it when final),
// appends what they become to out and returns the bytes it took; the caller
// keeps the rest and hands it over again with what follows. Faults found
// go to faults at offset.
struct HtmlStream;
struct HtmlStreamDelete {
    void operator()(HtmlStream* s) const;
};
using HtmlStreamPtr = std::unique_ptr<HtmlStream, HtmlStreamDelete>;
enum class HtmlStreamKind : unsigned char { Page, Text };
HtmlStreamPtr StartHtmlStream(HtmlStreamKind kind, const SanitizeOptions& options);
std::size_t FeedHtmlStream(HtmlStream& s, std::string_view html, bool final, std::string& out, Faults& faults,
                           unsigned long long offset);
// Steps taken (bytes looked at, elements of the stack looked at,
// attributes compared): never more than MaxWorkPerByte per byte of HTML
// handed over, when what is left is handed over again only with as much
// again. The work fuzz target checks it.
unsigned long long HtmlStreamWork(const HtmlStream& s);
inline constexpr unsigned long long MaxWorkPerByte = 256;

// Text made safe for a parser: line ends as LF; NUL, other controls and
// noncharacters dropped (each is a parse error).
std::string CleanText(std::string_view s);

// The HTML as it is, every charset declaration in a <meta> saying UTF-8.
void RewriteCharset(std::string_view html, std::string& out);

// Where the charset values of the <meta> tags are: (offset, length) pairs.
std::vector<std::pair<std::size_t, std::size_t>> CharsetValues(std::string_view html);

// The text of the HTML: each paragraph and block on a line of its own (LF),
// cells split by tabs.
void HtmlToText(std::string_view html, std::string& out);

} // namespace qrvl::mail
