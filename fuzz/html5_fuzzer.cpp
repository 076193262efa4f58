// Fuzz target for the html5 profile, driven on memory.
//
// Besides "no crash, no leak, no undefined behaviour" it checks what every
// input must satisfy: the page is well-formed (every element closed and
// properly nested, nothing but escaped text between tags, UTF-8 a parser
// accepts), converting twice gives the same bytes, and reading the input
// through a callback in small pieces changes nothing. Its Markdown mode
// checks the same of the Markdown, and the escaping: the input's printable
// ASCII as text, escaped and rendered back by cmark-gfm (tables and
// strikethrough on) in a paragraph and in a heading, shows exactly its
// characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "html5/convert.h"
#include "html5/markdown_text.h"
#include "wellformed.h"

namespace {

void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "html5_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

struct Source {
    const std::uint8_t* data;
    std::size_t size, at, piece;
};

long long Read(void* buffer, std::size_t size, void* user) {
    Source& s = *static_cast<Source*>(user);
    const std::size_t n = std::min(std::min(size, s.piece), s.size - s.at);
    if (n > 0) std::memcpy(buffer, s.data + s.at, n);
    s.at += n;
    return static_cast<long long>(n);
}

int Run(const qrvl::html5::Input& in, unsigned flags, int format, std::string& out, qrvl_result& result) {
    qrvl_options options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, format, flags, nullptr, nullptr};
    result = qrvl_result{sizeof(qrvl_result), 0, 0, 0, 0, nullptr, 0};
    return qrvl::html5::Convert(in, options, Append, &out, result);
}

// Markdown rendered to HTML by cmark-gfm with the table and strikethrough extensions.
std::string RenderMarkdown(const std::string& markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
    for (const char* name : {"table", "strikethrough"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* html = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
    std::string out = html;
    cmark_get_default_mem_allocator()->free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return out;
}

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The text, escaped, in a paragraph and in a heading, renders as itself
// (less the white space a paragraph's end and a heading's edges drop).
void CheckEscaping(const std::string& text) {
    using qrvl::html5::LinePlace;
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    if (trimmed.empty()) return;
    std::string markdown;
    LinePlace place = LinePlace::Start;
    qrvl::html5::AppendMarkdownText(markdown, text, place);
    std::string want = "<p>" + HtmlEscaped(trimmed) + "</p>\n";
    std::string got = RenderMarkdown(markdown);
    if (got != want) Fail("escaped text renders otherwise:", markdown + " -> " + got);
    std::size_t start = 0;
    while (start < trimmed.size() && (trimmed[start] == ' ' || trimmed[start] == '\t')) ++start;
    markdown = "# ";
    place = LinePlace::Inside;
    qrvl::html5::AppendMarkdownText(markdown, text, place, true);
    want = "<h1>" + HtmlEscaped(trimmed.substr(start)) + "</h1>\n";
    got = RenderMarkdown(markdown);
    if (got != want) Fail("escaped heading renders otherwise:", markdown + " -> " + got);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the flags, so that every mode is fuzzed.
    unsigned flags = 0;
    if (size > 0) {
        flags = data[0] & (QRVL_FLAG_FRAGMENT | QRVL_FLAG_KEEP_HEADERS | QRVL_FLAG_NO_STYLE);
        ++data;
        --size;
    }
    qrvl::html5::Input in;
    in.data = data;
    in.size = size;
    std::string page, again, streamed, text;
    qrvl_result r1, r2, r3, r4;
    const int status = Run(in, flags, QRVL_FORMAT_HTML, page, r1);
    if (status != QRVL_OK && status != QRVL_NOT_RTF && status != QRVL_COMPOUND_FILE && status != QRVL_TNEF)
        Fail("a status that repaired input never gives:", std::to_string(status));
    if (status == QRVL_OK) {
        const std::string problem = qrvl::html5::CheckWellFormed(page);
        if (!problem.empty()) Fail("page not well-formed:", problem);
    } else if (!page.empty()) {
        Fail("a refused input wrote output");
    }
    if (Run(in, flags, QRVL_FORMAT_HTML, again, r2) != status || again != page) Fail("two conversions differ");
    Source source{data, size, 0, 1 + size % 7};
    qrvl::html5::Input stream;
    stream.read = Read;
    stream.readUser = &source;
    if (Run(stream, flags, QRVL_FORMAT_HTML, streamed, r3) != status || streamed != page || r3.repairs != r1.repairs ||
        r3.first_fault != r1.first_fault) {
        std::size_t at = 0;
        while (at < page.size() && at < streamed.size() && page[at] == streamed[at]) ++at;
        Fail("a streamed conversion differs:",
             "repairs " + std::to_string(r1.repairs) + "/" + std::to_string(r3.repairs) + ", first fault " +
                 std::to_string(r1.first_fault) + "/" + std::to_string(r3.first_fault) + ", pages part at byte " +
                 std::to_string(at));
    }
    if (Run(in, flags, QRVL_FORMAT_TEXT, text, r4) != status) Fail("text output gives another status");

    // Markdown: the same status, the same bytes twice and streamed.
    std::string markdown, markdownAgain, markdownStreamed;
    if (Run(in, flags, QRVL_FORMAT_MARKDOWN, markdown, r4) != status) Fail("Markdown gives another status");
    if (Run(in, flags, QRVL_FORMAT_MARKDOWN, markdownAgain, r4) != status || markdownAgain != markdown)
        Fail("two Markdown conversions differ");
    source.at = 0;
    if (Run(stream, flags, QRVL_FORMAT_MARKDOWN, markdownStreamed, r4) != status || markdownStreamed != markdown)
        Fail("a streamed Markdown conversion differs");
    std::string printable;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] >= 0x20 && data[i] < 0x7F) printable += static_cast<char>(data[i]);
    CheckEscaping(printable);
    return 0;
}
