// RTF that wraps HTML or text: recognising the form, taking out what it
// wraps (case table), the faults of its structure, and the whole mail path
// (containers, compressed bodies, the three outputs) through memory and
// read callbacks; adversarial bodies through the default output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mail/deencapsulate.h"
#include "mail/html_sanitizer.h"
#include "mail/mail_body.h"
#include "mail/rtf_compressor.h"
#include "mail_pages.h"
#include "rtf/byte_source.h"
#include "test_support.h"

namespace qrvl::mail {
namespace {

// Runs RTF literals through the mail code at two levels and compares the bytes that come out with
// expected strings. Unwrap drives Deencapsulate alone on memory, while Convert takes the whole
// route: PrepareInput recognises the container and the form, then ConvertMailBody writes through a
// callback. Both helpers take a chunk size, because the same input read in small pieces must give
// the same bytes as when read whole. The tests share the constants Header and OutlookBody and
// otherwise build their input afresh, so they can run in any order.
struct Unwrapped {
    int status;
    std::string out;
    Faults faults;
};

// The reader works on rtf and buffer without owning either, so both have to live until
// Deencapsulate returns. The result holds its own string and can outlast them. chunk is passed on
// as the reader's chunkLimit, and the default 0 is the ordinary run.
Unwrapped Unwrap(std::string_view rtf, BodyForm form, std::size_t chunk = 0) {
    Unwrapped u{QRVL_OK, {}, {}};
    rtf::ByteSource reader;
    std::vector<unsigned char> buffer(rtf::SourceBufferSize);
    rtf::SourceOpenMemory(reader, rtf.data(), rtf.size(), rtf::InputMode::Raw, buffer.data(), buffer.size());
    reader.chunkLimit = chunk;
    u.status = Deencapsulate(reader, form, u.out, u.faults);
    return u;
}

const char* const Header =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset204 Arial Cyr;}{\\f2\\fnil\\fcharset2 Symbol;}{\\f3\\fnil\\fcharset128 MS Gothic;}}"
    "{\\colortbl\\red0\\green0\\blue0;}\\uc1\\pard\\plain\\f0 ";

struct Case {
    const char* name;
    const char* body; // after Header, before the closing brace
    const char* html;
};

