// The HTML of mail bodies: the allowlist re-serialiser (cases and an
// adversarial table), the charset rewrite of raw output, the text of the
// HTML, the CSS filter, the link scheme table and the tokenizer's states.
// Every page made here is also parsed by html5lib (HtmlPagesParseClean).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "html5/link_scheme.h"
#include "mail/css_filter.h"
#include "mail/html_sanitizer.h"
#include "mail/html_tokenizer.h"
#include "mail_pages.h"
#include "test_support.h"

namespace qrvl::mail {
namespace {

// The content of a fragment, its wrapper checked and taken off.
std::string Fragment(std::string_view html, bool remoteImages = false) {
    std::string out;
    SanitizeOptions o;
    o.fragment = true;
    o.remoteImages = remoteImages;
    SanitizeHtml(html, o, out);
    const std::string open = "<div class=\"qrvl-mail\">", close = "</div>";
    // These are EXPECT checks, which record a failure and carry on, so a wrong wrapper is reported
    // with the input and the function still returns something to compare.
    EXPECT_EQ(out.substr(0, open.size()), open) << html;
    EXPECT_GE(out.size(), open.size() + close.size()) << html;
    // Stops here when the output cannot hold both wrapper tags. The 23 characters of the opening
    // tag and the 6 of the closing one make 29; below that the unsigned subtractions further down
    // could wrap round and substr could throw.
    if (out.size() < open.size() + close.size()) return out;
    EXPECT_EQ(out.substr(out.size() - close.size()), close) << html;
    // For example, content "ab" gives 31 characters in all, and substr(23, 2) returns just "ab".
    return out.substr(open.size(), out.size() - open.size() - close.size());
}

// Leaves the fragment option at its default, so the result is a whole document with a doctype,
// head and body. The adversarial test and the html5lib test both build their pages through it.
std::string Page(std::string_view html, bool remoteImages = false) {
    std::string out;
    SanitizeOptions o;
    o.remoteImages = remoteImages;
    SanitizeHtml(html, o, out);
    return out;
}

// One row: a label for the failure message, the input, and the exact output wanted.
// HtmlText.BlocksLinesAndCells uses the same struct with plain text as the expected value.
struct SanitizeCase {
    const char* name;
    const char* html;
    const char* expected;
};

// Expected strings leave out the wrapper, since Fragment takes it off. The rows also become pages
// in HtmlPagesParseClean, so a new row is checked there too. The "controls dropped" input is split
// into several literals because a hex escape takes every hex digit after it: "\x01b" in one
// literal would be the single character 0x1B. In "noscript trick" the content of noscript ends at
// the first </noscript>, even inside a quoted title; the image then goes, and only the quote and
// the escaped '>' remain as text.
const SanitizeCase SanitizeCases[] = {
    {"kept markup", "<p>Hello <b>world</b></p>", "<p>Hello <b>world</b></p>"},
    {"script dropped with its text", "<p>a<script>alert(1)</script>b</p>", "<p>ab</p>"},
    {"uppercase script", "<P>a<SCRIPT>alert(1)</SCRIPT>b</P>", "<p>ab</p>"},
    {"event handler", "<p onclick=\"x()\" class=\"c\">a</p>", "<p class=\"c\">a</p>"},
    {"javascript link becomes text", "<a href=\"javascript:alert(1)\">x</a>", "x"},
    {"hidden javascript link", "<a href=\" jav&#x09;ascript:alert(1)\">x</a>", "x"},
    {"https link kept, target dropped", "<a href=\"https://e.com/?a=1&amp;b=2\" target=\"_blank\">x</a>",
     "<a href=\"https://e.com/?a=1&amp;b=2\">x</a>"},
    {"mailto and tel kept", "<a href=\"mailto:a@b.c\">m</a><a href='tel:+1'>t</a>",
     "<a href=\"mailto:a@b.c\">m</a><a href=\"tel:+1\">t</a>"},
    {"file link becomes text", "<a href=\"file://server/share/x.doc\">doc</a>", "doc"},
    {"relative link becomes text", "<a href=\"/etc/passwd\">p</a> <a href=\"#top\">t</a>", "p t"},
    {"remote image dropped, alt kept", "<img src=\"http://tracker/p.gif\" alt=\"logo\">", "logo"},
    {"cid image kept", "<img src=\"cid:image001.png@01D\" width=\"10\" onerror=\"x\">",
     "<img width=\"10\" src=\"cid:image001.png@01D\">"},
    {"data image dropped", "<img src=\"data:image/png;base64,AAAA\">", ""},
    {"style declarations filtered",
     "<p style=\"color:red; background:url(http://x/y.png); width: expression(1)\">a</p>",
     "<p style=\"color: red\">a</p>"},
    {"style attribute with nothing safe", "<p style=\"behavior: url(x.htc)\">a</p>", "<p>a</p>"},
    {"style sheet filtered",
     "<style><!-- @import url(x.css); p.a {color: red} @font-face {font-family: X} "
     "@media screen { div { margin: 0; background: url(y) } } --></style>",
     "<style>.qrvl-mail p.a { color: red }\n@media screen {\n.qrvl-mail div { margin: 0 }\n}\n</style>"},
    {"text in a table goes into a cell", "<table>x<tr><td>a</table>",
     "<table><tbody><tr><td>x</td></tr><tr><td>a</td></tr></tbody></table>"},
    {"cell without a row", "<table><td>a<td>b</table>", "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"},
    {"table part outside a table", "<td>a</td><tr>b", "ab"},
    {"block closes a paragraph", "<p>a<div>b</div>", "<p>a</p><div>b</div>"},
    {"paragraph in a paragraph", "<p><b>a<p>b", "<p><b>a</b></p><p>b</p>"},
    {"list items close each other", "<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
    {"nested list keeps its item open", "<ul><li>a<ul><li>b</ul></ul>", "<ul><li>a<ul><li>b</li></ul></li></ul>"},
    {"form controls dropped", "<form action=\"http://x\"><input name=\"a\">t<button>b</button></form>", "tb"},
    {"frames and objects dropped", "<iframe src=\"http://x\">y</iframe><object data=\"x\">o</object>z", "z"},
    {"base and meta dropped", "<base href=\"http://evil/\"><meta http-equiv=\"refresh\" content=\"0\">a", "a"},
    {"comments dropped", "a<!-- c --><!--[if gte mso 9]><xml>x</xml><![endif]-->b", "ab"},
    {"svg dropped with content", "<svg><script>x</script><text>t</text></svg>after", "after"},
    {"escaped text stays text", "&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"references decoded", "caf&eacute; &#8217; &amp; &nbsp;", "caf\xC3\xA9 \xE2\x80\x99 &amp; \xC2\xA0"},
    {"end tag br", "a</br>b", "a<br>b"},
    {"unknown elements unwrapped", "<o:p>x</o:p><foo bar=\"1\">y</foo>", "xy"},
    {"link in a link", "<a href=\"http://a\">1<a href=\"http://b\">2</a>",
     "<a href=\"http://a\">1</a><a href=\"http://b\">2</a>"},
    {"heading in a heading", "<h1>a<h2>b", "<h1>a</h1><h2>b</h2>"},
    {"line break after pre kept", "<pre>\nx</pre>", "<pre>\n\nx</pre>"},
    {"controls dropped",
     "a\x01"
     "b\x7f"
     "c\r\nd",
     "abc\nd"},
    {"stray end tags dropped", "</div></p>a</td>", "a"},
    {"head content", "<html><head><title>T</title><style>p{color:blue}</style></head><body>x</body></html>",
     "<style>.qrvl-mail p { color: blue }\n</style>x"},
    {"repeated attribute keeps the first", "<p title=\"a\" title=\"b\">x</p>", "<p title=\"a\">x</p>"},
    {"quote in an attribute", "<p title='say \"hi\"'>x</p>", "<p title=\"say &quot;hi&quot;\">x</p>"},
    {"unclosed elements closed at the end", "<div><b>x", "<div><b>x</b></div>"},
    {"plaintext drops the rest", "a<plaintext><b>b", "a"},
    {"noscript trick", "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">", "\"&gt;"},
};

TEST(HtmlSanitizer, Cases) {
    // The comparison is exact, so attribute order, quoting and inserted elements such as tbody are
    // part of what a row fixes. A failing row does not stop the rows after it.
    for (const auto& c : SanitizeCases) EXPECT_EQ(Fragment(c.html), c.expected) << c.name;
}

TEST(HtmlSanitizer, RemoteImagesOnlyWithTheFlag) {
    const char* html = "<img src=\"https://tracker/p.gif\" alt=\"x\">";
    // With the flag off the image is replaced by its alt text, so the reader still sees "x".
    EXPECT_EQ(Fragment(html, false), "x");
    // The src comes out after alt although the input has it first; the "cid image kept" row shows
    // the same order with width.
    EXPECT_EQ(Fragment(html, true), "<img alt=\"x\" src=\"https://tracker/p.gif\">");
}

TEST(HtmlSanitizer, PageHasItsOwnHeadAndCharset) {
    // The sender's declaration names windows-1252, but the page that is written is UTF-8. If that
    // meta came through, the head would hold two declarations that contradict each other.
    std::string page = Page("<html><head><meta charset=\"windows-1252\"></head><body><p>x</p></body></html>");
    EXPECT_EQ(
        page,
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n");
}

// Script, handlers and other active content in every position a sender
// could put them; none may come through.
std::vector<std::string> AdversarialHtml() {
    // These inputs have no expected output of their own: the test below only looks for forbidden
    // substrings in the pages made from them. An input whose visible text holds a forbidden word,
    // such as "javascript" in a paragraph, would therefore fail even when it is correctly escaped.
    // The list is built anew on each call and is also used by HtmlPagesParseClean.
    return {
        "<script>alert(1)</script>",
        "<scr<script>ipt>alert(1)</script>",
        "<SCRIPT SRC=http://x/x.js></SCRIPT>",
        "<script\n>alert(1)</script\n>",
        "<img src=x onerror=alert(1)>",
        "<img src=\"cid:a\" onerror=\"alert(1)\" ONLOAD='x'>",
        "<body onload=alert(1)>text",
        "<svg onload=alert(1)><circle/></svg>",
        "<a href=\"  JaVaScRiPt:alert(1)\">x</a>",
        "<a href=\"java\nscript:alert(1)\">x</a>",
        "<a href=\"&#106;avascript:alert(1)\">x</a>",
        "<a href=\"vbscript:msgbox(1)\">x</a>",
        "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>",
        "<style>body{background:url(javascript:alert(1))}</style>",
        "<style>@import 'http://x/x.css';</style>",
        "<style>p{behavior:url(x.htc)} q{-moz-binding:url(x.xml#x)}</style>",
        "<style>p{color:red}</style><style>x{background:u\\72l(x)}</style>",
        "<div style=\"width: expression(alert(1))\">x</div>",
        "<div style=\"background-image: URL(http://x/track.gif)\">x</div>",
        "<div style=\"background: u\\rl(x)\">x</div>",
        "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
        "<link rel=stylesheet href=\"http://x/x.css\">",
        "<object data=\"x.swf\"><param name=a value=b></object>",
        "<embed src=\"x.swf\">",
        "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>",
        "<form><button formaction=\"javascript:alert(1)\">x</button></form>",
        "<math><mi xlink:href=\"javascript:alert(1)\">x</mi></math>",
        "<isindex action=javascript:alert(1) type=image>",
        "<xmp><script>alert(1)</script></xmp>",
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
        "<textarea></textarea><script>alert(1)</script>",
        "<title><script>alert(1)</script></title>",
        "<!--<script>alert(1)</script>-->",
        "<![CDATA[<script>alert(1)</script>]]>",
        "<p <script>alert(1)</script>>x</p>",
        "<table><tr><td onmouseover=alert(1)>x</td></tr></table>",
        "<table background=\"javascript:alert(1)\"><tr><td>x</table>",
        "<frameset onload=alert(1)><frame src=x></frameset>",
        "<base href=\"javascript:alert(1)//\"><a href=\"/x\">x</a>",
        "<template><script>alert(1)</script></template>",
        "<select><option><script>alert(1)</script></select>",
        "<a href=\"http://ok\" onclick=\"alert(1)\" style=\"color:red\">x</a>",
        "<div id=\"x\" name=\"y\" data-x=\"1\" on=\"1\" onfocus=alert(1) autofocus tabindex=1>x</div>",
        "<img src=\"http://x/a.gif\" srcset=\"javascript:alert(1)\" usemap=\"#m\"><map name=m><area "
        "href=javascript:x></map>",
        "<video src=x onerror=alert(1)><source src=x></video><audio src=x>",
        "<p>a</p><script",
        "<p>a</p><script>alert(1)",
        "<a href=\"http://x\"<script>>x</a>",
    };
}

TEST(HtmlSanitizer, AdversarialInputsLoseEveryActivePart) {
    // Entries must be lower case, because they are searched for in a lower-cased copy of the page.
    // "<meta http" is spelled out that far because every page has its own <meta charset>, which a
    // bare "<meta" would match. "<frame" also covers "<frameset", and the lone backslash catches
    // CSS escapes such as u\72l(x), which a search for "url(" would miss. "alert(1)" is not
    // listed, so it may come through as plain text.
    const char* forbidden[] = {"<script",     "javascript", "vbscript",    "onerror",    "onload",  "onclick",
                               "onmouseover", "onfocus",    "expression(", "url(",       "<iframe", "<object",
                               "<embed",      "<form",      "<base",       "<meta http", "<link",   "<svg",
                               "<math",       "behavior",   "binding",     "@import",    "srcdoc",  "formaction",
                               "<frame",      "<video",     "<audio",      "<area",      "srcset",  "\\"};
    for (const std::string& html : AdversarialHtml()) {
        // Allowing remote images must not let anything else through, so the same list applies with
        // the flag on; it holds no entry for http addresses, which are then expected in image
        // sources.
        for (bool remote : {false, true}) {
            std::string out = Page(html, remote);
            std::string lower = out;
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF, and UTF-8 bytes above 0x7F are negative where char is signed.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Searches the lower-cased copy but prints the page as it was written, so the message
            // shows the real output.
            for (const char* bad : forbidden) EXPECT_EQ(lower.find(bad), std::string::npos) << html << "\n-> " << out;
        }
    }
}

// A row without a label, so the input itself serves as the failure message. The CSS tests reuse
// it, with CSS rather than HTML in the html field.
struct CharsetCase {
    const char* html;
    const char* expected;
};

TEST(RawHtml, OnlyTheCharsetDeclarationChanges) {
    // Only the charset value is replaced: in "charset = 'koi8-r'" the spaces and the single quotes
    // stay where they were. The word charset in running text or in a <metadata> tag is left alone,
    // which shows that the whole tag name has to match. The onclick row comes out unchanged
    // because this rewrite does not filter markup.
    const CharsetCase cases[] = {
        {"<meta charset=\"windows-1252\"><p>x</p>", "<meta charset=\"UTF-8\"><p>x</p>"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"},
        {"<meta charset = 'koi8-r' >", "<meta charset = 'UTF-8' >"},
        {"<meta content=\"text/html;charset=us-ascii\" http-equiv=Content-Type>",
         "<meta content=\"text/html;charset=UTF-8\" http-equiv=Content-Type>"},
        {"<p>charset=latin1</p><metadata charset=x>", "<p>charset=latin1</p><metadata charset=x>"},
        {"<p onclick=x>no meta</p><script>1</script>", "<p onclick=x>no meta</p><script>1</script>"},
        {"<meta name=x>", "<meta name=x>"},
    };
    for (const auto& c : cases) {
        std::string out;
        RewriteCharset(c.html, out);
        EXPECT_EQ(out, c.expected) << c.html;
    }
}

TEST(HtmlText, BlocksLinesAndCells) {
    // A block ends its line with one line break, and text outside a block gets one at the end of
    // the input too, but empty input gives no lone line break. Cells in a row are separated by a
    // tab with none after the last: cells a and b, then c in a second row, give "a\tb\nc\n". White
    // space is collapsed to one space except inside pre.
    const SanitizeCase cases[] = {
        {"paragraphs", "<p>one</p><p>two</p>", "one\ntwo\n"},
        {"heading and list", "<h1>T</h1><ul><li>a</li><li>b</li></ul>end", "T\na\nb\nend\n"},
        {"white space collapsed", "<div>a  \n b</div>", "a b\n"},
        {"line breaks", "a<br>b<br/>c", "a\nb\nc\n"},
        {"table cells", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\nc\n"},
        {"script and style and title dropped", "<title>T</title><style>p{}</style><script>x</script>body", "body\n"},
        {"pre kept", "<pre>a  b\n c</pre>", "a  b\n c\n"},
        {"references", "&lt;tag&gt; &amp;", "<tag> &\n"},
        {"image alt", "see <img src=\"cid:x\" alt=\"logo\"> here", "see logo here\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        HtmlToText(c.html, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(CssFilter, Declarations) {
    // An expected empty string means that no declaration was kept. In the second row the property
    // name is lower-cased while the value keeps its case, the empty declaration between the two
    // semicolons vanishes, and the semicolon inside the quotes does not split the value. A refused
    // declaration goes as a whole and its neighbours stay: of margin, behavior and padding, the
    // first and last survive. Functions that can load something are refused in several spellings,
    // not just url().
    const CharsetCase cases[] = {
        {"color: red", "color: red"},
        {"COLOR:Red;;font-family:'A;B', serif", "color: Red; font-family: 'A;B', serif"},
        {"background:url(x)", ""},
        {"background: URL ( x )", ""},
        {"width:expression(1)", ""},
        {"x:1/*c*/", ""},
        {"font-family: \"a\\\"b\"", ""},
        {"margin: 0; behavior: url(a); padding: 1px", "margin: 0; padding: 1px"},
        {"no colon here", ""},
        {"a b: c", ""},
        {"content: '<'", ""},
        {"background: SRC(\"http://x/p.gif\"); color: red", "color: red"},
        {"filter: progid:DXImageTransform.Microsoft.AlphaImageLoader(src='http://x/p.png')", ""},
        {"background-image: -webkit-image-set('a.png' 1x)", ""},
    };
    // The kept declarations are joined with "; " and have no semicolon after the last one.
    for (const auto& c : cases) EXPECT_EQ(FilterDeclarations(c.html), c.expected) << c.html;
}

TEST(CssFilter, Stylesheets) {
    // Selectors come out without the .qrvl-mail prefix here, because no scope is passed in; the
    // prefixed form is covered by the style rows of SanitizeCases. Input that ends early has its
    // open blocks closed, so "@media print{p{x:1}" gets both braces. A refused selector or at-rule
    // takes its block along, and reading goes on with the next rule: "p<b{a:b} q{a:b}" leaves only
    // q. A rule left with no declarations is not written.
    const CharsetCase cases[] = {
        {"p{color:red}", "p { color: red }\n"},
        {"p{color:red", "p { color: red }\n"},
        {"@media print{p{x:1}", "@media print {\np { x: 1 }\n}\n"},
        {"@media screen and (max-width: 1px) { a { b: c } }", "@media screen and (max-width: 1px) {\na { b: c }\n}\n"},
        {"@font-face{src:url(x)} @page{margin:0} @import 'x'; p{a:b}", "p { a: b }\n"},
        {"@media url(x) { p { a: b } }", ""},
        {"p<b{a:b} q{a:b}", "q { a: b }\n"},
        {"}}p{a:b}", "p { a: b }\n"},
        {"/* c */ p /* d */ {a:b}", ""}, // a comment in a selector: dropped
        {"@", ""},
        {"p{", ""},
        {"<!-- p{a:b} -->", "p { a: b }\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterStylesheet(c.html), c.expected) << c.html;
}

TEST(LinkScheme, TableAndParsing) {
    // The scheme is expected as a browser would see it: lower case, with leading spaces and
    // control characters skipped and a tab inside it removed. It is empty when a slash comes
    // before the colon or the first character is a digit, and a link without a scheme is refused
    // in mail. "cid" is recognised but refused as a link, although the sanitizer keeps it as an
    // image source.
    struct Case {
        const char* url;
        const char* scheme;
        bool mail;
    } cases[] = {
        {"http://a", "http", true},
        {"HTTPS://a", "https", true},
        {"  mailto:x@y", "mailto", true},
        {"tel:+1", "tel", true},
        {"ftp://x", "ftp", false},
        {"file:///c:/x", "file", false},
        {"java\tscript:x", "javascript", false},
        {"\x01javascript:x", "javascript", false},
        {"data:text/html,x", "data", false},
        {"/relative", "", false},
        {"relative/path:x", "", false},
        {"1http://x", "", false},
        {"", "", false},
        {"cid:x", "cid", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html5::LinkSchemeOf(c.url), c.scheme) << c.url;
        EXPECT_EQ(html5::LinkAllowedInMail(c.url), c.mail) << c.url;
    }
    // Checks the table itself, so a row added later is covered without a new case here.
    for (unsigned i = 0; i < html5::LinkSchemeCount; ++i) {
        const auto& r = html5::LinkSchemes[i];
        // This is an implication: a row allowed in mail must also be allowed in documents, while
        // the reverse need not hold.
        EXPECT_TRUE(!r.inMail || r.inDocuments) << r.scheme << ": mail is the stricter column";
        // Compares addresses, not contents, so the lookup has to return this very row. Two rows
        // with the same scheme could not both pass.
        EXPECT_EQ(html5::FindLinkScheme(r.scheme), &r);
    }
}

TEST(HtmlTokenizer, RawTextStatesHideMarkup) {
    // The script, style, title, textarea and plaintext rows show markup that must stay text:
    // "</scriptx>" does not end a script, because the whole name has to match. A title still has
    // its references decoded, so "&amp;<i>" becomes "&<i>". No text token is made for an empty
    // textarea. A tag cut off by the end of the input, as in "a<b", still gives its start tag, and
    // a '<' before a space is a text token of its own.
    struct Case {
        const char* html;
        std::vector<std::string> tokens; // "<name", "</name", "#text"
    } cases[] = {
        {"<script><b>x</b></script>y", {"<script", "#<b>x</b>", "</script", "#y"}},
        {"<style>a</style >b", {"<style", "#a", "</style", "#b"}},
        {"<title>&amp;<i></title>", {"<title", "#&<i>", "</title"}},
        {"<textarea></textarea><b>", {"<textarea", "</textarea", "<b"}},
        {"<script>a</scriptx>b</script>", {"<script", "#a</scriptx>b", "</script"}},
        {"<plaintext></plaintext><b>", {"<plaintext", "#</plaintext><b>"}},
        {"a<b", {"#a", "<b"}},
        {"a < b", {"#a ", "#<", "# b"}},
        {"<!-->x<!--->y", {"!", "#x", "!", "#y"}},
        {"<!--a--!>b", {"!", "#b"}},
        {"</ x>y", {"!", "#y"}},
    };
    for (const auto& c : cases) {
        // The reading position and raw text state live in the tokenizer, so each case gets a new
        // one, started once and then asked for tokens until End.
        HtmlTokenizer t;
        TokenizerStart(t, c.html);
        HtmlToken token;
        std::vector<std::string> got;
        while (NextHtmlToken(t, token) != HtmlTokenKind::End) {
            switch (token.kind) {
            case HtmlTokenKind::StartTag: got.push_back("<" + token.name); break;
            case HtmlTokenKind::EndTag: got.push_back("</" + token.name); break;
            case HtmlTokenKind::Text: got.push_back("#" + token.text); break;
            // "!" stands for any other kind of token; in these cases that is a comment, or an end
            // tag with no valid name such as "</ x>".
            default: got.push_back("!"); break;
            }
        }
        EXPECT_EQ(got, c.tokens) << c.html;
    }
}

// Every default page of this file, parsed by html5lib: no parse error, no
// element or attribute outside the allowlist.
#ifdef QRVL_MAIL_PYTHON
TEST(HtmlSanitizer, HtmlPagesParseClean) {
    qrvl::test::TempDir dir;
    std::vector<std::string> inputs;
    // The order of the inputs fixes the page numbers: first the rows of SanitizeCases, then the
    // adversarial list.
    for (const auto& c : SanitizeCases) inputs.push_back(c.html);
    for (const auto& h : AdversarialHtml()) inputs.push_back(h);
    std::vector<std::filesystem::path> pages;
    for (const auto& html : inputs) {
        for (bool remote : {false, true}) {
            // The number is taken before the page is added, so names start at page0.html and do
            // not repeat. Input i gives pages 2i (remote images off) and 2i+1 (on): page7.html is
            // input 3, "event handler", with them on.
            pages.push_back(dir / ("page" + std::to_string(pages.size()) + ".html"));
            qrvl::test::WriteFile(pages.back(), Page(html, remote));
        }
    }
    // Checks the pages in one call, which starts Python once instead of once a page.
    EXPECT_TRUE(test::PagesParseClean(pages));
}
#endif

} // namespace
} // namespace qrvl::mail
