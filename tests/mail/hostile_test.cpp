// Hostile mail bodies: characters a parser rejects in \fromtext bodies and
// style attributes, CSS that would leave the mail's place, a fragment's
// style rules kept under its wrapper (all checked by html5lib through
// check_html.py); the page (and its Markdown) made as the HTML comes in
// pieces equals that of the whole; and the work per byte stays bounded for the shapes that
// were quadratic (comments, attributes, deep nesting, held text).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/css_filter.h"
#include "mail/html_markdown.h"
#include "mail/html_sanitizer.h"
#include "mail/mail_body.h"
#include "mail_pages.h"
#include "test_support.h"

namespace qrvl::mail {
namespace {

int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

struct Body {
    int status = QRVL_OK;
    std::string out;
    Faults faults;
};

Body ConvertBody(const std::string& rtf, const MailOptions& options) {
    Body b;
    PreparedInput p;
    b.status = PrepareInput(p, reinterpret_cast<const unsigned char*>(rtf.data()), rtf.size(), nullptr, nullptr,
                            options.strict);
    if (b.status == QRVL_OK) b.status = ConvertMailBody(p, options, Append, &b.out, b.faults);
    return b;
}

MailOptions Options(bool text, bool fragment) {
    MailOptions o;
    o.text = text;
    o.fragment = fragment;
    return o;
}

const std::string Replacement = "\xEF\xBF\xBD";

// C1 controls, DEL and noncharacters in a \fromtext body become U+FFFD, as
// in a document's text; NUL is dropped.
TEST(HostileMail, TextBodiesLoseCharactersAParserRejects) {
    struct Case {
        const char* body;
        std::string text;
    } cases[] = {
        {"a\\u133?b\\u-2?c", "a" + Replacement + "b" + Replacement + "c"},
        {"\\u159?\\u-1?\\u-560?", Replacement + Replacement + Replacement},
        {"x\x7Fy", "x" + Replacement + "y"},
        {"caf\\'e9 \\'85", "caf\xC3\xA9 \xE2\x80\xA6"}, // 0x85 in windows-1252 is an ellipsis
        {"a\\u0?b", "ab"},
    };
    for (const auto& c : cases) {
        const std::string rtf = std::string("{\\rtf1\\ansi\\ansicpg1252\\fromtext ") + c.body + "}";
        EXPECT_EQ(ConvertBody(rtf, Options(true, false)).out, c.text) << c.body;
        EXPECT_EQ(ConvertBody(rtf, Options(false, true)).out, c.text.empty() ? "" : "<p>" + c.text + "</p>\n")
            << c.body;
    }
}

TEST(HostileMail, StyleAttributesAndSheetsKeepTheirPlace) {
    struct Case {
        const char* html;
        const char* fragment; // inside the wrapper
    } cases[] = {
        {"<p style=\"font-family:a&#x81;b\">x</p>", "<p style=\"font-family: ab\">x</p>"},
        {"<p style=\"font-family:a&#x7F;b;color:red\">x</p>", "<p style=\"font-family: ab; color: red\">x</p>"},
        {"<p style=\"font-family:a&#xFFFE;b\">x</p>", "<p style=\"font-family: ab\">x</p>"},
        {"<p style=\"font-family:a\xC2\x85"
         "b\">x</p>",
         "<p style=\"font-family: ab\">x</p>"},
        {"<p style=\"position:fixed;top:0;left:0\">x</p>", "<p style=\"top: 0; left: 0\">x</p>"},
        {"<p style=\"POSITION : Sticky\">x</p>", "<p>x</p>"},
        {"<p style=\"position:-webkit-sticky\">x</p>", "<p>x</p>"},
        {"<p style=\"position:relative\">x</p>", "<p style=\"position: relative\">x</p>"},
        {"<style>body{display:none}</style>x", "<style>.qrvl-mail { display: none }\n</style>x"},
        {"<style>p{position:fixed;color:red}</style>", "<style>.qrvl-mail p { color: red }\n</style>"},
    };
    for (const auto& c : cases) {
        std::string out;
        SanitizeOptions o;
        o.fragment = true;
        SanitizeHtml(c.html, o, out);
        EXPECT_EQ(out, std::string("<div class=\"qrvl-mail\">") + c.fragment + "</div>") << c.html;
    }
}

TEST(HostileMail, FragmentSheetsAreScoped) {
    struct Case {
        const char* css;
        const char* scoped;
    } cases[] = {
        {"body{a:b}", ".qrvl-mail { a: b }\n"},
        {"html body p, :root{a:b}", ".qrvl-mail p, .qrvl-mail { a: b }\n"},
        {"*{a:b}", ".qrvl-mail * { a: b }\n"},
        {"HTML{a:b}", ".qrvl-mail { a: b }\n"},
        {"body.x p{a:b}", ".qrvl-mail body.x p { a: b }\n"},
        {"~ p, + q{a:b}", ""},
        {"body ~ p, p{a:b}", ".qrvl-mail p { a: b }\n"},
        {"a:is(p, q), [title=\"x,y\"]{a:b}", ".qrvl-mail a:is(p, q), .qrvl-mail [title=\"x,y\"] { a: b }\n"},
        {"@media print{body{a:b}}", "@media print {\n.qrvl-mail { a: b }\n}\n"},
        {"body ~ p{a:b}", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterStylesheet(c.css, FragmentScope), c.scoped) << c.css;
    EXPECT_EQ(FilterStylesheet("body{a:b}"), "body { a: b }\n"); // a page keeps its own selectors
}

// Feeds html in pieces of size step as the mail path does: what a call
// does not take is handed over again with the next piece.
std::string Streamed(std::string_view html, HtmlStreamKind kind, bool fragment, std::size_t step) {
    SanitizeOptions o;
    o.fragment = fragment;
    HtmlStreamPtr s = StartHtmlStream(kind, o);
    std::string held, out;
    Faults faults;
    for (std::size_t at = 0; at < html.size(); at += step) {
        held.append(html.substr(at, step));
        held.erase(0, FeedHtmlStream(*s, held, false, out, faults, 0));
    }
    FeedHtmlStream(*s, held, true, out, faults, 0);
    return out;
}

// The Markdown of a sanitised page handed over in pieces of size step.
std::string MarkdownInPieces(std::string_view page, std::size_t step) {
    MarkdownStreamPtr s = StartMarkdownStream();
    std::string held, out;
    for (std::size_t at = 0; at < page.size(); at += step) {
        held.append(page.substr(at, step));
        held.erase(0, FeedMarkdownHtml(*s, held, false, out));
    }
    FeedMarkdownHtml(*s, held, true, out);
    return out;
}

TEST(HostileMail, PiecesMakeTheSamePageAsTheWhole) {
    const std::string inputs[] = {
        "<html><head><style>p{color:red}</style></head><body><p>Caf\xC3\xA9 &amp; &eacute;t&eacute; &#x263A;</p>",
        "<!-- a -- b --> x <!--->y<!-- c --!>z<!--- d --->w <!doctype html><?pi x?></ br>",
        "<p title='a > b' class=c>t</p><script>if (a</b) x()</script >q<textarea>&lt;/p&gt;</textarea>",
        "<table><tr><td>a<td>b<tr><th>c</table><ul><li>1<li>2</ul><pre>\nx\n</pre><br><img alt=a src=x>",
        "<div><b><i>deep</b></i></div><h1>a<h2>b</h1><dl><dt>t<dd>d</dl>text with trailing space   \n\n",
        "plain &notin; &notit; &am &#65 &#x; text <a href=\"https://e.com/?a&amp;b\">l</a> < 3 and 4 >",
        "<style>@media screen{p{a:b}} q{c:d}</style><plaintext><p>all text",
    };
    for (const std::string& html : inputs) {
        for (HtmlStreamKind kind : {HtmlStreamKind::Page, HtmlStreamKind::Text}) {
            for (bool fragment : {false, true}) {
                std::string whole;
                SanitizeOptions o;
                o.fragment = fragment;
                if (kind == HtmlStreamKind::Page)
                    SanitizeHtml(html, o, whole);
                else
                    HtmlToText(html, whole);
                for (std::size_t step :
                     {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{16}})
                    EXPECT_EQ(Streamed(html, kind, fragment, step), whole) << html << " step " << step;
            }
        }
        std::string page;
        SanitizeOptions o;
        o.fragment = true;
        SanitizeHtml(html, o, page);
        const std::string markdown = MarkdownInPieces(page, page.size());
        for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{16}})
            EXPECT_EQ(MarkdownInPieces(page, step), markdown) << html << " step " << step;
    }
}

// The shapes that were quadratic, at a modest size: the steps taken per
// byte of HTML stay under a fixed bound (the same bound the work fuzz
// target checks), and nesting past the limit is reported.
TEST(HostileMail, WorkPerByteIsBounded) {
    auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string attributes = "<p";
    for (int i = 0; i < 20000; ++i) attributes += " a" + std::to_string(i) + "=1";
    attributes += ">x";
    const std::string shapes[] = {
        repeat("<!-- c -->", 20000),
        repeat("<!-- c --!>", 20000),
        attributes,
        repeat("<b>", 20000) + repeat("</i>", 20000),
        repeat("<span>", 20000) + "</h1><dd>" + repeat("<li>", 2000),
        repeat("<table><tr><td>", 3000) + repeat("</td>", 3000),
        "<x " + repeat("a\r\n", 20000),
        repeat("&", 100000),
        "<style>" + repeat("p{a:b}", 20000),
    };
    for (const std::string& html : shapes) {
        for (std::size_t step : {std::size_t{4096}, html.size()}) {
            SanitizeOptions o;
            HtmlStreamPtr s = StartHtmlStream(HtmlStreamKind::Page, o);
            std::string held, out;
            Faults faults;
            // Fed as the mail path feeds it: what is left waits for as
            // much again (at least a step) before it is handed over.
            std::size_t due = step;
            for (std::size_t at = 0; at < html.size(); at += step) {
                held.append(html.substr(at, step));
                if (held.size() < due) continue;
                held.erase(0, FeedHtmlStream(*s, held, false, out, faults, 0));
                due = held.size() + std::max(held.size(), step);
            }
            FeedHtmlStream(*s, held, true, out, faults, 0);
            EXPECT_LE(HtmlStreamWork(*s), MaxWorkPerByte * html.size()) << html.substr(0, 40);
        }
    }
    std::string deep, out;
    deep = repeat("<div>", 1000) + "x" + repeat("</div>", 1000);
    SanitizeOptions o;
    HtmlStreamPtr s = StartHtmlStream(HtmlStreamKind::Page, o);
    Faults faults;
    FeedHtmlStream(*s, deep, true, out, faults, 7);
    EXPECT_EQ(faults.count, 1u);
    EXPECT_EQ(faults.first, QRVL_NESTING_TOO_DEEP);
    EXPECT_EQ(faults.firstOffset, 7u);
    EXPECT_EQ(out.find(repeat("<div>", MaxOpenElements - 2)), std::string::npos);
    EXPECT_NE(out.find(repeat("<div>", MaxOpenElements - 3) + "x" + repeat("</div>", MaxOpenElements - 3)),
              std::string::npos);
}

#ifdef QRVL_MAIL_PYTHON
// Pages and fragments of hostile bodies through html5lib and the allowlist;
// fragments also have every style rule under the wrapper.
TEST(HostileMail, PagesParseCleanAndFragmentsStayInside) {
    const char* bodies[] = {
        ("{\\*\\htmltag <style>body{display:none} *{color:red} html, :root p{a:b} ~ p{c:d}</style>}"
         "{\\*\\htmltag <p style=\"position:fixed;inset:0;font-family:a&#x81;b\">}cover{\\*\\htmltag </p>}"),
        "{\\*\\htmltag <p title=\"a&#x7F;b&#xFFFE;c\" style=\"x:\\u133?y\">}t{\\*\\htmltag </p>}",
        "{\\*\\htmltag <div><div><div><b>}x{\\*\\htmltag </i></h1><dd>}",
    };
    const char* texts[] = {
        "a\\u133?b\\u-2?c\\u159?\\u-1?\\u-560?d\x7F"
        "e\\par f"};
    qrvl::test::TempDir dir;
    std::vector<std::filesystem::path> pages, fragments;
    auto write = [&](std::vector<std::filesystem::path>& into, const std::string& rtf, bool fragment) {
        into.push_back(dir / ("p" + std::to_string(pages.size() + fragments.size()) + ".html"));
        qrvl::test::WriteFile(into.back(), ConvertBody(rtf, Options(false, fragment)).out);
    };
    for (const char* body : bodies) {
        const std::string rtf = std::string("{\\rtf1\\ansi\\fromhtml1 ") + body + "}";
        write(pages, rtf, false);
        write(fragments, rtf, true);
    }
    for (const char* body : texts) {
        const std::string rtf = std::string("{\\rtf1\\ansi\\fromtext ") + body + "}";
        write(pages, rtf, false);
        write(fragments, rtf, true);
    }
    EXPECT_TRUE(test::PagesParseClean(pages));
    EXPECT_TRUE(test::PagesParseClean(fragments, true));
}
#endif

} // namespace
} // namespace qrvl::mail