const Case HtmlCases[] = {
    {"tag content and text", "{\\*\\htmltag19 <p>}Hi{\\*\\htmltag27 </p>}", "<p>Hi</p>"},
    {"htmlrtf region dropped", "{\\*\\htmltag <b>}x\\htmlrtf {\\b y}\\par\\htmlrtf0 z", "<b>xz"},
    {"htmlrtf scoped to its group", "a{\\htmlrtf b}c", "ac"},
    {"htmlrtf0 inside a group ends there", "\\htmlrtf a{\\htmlrtf0 b}c\\htmlrtf0 d", "bd"},
    {"htmlrtf never closed", "a\\htmlrtf b{\\*\\htmltag <i>}c{\\htmlrtf0 d}", "ad"},
    {"htmlrtf holds back tags too", "a\\htmlrtf {\\*\\htmltag <i>}b\\htmlrtf0 c", "ac"},
    {"par line tab", "{\\*\\htmltag <pre>}a\\tab b\\line c\\par d{\\*\\htmltag </pre>}", "<pre>a\tb\r\nc\r\nd</pre>"},
    {"par inside a tag", "{\\*\\htmltag1 \\par }{\\*\\htmltag <br>}", "\r\n<br>"},
    {"hex in the font's code page", "caf\\'e9 {\\f1 \\'cf\\'f0\\'e8}", "caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8"},
    {"hex in a tag in the document's code page", "{\\f1 {\\*\\htmltag <p title=\"\\'e9\">}\\'e9}",
     "<p title=\"\xC3\xA9\">\xD0\xB9"},
    {"hex in a tag after a symbol font", "{\\f2 {\\*\\htmltag <p title=\"\\'b7\">}\\'b7}",
     "<p title=\"\xC2\xB7\">\xE2\x80\xA2"},
    {"font chosen in a tag stays out of it", "{\\*\\htmltag <i title=\"\\f1 \\'e9\">}\\'e9",
     "<i title=\"\xC3\xA9\">\xC3\xA9"},
    {"double-byte pair over two escapes", "{\\f3 \\'82\\'a0}", "\xE3\x81\x82"},
    {"plain goes back to the default font", "{\\f1 \\'e9\\plain \\'e9}", "\xD0\xB9\xC3\xA9"},
    {"symbol font", "{\\f2 \\'b7}", "\xE2\x80\xA2"},
    {"unicode with its fallback", "a\\u8217\\'92b",
     "a\xE2\x80\x99"
     "b"},
    {"unicode fallback of two", "\\uc2\\u233 xyz", "\xC3\xA9z"},
    {"unicode without fallback", "\\uc0\\u233 e",
     "\xC3\xA9"
     "e"},
    {"negative unicode", "\\u-3913?", "\xEF\x82\xB7"},
    {"surrogate pair", "\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
    {"apostrophe written once", "{\\*\\htmltag84 &#8217;}\\htmlrtf \\'92\\htmlrtf0 s", "&#8217;s"},
    {"escaped braces and backslash", "{\\*\\htmltag <p title=\"\\{\\}\\\\\">}", "<p title=\"{}\\\">"},
    {"mhtmltag preferred to its twin", "{\\*\\mhtmltag84 <img src=\"cid:a\">}{\\*\\htmltag84 <img src=\"file:///x\">}",
     "<img src=\"cid:a\">"},
    {"twin only with the same parameter", "{\\*\\mhtmltag84 <a>}{\\*\\htmltag92 <b>}", "<a><b>"},
    {"tag split across groups", "{\\*\\htmltag <a hr}{\\*\\htmltag ef=\"http://x\">}", "<a href=\"http://x\">"},
    {"hyphens in text and in a tag", "a\\_b\\-c{\\*\\htmltag d\\_e}",
     "a\xE2\x80\x91"
     "bcd\xC2\xAD"
     "e"},
    {"special characters", "\\~\\lquote x\\rquote \\endash \\emdash \\bullet ",
     "\xC2\xA0\xE2\x80\x98x\xE2\x80\x99\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA2"},
    {"destinations skipped", "{\\*\\generator Riched20;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}x", "x"},
    {"field instruction skipped, result kept", "{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\ul link}}}",
     "link"},
    {"unknown starred destination", "{\\*\\foo bar}x", "x"},
    {"binary payload skipped", "{\\*\\foo \\bin3 }}}}x", "x"},
    {"line ends in the RTF are not text", "a\r\nb\nc", "abc"},
    {"backslash line end is a paragraph", "a\\\nb", "a\r\nb"},
    {"text after the end ignored", "x}junk{", "x"},
};

TEST(Deencapsulate, HtmlCases) {
    for (const auto& c : HtmlCases) {
        const std::string rtf = std::string(Header) + c.body + "}";
        // Chunk 1 cuts every control word, hex escape and double-byte pair across reads, and 7
        // puts the cuts at shifting places. State that lived only in the current buffer would show
        // as a difference from chunk 0.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            Unwrapped u = Unwrap(rtf, BodyForm::Html, chunk);
            EXPECT_EQ(u.status, QRVL_OK) << c.name;
            EXPECT_EQ(u.out, c.html) << c.name << " (chunk " << chunk << ")";
        }
    }
}

// Text runs go out eight bytes at a time while they are ASCII: a byte of the
// code page anywhere in a run, or a \u fallback before it, must still be
// found and decoded.
TEST(Deencapsulate, EightBitBytesAnywhereInARun) {
    // The lengths lie around the block of eight: one short of it, exact, one past it, and two
    // blocks with one byte over. Together with each position of the byte this covers the block
    // loop and the tail after it.
    for (std::size_t length : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{17}}) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string run(length, 'a');
            std::string html = run;
            run[at] = '\xE9';
            // The byte E9 of windows-1252 is two bytes in UTF-8, so html ends up one longer than
            // run. The index still fits both strings because only ASCII stands before it.
            html.replace(at, 1, "\xC3\xA9");
            const std::string rtf = std::string(Header) + run + "}";
            EXPECT_EQ(Unwrap(rtf, BodyForm::Html).out, html) << "length " << length << ", byte at " << at;
        }
    }
    struct Fallback {
        const char* body;
        const char* html;
    };
    // The first case leaves exactly eight bytes after the fallback, the second seven, and the
    // third has fifteen letters and then E9, the sixteenth and last byte of a second block. The
    // literals are split because a C++ \x escape takes in every hex digit that follows: "\xE9"
    // joined to "abc" would be one oversized character.
    const Fallback fallbacks[] = {
        {"\\uc2\\u233 \xE9\xE9"
         "abcdefgh",
         "\xC3\xA9"
         "abcdefgh"},
        {"\\uc2\\u233 \xE9\xE9"
         "abcdefg",
         "\xC3\xA9"
         "abcdefg"},
        {"\\uc1\\u233 \xE9"
         "abcdefghijklmno\xE9",
         "\xC3\xA9"
         "abcdefghijklmno\xC3\xA9"},
    };
    for (const auto& f : fallbacks)
        EXPECT_EQ(Unwrap(std::string(Header) + f.body + "}", BodyForm::Html).out, f.html) << f.body;
}

