// A tokenizer for the HTML a mail body carries (UTF-8 text): start and end
// tags with their attributes, text with its character references decoded,
// comments and doctypes. It follows the states of an HTML parser that
// matter for safety: raw text after <script>, <style> and the like (so that
// markup inside them is never taken as tags), RCDATA after <title> and
// <textarea>, and everything after <plaintext> as text.
//
// The input may come in pieces: with final unset, a token that could go on
// past the end of what is there is not read (NextHtmlToken says More and
// leaves at where it was), except text, raw text and comments, which are
// given or skipped as far as they are certain. Every byte is looked at a
// bounded number of times; a tag longer than MaxTagSize is skipped whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::mail {

enum class HtmlTokenKind : unsigned char { End, Text, StartTag, EndTag, Comment, Doctype, More };

// The longest tag read; a longer one is skipped to its end.
inline constexpr std::size_t MaxTagSize = 4u << 20;

struct HtmlAttribute {
    std::string name;  // lowercase
    std::string value; // character references decoded
};

struct HtmlToken {
    HtmlTokenKind kind = HtmlTokenKind::End;
    std::string name;                      // tags: lowercase
    std::vector<HtmlAttribute> attributes; // start tags; a repeated name keeps its first value
    bool selfClosing = false;              // "/>"
    std::string text;                      // Text: decoded; Comment: as written (whole comments only)
    bool rawText = false;                  // Text inside <script>, <style>, <title>...: not markup
};

// Where a skip that reached the end of a piece goes on.
enum class HtmlSkip : unsigned char {
    None,
    Comment,   // to "-->" or "--!>"
    Bogus,     // a bogus comment or doctype, to '>'
    Tag,       // a tag past MaxTagSize, to its '>' (quoted values skipped)
    TagValue,  // ... just after an '=': a value may start
    TagQuoted, // ... in a quoted value (quote holds its quote mark)
    TagBare,   // ... in an unquoted value
};

struct HtmlTokenizer {
    std::string_view input;
    std::size_t at = 0;
    bool final = true;    // input holds the rest of the HTML
    std::string rawUntil; // the element whose end tag ends raw text, or empty
    bool rcdata = false;  // raw text with character references (title, textarea)
    bool plaintext = false;
    HtmlSkip skip = HtmlSkip::None;
    char quote = 0;
    std::string skippedTag;                        // the name of the tag being skipped
    unsigned long long longTags = 0;               // tags skipped for their size
    bool (*keep)(std::string_view name) = nullptr; // the attributes kept (all when null)
    unsigned long long work = 0;                   // bytes looked at, for the work bound of the fuzz target
};

void TokenizerStart(HtmlTokenizer& t, std::string_view html);
// Hands the tokenizer its next piece (the bytes it did not take of the last
// one first); its state goes on.
void TokenizerFeed(HtmlTokenizer& t, std::string_view html, bool final);
// Reads the next token; kind End at the end of the input.
HtmlTokenKind NextHtmlToken(HtmlTokenizer& t, HtmlToken& token);

// Appends the UTF-8 of a code point (U+FFFD for surrogates and values
// past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes the character references of s (as in text) into out.
void DecodeCharacterReferences(std::string_view s, std::string& out, bool inAttribute);

} // namespace qrvl::mail
