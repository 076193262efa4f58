// A tokenizer for the HTML a mail body carries (UTF-8 text): start and end
// tags with their attributes, text with its character references decoded,
// comments and doctypes. It follows the states of an HTML parser that
// matter for safety: raw text after <script>, <style> and the like (so that
// markup inside them is never taken as tags), RCDATA after <title> and
// <textarea>, and everything after <plaintext> as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::mail {

enum class HtmlTokenKind : unsigned char { End, Text, StartTag, EndTag, Comment, Doctype };

struct HtmlAttribute {
    std::string name;  // lowercase
    std::string value; // character references decoded
};

struct HtmlToken {
    HtmlTokenKind kind = HtmlTokenKind::End;
    std::string name;                      // tags: lowercase
    std::vector<HtmlAttribute> attributes; // start tags; a repeated name keeps its first value
    bool selfClosing = false;              // "/>"
    std::string text;                      // Text: decoded; Comment: as written
    bool rawText = false;                  // Text inside <script>, <style>, <title>...: not markup
};

struct HtmlTokenizer {
    std::string_view input;
    std::size_t at = 0;
    std::string rawUntil; // the element whose end tag ends raw text, or empty
    bool rcdata = false;  // raw text with character references (title, textarea)
    bool plaintext = false;
};

void TokenizerStart(HtmlTokenizer& t, std::string_view html);
// Reads the next token; kind End at the end of the input.
HtmlTokenKind NextHtmlToken(HtmlTokenizer& t, HtmlToken& token);

// Appends the UTF-8 of a code point (U+FFFD for surrogates and values
// past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes the character references of s (as in text) into out.
void DecodeCharacterReferences(std::string_view s, std::string& out, bool inAttribute);

} // namespace qrvl::mail