// Each \par gives CR LF, the one at the end of the body included, so two in a row make an empty
// line. An \htmltag group adds nothing when the form is text: the <b> leaves no trace between the
// accented word and its line end.
TEST(Deencapsulate, PlainTextBodies) {
    const char* rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\fbidis \\deff0{\\fonttbl{\\f0\\fmodern Courier;}}"
        "\\f0 line one\\par line two\\par\\par caf\\'e9{\\*\\htmltag <b>}\\par}";
    Unwrapped u = Unwrap(rtf, BodyForm::Text);
    EXPECT_EQ(u.out, "line one\r\nline two\r\n\r\ncaf\xC3\xA9\r\n");
}

// Each input is damaged in one way, and the text around the damage has to survive: \'zz is no hex
// escape, so its two letters stay as text and "azzb" comes out. Only the first fault number is
// compared, so a repair that goes on to report more would still pass.
TEST(Deencapsulate, StructureFaultsAreRepaired) {
    struct FaultCase {
        const char* name;
        const char* rtf;
        int fault;
        const char* out;
    } cases[] = {
        {"groups left open", "{\\rtf1\\fromhtml1 {\\*\\htmltag <p>}a", 3, "<p>a"},
        {"a close brace too many", "{\\rtf1\\fromhtml1 a}}", 1, "a"},
        {"close brace before any group", "}{\\rtf1\\fromhtml1 a}", 1, "a"},
        {"bad hex digit", "{\\rtf1\\fromhtml1 a\\'zzb}", 4, "azzb"},
        {"cut control word", "{\\rtf1\\fromhtml1 a\\", 7, "a"},
        {"unknown charset", "{\\rtf1\\fromhtml1 {\\fonttbl{\\f5\\fcharset99 X;}}\\f5 \\'e9}", 17, "\xC3\xA9"},
    };
    // The status is left unchecked here, since a repaired fault shows in faults and in the output.
    for (const auto& c : cases) {
        Unwrapped u = Unwrap(c.rtf, BodyForm::Html);
        EXPECT_EQ(u.faults.first, c.fault) << c.name;
        EXPECT_EQ(u.out, c.out) << c.name;
    }
}

// Braces past the nesting limit must still be counted in pairs. If the openings were ignored but
// not their closings, the outermost group would end early and y would be dropped as text after the
// end, giving "x" instead of "xy".
TEST(Deencapsulate, DeepNestingStaysFlat) {
    std::string rtf = "{\\rtf1\\fromhtml1 ";
    for (int i = 0; i < 100000; ++i) rtf += '{';
    rtf += "x";
    for (int i = 0; i < 100000; ++i) rtf += '}';
    rtf += "y}";
    Unwrapped u = Unwrap(rtf, BodyForm::Html);
    EXPECT_EQ(u.out, "xy");
    EXPECT_EQ(u.faults.first, 18);
}

// The marker counts only with the parameter 1, directly in the outermost group and before any
// text. A hex escape such as \'e9 is text already and ends the search, while a nested group is
// stepped over: a marker inside the font table is not seen, but one after a \generator group is.
// Input without an RTF start, empty input included, is reported as Rtf.
TEST(Deencapsulate, FormOfTheBody) {
    struct FormCase {
        const char* rtf;
        BodyForm form;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 A;}}x}", BodyForm::Html},
        {"{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0 x}", BodyForm::Text},
        {"{\\rtf1\\ansi hello \\fromhtml1}", BodyForm::Rtf},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fromhtml1 A;}}x}", BodyForm::Rtf},
        {"{\\rtf1\\fromhtml x}", BodyForm::Rtf},
        {"{\\rtf1\\fromhtml2 x}", BodyForm::Rtf},
        {"{\\rtf1\\ansi\\'e9\\fromhtml1 x}", BodyForm::Rtf},
        {"fromhtml1", BodyForm::Rtf},
        {"", BodyForm::Rtf},
        {"{\\rtf1{\\*\\generator x;}\\fromhtml1 x}", BodyForm::Html},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectBodyForm(reinterpret_cast<const unsigned char*>(c.rtf), std::strlen(c.rtf)), c.form) << c.rtf;
}

// The whole mail path.
struct MailRun {
    int status = 0;
    std::string out;
    Faults faults;
    const char* message = nullptr;
    BodyForm form = BodyForm::Rtf;
};

