// Text in Markdown: the escaping that keeps every character of the document
// a character (never syntax), and the quoting of link addresses, titles and
// YAML values. CommonMark with the GitHub extensions is the reader assumed.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::html5 {

// Where the next character stands on its line: at the start of a block's
// line (where "#", "-", "1." and spaces would be syntax), after digits only
// (a "." or ")" next would make a list marker), or further on.
enum class LinePlace : unsigned char { Start, Digits, Inside };

// Appends text escaped so that a CommonMark reader shows exactly its
// characters: \ * ` [ ] < ~ | always, _ unless between two ASCII letters or
// digits, & when it could begin an entity, and at a line's start # > - + =
// and the "." or ")"
// after digits; leading spaces and tabs as character references. In a
// heading every # is escaped (a closing sequence would be dropped). Line
// ends in the text become spaces.
void AppendMarkdownText(std::string& out, std::string_view text, LinePlace& place, bool heading = false);

// Appends a link destination: as it is where that is safe, else with
// backslashes before ( ) < > \, an & that could begin an entity as &amp;,
// and spaces, control characters and | (a table's cell ends there) as %XX.
void AppendMarkdownDestination(std::string& out, std::string_view url);

// Appends a link title in double quotes, " \ | & escaped.
void AppendMarkdownTitle(std::string& out, std::string_view title);

// Appends a YAML double-quoted scalar.
void AppendYamlString(std::string& out, std::string_view text);

// Whether the byte is ASCII punctuation (as CommonMark's flanking rules read it).
bool IsAsciiPunctuation(unsigned char c);

} // namespace qrvl::html5
