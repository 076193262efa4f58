// A mail body in Markdown, made as the body comes: the sanitiser's HTML of
// a body that wraps HTML, or the text of one that wraps text, told to the
// Markdown writer as document events, so that it reads as the Markdown of a
// document would.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qrvl::mail {

struct MarkdownStream;
struct MarkdownStreamDelete {
    void operator()(MarkdownStream* s) const;
};
using MarkdownStreamPtr = std::unique_ptr<MarkdownStream, MarkdownStreamDelete>;

MarkdownStreamPtr StartMarkdownStream();

// html: the sanitiser's output (well nested, inert) as it comes. Each call
// takes the complete tokens from its front (all of it when final), appends
// their Markdown to out and returns the bytes it took; the caller hands the
// rest over again with what follows.
std::size_t FeedMarkdownHtml(MarkdownStream& s, std::string_view html, bool final, std::string& out);

// text: lines ending in LF, a blank line between paragraphs; taken a whole
// line at a time (all of it when final), like FeedMarkdownHtml.
std::size_t FeedMarkdownText(MarkdownStream& s, std::string_view text, bool final, std::string& out);

} // namespace qrvl::mail