// May be called many times in one conversion, so it appends and never replaces. user must point to
// a std::string, and returning 0 lets the conversion go on.
int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

// The read position of one pass over bytes, which it borrows. Convert makes a new one for each
// run, as a used one would continue where it stopped.
struct Chunks {
    const std::string* bytes;
    std::size_t at;
    std::size_t chunk;
};

// Hands out the least of the space offered, the chunk size and what is left. at never passes the
// size, so the subtraction cannot wrap, and once all is read each further call returns 0 for the
// end of the input.
long long ReadChunks(void* buffer, std::size_t size, void* user) {
    auto& c = *static_cast<Chunks*>(user);
    std::size_t n = std::min({size, c.chunk, c.bytes->size() - c.at});
    std::memcpy(buffer, c.bytes->data() + c.at, n);
    c.at += n;
    return static_cast<long long>(n);
}

// chunk 0 passes the input as memory, and any other value passes it through ReadChunks at that
// size. An ordinary RTF body returns before ConvertMailBody with an empty out, so a test that
// expects text has to supply an encapsulated body.
MailRun Convert(const std::string& input, const MailOptions& options, std::size_t chunk = 0, bool strict = false) {
    MailRun r;
    PreparedInput p;
    Chunks source{&input, 0, chunk};
    if (chunk == 0)
        r.status = PrepareInput(p, reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr, nullptr,
                                strict);
    else
        r.status = PrepareInput(p, nullptr, 0, ReadChunks, &source, strict);
    // Taken before the early return, so that a refused input still carries its message and form to
    // the test.
    r.message = p.message;
    r.form = p.form;
    if (r.status != QRVL_OK || p.form == BodyForm::Rtf) return r;
    r.status = ConvertMailBody(p, options, Append, &r.out, r.faults);
    // Decompression keeps its faults in p, apart from those of the conversion. The merge brings
    // both into the one record that the tests look at.
    MergeFaults(r.faults, CompressedFaults(p));
    return r;
}

// Complete as it stands, with the outermost group closed, unlike Header. The \htmlrtf switches
// follow the group rule: the brace after the first \htmlrtf opens while suppression is on, so
// closing that group turns it on again, and the \htmlrtf0 after the brace is what lets </p>
// through. The link text sits between two switches inside a field, so it comes out once, between
// the <a> and </a> tags.
const std::string OutlookBody =
    std::string(Header) +
    "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}{\\*\\htmltag1 \\par }"
    "{\\*\\htmltag161 <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">}"
    "{\\*\\htmltag241 <style>p \\{ margin: 0 \\}</style>}{\\*\\htmltag41 </head>}{\\*\\htmltag50 <body>}"
    "{\\*\\htmltag64}{\\*\\htmltag148 <p>}\\htmlrtf {\\htmlrtf0 Caf\\'e9 "
    "{\\*\\htmltag84 <a href=\"http://example.com/\">}\\htmlrtf {\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt "
    "\\htmlrtf0 link\\htmlrtf }}\\htmlrtf0 {\\*\\htmltag92 </a>}"
    "{\\*\\htmltag84 <img src=\"http://tracker/p.gif\" alt=\"t\">}"
    "{\\*\\htmltag84 <script>alert(1)</script>}\\htmlrtf\\par}\\htmlrtf0 {\\*\\htmltag244 </p>}"
    "{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}";

