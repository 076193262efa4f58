// Fuzz target for RTF that wraps HTML: the input is taken as the body of
// such RTF (a \fromhtml1 header is put in front unless the input starts
// with "{\rtf"). Besides "no crash, no undefined behaviour" it checks that
// the default page is well-formed: every element it opens is closed in
// order, none is outside the allowlist or carries an event handler, and
// every address is of an allowed scheme.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "html5/link_scheme.h"
#include "mail/html_tokenizer.h"
#include "mail/mail_body.h"

namespace {

using namespace qrvl::mail;
using qrvl::Faults;

void Fail(const char* what, const std::string& page) {
    std::fprintf(stderr, "encapsulated_html_fuzzer: %s\n%s\n", what, page.c_str());
    std::abort();
}

int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

std::string Convert(const std::string& rtf, const MailOptions& options) {
    PreparedInput p;
    std::string out;
    if (PrepareInput(p, reinterpret_cast<const unsigned char*>(rtf.data()), rtf.size(), nullptr, nullptr, false) != 0 ||
        p.form == BodyForm::Rtf)
        return out;
    Faults faults;
    ConvertMailBody(p, options, Append, &out, faults);
    return out;
}

constexpr std::string_view Allowed[] = {
    "a",          "abbr",    "acronym", "address", "article", "aside",      "b",      "bdi",      "bdo",    "big",
    "blockquote", "br",      "caption", "center",  "cite",    "code",       "col",    "colgroup", "dd",     "del",
    "dfn",        "div",     "dl",      "dt",      "em",      "figcaption", "figure", "font",     "footer", "h1",
    "h2",         "h3",      "h4",      "h5",      "h6",      "header",     "hr",     "i",        "img",    "ins",
    "kbd",        "li",      "main",    "mark",    "nav",     "ol",         "p",      "pre",      "q",      "s",
    "samp",       "section", "small",   "span",    "strike",  "strong",     "style",  "sub",      "sup",    "table",
    "tbody",      "td",      "tfoot",   "th",      "thead",   "time",       "tr",     "tt",       "u",      "ul",
    "var",        "wbr",     "html",    "head",    "body",    "meta",
};
constexpr std::string_view Void[] = {"br", "col", "hr", "img", "wbr", "meta"};

bool In(std::string_view name, const std::string_view* list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (list[i] == name) return true;
    return false;
}

void CheckPage(const std::string& page) {
    HtmlTokenizer t;
    TokenizerStart(t, page);
    HtmlToken token;
    std::vector<std::string> open;
    while (NextHtmlToken(t, token) != HtmlTokenKind::End) {
        if (token.kind == HtmlTokenKind::Comment) Fail("a comment", page);
        if (token.kind == HtmlTokenKind::StartTag) {
            if (!In(token.name, Allowed, std::size(Allowed))) Fail("an element outside the allowlist", page);
            for (const auto& a : token.attributes) {
                if (a.name.rfind("on", 0) == 0) Fail("an event handler", page);
                if (a.name == "href" || a.name == "src") {
                    const std::string scheme = qrvl::html5::LinkSchemeOf(a.value);
                    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel" &&
                        scheme != "cid")
                        Fail("an address of a scheme not allowed", page);
                }
            }
            if (!In(token.name, Void, std::size(Void))) open.push_back(token.name);
        } else if (token.kind == HtmlTokenKind::EndTag) {
            if (open.empty() || open.back() != token.name) Fail("an end tag out of order", page);
            open.pop_back();
        }
    }
    if (!open.empty()) Fail("an element left open", page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string rtf(reinterpret_cast<const char*>(data), size);
    if (rtf.rfind("{\\rtf", 0) != 0)
        rtf = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}" + rtf;
    MailOptions options;
    CheckPage(Convert(rtf, options));
    options.remoteImages = true;
    options.fragment = true;
    CheckPage(Convert(rtf, options));
    MailOptions raw;
    raw.rawHtml = true;
    Convert(rtf, raw);
    MailOptions text;
    text.text = true;
    Convert(rtf, text);
    return 0;
}