// The blocked picture leaves its alternative text, which is why "link" is followed straight by
// "t". With remote images allowed, the tag comes back with its attributes in the filter's order.
// The line feed after the wrapper's <div> is the \par from the head of the mail. The raw form
// keeps the script and changes only the declared charset, since the output is UTF-8.
TEST(MailBody, OutputsOfAnEncapsulatedBody) {
    MailOptions raw;
    raw.rawHtml = true;
    MailOptions text;
    text.text = true;
    MailOptions fragment;
    fragment.fragment = true;
    MailOptions remote;
    remote.fragment = true;
    remote.remoteImages = true;
    MailOptions markdown;
    markdown.markdown = true;
    MailOptions markdownRemote = markdown;
    markdownRemote.remoteImages = true;
    markdownRemote.rawHtml = true; // Markdown is always made of the filtered HTML
    struct OutputCase {
        const char* name;
        MailOptions options;
        const char* out;
    } cases[] = {
        {"raw", raw,
         "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
         "<style>p { margin: 0 }</style></head><body><p>Caf\xC3\xA9 <a href=\"http://example.com/\">link</a>"
         "<img src=\"http://tracker/p.gif\" alt=\"t\"><script>alert(1)</script></p></body></html>"},
        {"text", text, "Caf\xC3\xA9 linkt\n"},
        {"default", fragment,
         "<div class=\"qrvl-mail\">\n<style>.qrvl-mail p { margin: 0 }\n</style><p>Caf\xC3\xA9 "
         "<a href=\"http://example.com/\">link</a>t</p></div>"},
        {"remote images", remote,
         "<div class=\"qrvl-mail\">\n<style>.qrvl-mail p { margin: 0 }\n</style><p>Caf\xC3\xA9 "
         "<a href=\"http://example.com/\">link</a><img alt=\"t\" src=\"http://tracker/p.gif\"></p></div>"},
        {"markdown", markdown, "Caf\xC3\xA9 [link](http://example.com/)t\n"},
        {"markdown with remote images", markdownRemote,
         "Caf\xC3\xA9 [link](http://example.com/)![t](http://tracker/p.gif)\n"},
    };
    const std::string compressed = CompressRtf(OutlookBody);
    for (const auto& c : cases) {
        for (const std::string* input : {&OutlookBody, &compressed}) {
            for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
                MailRun r = Convert(*input, c.options, chunk);
                SCOPED_TRACE(std::string(c.name) + (input == &compressed ? " compressed" : "") + " chunk " +
                             std::to_string(chunk));
                EXPECT_EQ(r.status, QRVL_OK);
                EXPECT_EQ(r.form, BodyForm::Html);
                EXPECT_EQ(r.out, c.out);
                // A correct body must raise no fault in any combination, so a repair made without
                // need shows up here even when the output is right.
                EXPECT_EQ(r.faults.count, 0u);
            }
        }
    }
}

// Lines end in a single line feed here, whereas Deencapsulate gives CR LF. One \par inside a
// paragraph becomes <br> in the page and a backslash line end in Markdown, an empty line starts a
// new paragraph, and the last \par adds no empty one. The < must be escaped in both markup forms
// but stays bare in the text.
TEST(MailBody, PlainTextBodyAsPageAndText) {
    const std::string rtf = "{\\rtf1\\ansi\\fromtext \\f0 a < b\\par second\\par\\par third\\par}";
    MailOptions page;
    page.fragment = true;
    EXPECT_EQ(Convert(rtf, page).out, "<p>a &lt; b<br>\nsecond</p>\n<p>third</p>\n");
    MailOptions text;
    text.text = true;
    EXPECT_EQ(Convert(rtf, text).out, "a < b\nsecond\n\nthird\n");
    MailOptions markdown;
    markdown.markdown = true;
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{5}})
        EXPECT_EQ(Convert(rtf, markdown, chunk).out, "a \\< b\\\nsecond\n\nthird\n") << "chunk " << chunk;
}

TEST(MailBody, ContainersAndCompressedFaults) {
    std::string cfb(512, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(cfb.data(), signature, 8);
    // The length is given because the data ends in a NUL, which a string built from the literal
    // alone would leave out.
    const std::string tnef("\x78\x9f\x3e\x22\x01\x00", 6);
    std::string badCrc = CompressRtf(OutlookBody);
    // Changes one byte of the checksum stored in the header. XOR with a value other than zero
    // changes it whatever it was, and the compressed data after the header stays whole.
    badCrc[12] = static_cast<char>(badCrc[12] ^ 0x55);
    MailOptions o;
    // Three bytes are fewer than either signature, so recognising a container has to gather
    // several reads.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{3}}) {
        MailRun r = Convert(cfb, o, chunk);
        EXPECT_EQ(r.status, QRVL_COMPOUND_FILE);
        // ASSERT rather than EXPECT: further down the same kind of pointer is made into a
        // std::string, which must not happen with null.
        ASSERT_NE(r.message, nullptr);
        r = Convert(tnef, o, chunk);
        EXPECT_EQ(r.status, QRVL_TNEF);
        ASSERT_NE(r.message, nullptr);
        EXPECT_NE(std::string(r.message).find("winmail.dat"), std::string::npos);
        r = Convert(badCrc, o, chunk);
        EXPECT_EQ(r.status, QRVL_OK);
        EXPECT_EQ(r.faults.first, QRVL_COMPRESSED_CRC);
        // The checksum can be judged only when all is unpacked, so the fault lies at the end,
        // counted in bytes of the unpacked RTF and not of the compressed input.
        EXPECT_EQ(r.faults.firstOffset, OutlookBody.size());
        EXPECT_NE(r.out.find("Caf"), std::string::npos);
        // Twelve bytes stop short of the checksum field, so the header is incomplete. This is an
        // error even without strict, unlike the wrong checksum above.
        r = Convert(std::string("\0\0\0\0\0\0\0\0LZFu", 12), o, chunk);
        EXPECT_EQ(r.status, QRVL_COMPRESSED_HEADER);
    }
    // The damage that was only reported above ends the run under strict, and no part of the body
    // may have reached the callback by then.
    MailRun strict = Convert(badCrc, o, 0, true);
    EXPECT_EQ(strict.status, QRVL_COMPRESSED_CRC);
    EXPECT_TRUE(strict.out.empty());
}

// The compressed run shows that the form is judged on the unpacked text, even when the input
// arrives two bytes at a time.
TEST(MailBody, OrdinaryRtfIsLeftToTheConverter) {
    const std::string rtf = "{\\rtf1\\ansi hello}";
    MailOptions o;
    EXPECT_EQ(Convert(rtf, o).form, BodyForm::Rtf);
    EXPECT_EQ(Convert(CompressRtf(rtf), o, 2).form, BodyForm::Rtf);
}

// <script> and event handlers in every position an encapsulating writer
// (or an attacker) could put them: in tags, in text, split across groups,
// escaped, in \mhtmltag twins, inside and around \htmlrtf regions.
std::vector<std::string> AdversarialBodies() {
    return {
        "{\\*\\htmltag <script>alert(1)</script>}",
        "<script>alert(1)</script>",
        "{\\*\\htmltag <scr}{\\*\\htmltag ipt>alert(1)</scr}{\\*\\htmltag ipt>}",
        "{\\*\\htmltag <}script{\\*\\htmltag >}alert(1)",
        "\\'3cscript\\'3ealert(1)\\'3c/script\\'3e",
        "\\u60?script>alert(1)",
        "{\\*\\htmltag <img src=x on}{\\*\\htmltag error=alert(1)>}",
        "{\\*\\mhtmltag84 <img src=\"cid:a\" onerror=\"alert(1)\">}{\\*\\htmltag84 <img src=\"cid:a\">}",
        "{\\*\\htmltag <a href=\"java}{\\*\\htmltag script:alert(1)\">x</a>}",
        "{\\*\\htmltag <a href=\"jav\\tab ascript:alert(1)\">x</a>}",
        "{\\*\\htmltag <svg onload=alert(1)>}",
        "{\\*\\htmltag <body onload=alert(1)>}",
        "{\\*\\htmltag <div style=\"background:url(http://x)\" onmouseover=\"alert(1)\">}",
        "\\htmlrtf {\\*\\htmltag <p>}\\htmlrtf0 <script>alert(1)",
        "{\\*\\htmltag <style>}p\\{background:url(javascript:alert(1))\\}{\\*\\htmltag </style>}",
        "{\\*\\htmltag <iframe src=javascript:alert(1)>}",
        "{\\*\\htmltag <meta http-equiv=refresh content=\"0;url=javascript:alert(1)\">}",
        "\\htmlrtf <script>{\\htmlrtf0 alert(1)}</script> never closed",
        "{\\*\\htmltag <p onclick=\"}\\htmlrtf x\\htmlrtf0 {\\*\\htmltag alert(1)\">}y",
        "{\\*\\htmltag <p}\\htmlrtf {\\*\\htmltag >}\\htmlrtf0 {\\*\\htmltag  onclick=alert(1)>}",
        "{\\*\\htmltag \\u60?script\\u62?alert(1)\\u60?/script\\u62?}",
        "{\\*\\htmltag <img src=\"cid:a\" \\'6f\\'6eerror=alert(1)>}",
        "{\\*\\htmltag <a href=\"&#106;avascript:alert(1)\">x</a>}",
        "{\\*\\htmltag <a href=\"javascript&colon;alert(1)\">x</a>}",
        "{\\*\\mhtmltag84 <script>alert(1)</script>}{\\*\\htmltag84 <b>}",
        "{\\*\\htmltag84 <b>}{\\*\\mhtmltag84 <b onmouseover=alert(1)>}",
        "{\\*\\htmltag <style>}@import url(http://x/x.css);{\\*\\htmltag </style>}",
        "{\\*\\htmltag <object data=x>}{\\*\\htmltag <embed src=x>}{\\*\\htmltag <form action=x>}",
        "{\\*\\htmltag <base href=\"http://evil/\">}{\\*\\htmltag <a href=\"/x\">x</a>}",
        "{\\*\\htmltag <scr\\htmlrtf x\\htmlrtf0 ipt>alert(1)</script>}",
        "{\\*\\htmltag <textarea>}{\\*\\htmltag </textarea><script>alert(1)</script>}",
        "{\\*\\htmltag <noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">}",
    };
}

// Must be lower case, since the output is lowered before the search. The search covers visible
// text too, so a new body that shows one of these words as plain text would fail. alert(1) is left
// out because it can remain as ordinary text, and "<style" because filtered style sheets are kept.
const char* const ActiveParts[] = {"<script", "onerror", "onload",  "onmouseover", "onclick",  "javascript",
                                   "url(",    "<iframe", "<svg",    "http-equiv",  "<object",  "<embed",
                                   "<form",   "<base",   "@import", "<textarea",   "<noscript"};

TEST(MailBody, AdversarialBodiesKeepNothingActive) {
    for (const std::string& body : AdversarialBodies()) {
        const std::string rtf = std::string(Header) + body + "}";
        for (bool remote : {false, true}) {
            MailOptions options;
            options.remoteImages = remote;
            for (const std::string& input : {rtf, CompressRtf(rtf)}) {
                MailRun r = Convert(input, options);
                EXPECT_EQ(r.status, QRVL_OK) << body;
                // Shows that a full page was made: an empty output would pass every search below.
                EXPECT_EQ(r.out.rfind("<!DOCTYPE html>", 0), 0u) << body;
                std::string lower = r.out;
                // std::tolower is undefined for negative values other than EOF, which the bytes of
                // UTF-8 text can be where char is signed.
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (const char* bad : ActiveParts)
                    EXPECT_EQ(lower.find(bad), std::string::npos) << body << "\n-> " << r.out;
            }
        }
    }
}

// The same pages through an HTML5 parser: no parse error, nothing outside
// the allowlist.
#ifdef QRVL_MAIL_PYTHON
TEST(MailBody, AdversarialPagesParseClean) {
    qrvl::test::TempDir dir;
    std::vector<std::filesystem::path> pages;
    for (const std::string& body : AdversarialBodies()) {
        for (bool remote : {false, true}) {
            MailOptions options;
            options.remoteImages = remote;
            // The number of pages so far gives each file its own name. dir has to last until the
            // check below has read them.
            pages.push_back(dir / ("body" + std::to_string(pages.size()) + ".html"));
            qrvl::test::WriteFile(pages.back(), Convert(std::string(Header) + body + "}", options).out);
        }
    }
    pages.push_back(dir / "outlook.html");
    qrvl::test::WriteFile(pages.back(), Convert(OutlookBody, MailOptions{}).out);
    EXPECT_TRUE(test::PagesParseClean(pages));
}
#endif

} // namespace
} // namespace qrvl::mail

namespace qrvl::mail {
namespace {

// Each fixture of tests/mail/data: its raw HTML (NAME.raw.html) and its
// text (NAME.txt), read plain and compressed, whole and in pieces.
std::vector<std::filesystem::path> Fixtures() {
    // A missing directory throws here and fails the test. The order of the files is unspecified,
    // which does no harm as each fixture is compared on its own.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(QRVL_MAIL_TEST_DATA))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    return files;
}

TEST(MailFixtures, RawHtmlAndText) {
    const auto fixtures = Fixtures();
    // Without a minimum, an empty directory would let the test pass with nothing compared.
    EXPECT_GE(fixtures.size(), 10u);
    for (const auto& path : fixtures) {
        const std::string rtf = qrvl::test::ReadFile(path);
        const std::string stem = path.stem().string();
        const std::string wantRaw = qrvl::test::ReadFile(path.parent_path() / (stem + ".raw.html"));
        const std::string wantText = qrvl::test::ReadFile(path.parent_path() / (stem + ".txt"));
        MailOptions raw, text;
        raw.rawHtml = true;
        text.text = true;
        for (const std::string& input : {rtf, CompressRtf(rtf)}) {
            for (std::size_t chunk : {std::size_t{0}, std::size_t{5}}) {
                SCOPED_TRACE(stem + " chunk " + std::to_string(chunk));
                EXPECT_EQ(Convert(input, raw, chunk).out, wantRaw);
                EXPECT_EQ(Convert(input, text, chunk).out, wantText);
            }
        }
    }
}

// The default page of each fixture parses clean.
#ifdef QRVL_MAIL_PYTHON
TEST(MailFixtures, PagesParseClean) {
    qrvl::test::TempDir dir;
    std::vector<std::filesystem::path> pages;
    MailOptions page;
    for (const auto& path : Fixtures()) {
        pages.push_back(dir / (path.stem().string() + ".html"));
        qrvl::test::WriteFile(pages.back(), Convert(qrvl::test::ReadFile(path), page).out);
    }
    EXPECT_GE(pages.size(), 10u);
    EXPECT_TRUE(test::PagesParseClean(pages));
}
#endif

} // namespace
} // namespace qrvl::mail

namespace qrvl::mail {
namespace {

// Raw HTML goes out in pieces as it is unwrapped: a charset declaration
// anywhere, even across a piece's end, is rewritten as in the whole text.
TEST(MailBody, StreamedRawHtmlEqualsTheWholeRewrite) {
    std::string rtf = Header;
    for (int i = 0; i < 12000; ++i) {
        rtf += "{\\*\\htmltag84 <p class=\"c\">}paragraph " + std::to_string(i) + "{\\*\\htmltag84 </p>}";
        // True 13 times, for i = 0, 997 and so on to 11964, which spreads the declarations over
        // many distances from a piece's end. The second tag is also split between two groups. Of
        // the two spaces before charset=x the first ends the control word and the second belongs
        // to the tag.
        if (i % 997 == 0)
            rtf += "{\\*\\htmltag84 <meta charset=\"iso-8859-1\">}{\\*\\htmltag84 <meta}{\\*\\htmltag84  charset=x>}";
    }
    rtf += "}";
    std::string wrapped, expected;
    Faults faults;
    rtf::ByteSource reader;
    rtf::SourceOpenMemory(reader, rtf.data(), rtf.size(), rtf::InputMode::Raw, nullptr, 0);
    ASSERT_EQ(Deencapsulate(reader, BodyForm::Html, wrapped, faults), QRVL_OK);
    // Makes sure the text is long enough to leave in several pieces. If DrainSize grew past this,
    // the comparison below would no longer test any joins.
    ASSERT_GT(wrapped.size(), 3 * DrainSize);
    RewriteCharset(wrapped, expected);
    MailOptions raw;
    raw.rawHtml = true;
    for (std::size_t chunk : {std::size_t{0}, std::size_t{777}}) {
        MailRun r = Convert(rtf, raw, chunk);
        EXPECT_EQ(r.status, QRVL_OK);
        // Compared as a bool so that a failure does not print two texts of several hundred
        // kilobytes.
        EXPECT_TRUE(r.out == expected) << "chunk " << chunk;
        EXPECT_EQ(r.out.find("iso-8859-1"), std::string::npos);
    }
}

// What a drain is handed stays under its size and one append, whether the
// text comes in runs, from control words alone or from \u characters.
TEST(Deencapsulate, DrainedTextStaysBounded) {
    struct Held {
        std::size_t most = 0;
        std::size_t total = 0;
    };
    // Captures nothing and reaches its counters through user. It must empty out, as a drain takes
    // what it is handed: text left in place would be counted again and make most grow with the
    // body.
    auto drain = [](std::string& out, bool, unsigned long long, void* user) {
        auto& held = *static_cast<Held*>(user);
        held.most = std::max(held.most, out.size());
        held.total += out.size();
        out.clear();
    };
    std::string runs, words, units;
    // The bodies give about 31 bytes of HTML for each of 40000 paragraphs, 2 bytes for each of
    // 200000 \par, and 3 bytes for each of 100000 euro signs. Each is far longer than one piece,
    // and the last two hold no text runs, so a size check made only after a run would never fire.
    for (int i = 0; i < 40000; ++i) runs += "{\\*\\htmltag84 <p>}some text of a paragraph{\\*\\htmltag84 </p>}";
    for (int i = 0; i < 200000; ++i) words += "\\par ";
    for (int i = 0; i < 100000; ++i) units += "\\u8364?";
    for (const std::string* body : {&runs, &words, &units}) {
        const std::string rtf = std::string(Header) + *body + "}";
        rtf::ByteSource reader;
        std::vector<unsigned char> buffer(rtf::SourceBufferSize);
        rtf::SourceOpenMemory(reader, rtf.data(), rtf.size(), rtf::InputMode::Raw, buffer.data(), buffer.size());
        std::string out;
        Faults faults;
        Held held;
        ASSERT_EQ(Deencapsulate(reader, BodyForm::Html, out, faults, drain, &held), QRVL_OK);
        // Only drained text is counted, so this proves that the drain was called repeatedly.
        // Without it, a drain that was never called would leave most at 0 and meet the limit
        // below.
        EXPECT_GT(held.total, 4 * DrainSize);
        EXPECT_LE(held.most, DrainSize + rtf::SourceBufferSize) << body->substr(0, 30);
    }
}

} // namespace
} // namespace qrvl::mail
