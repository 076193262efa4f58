// Control words, control symbols and the keyword table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "legacy/converter/status.h"

namespace qrvl {

namespace rtf {
struct ByteSource;
}

enum class KeywordKind : std::int32_t { Character = 0, Destination = 1, Property = 2, Special = 3, Markup = 4 };

struct KeywordEntry {
    std::string_view keyword;  // letters of a control word, or a control symbol's one byte
    std::int32_t defaultValue; // Property rows: value without parameter, or always with useDefault
    bool useDefault;           // Property rows: ignore the parameter
    KeywordKind kind;
    std::int32_t index; // character code, destination index, PropertyId or SpecialId
    const char* markup; // Property and Markup rows: the HTML written; "" for none
};

inline constexpr std::size_t KeywordCount = 90;
extern const KeywordEntry KeywordTable[KeywordCount];

// The row the linear search of KeywordTable finds for keyword, or null.
const KeywordEntry* FindKeyword(std::string_view keyword);

// Letters of a control word kept for lookup; longer words are read whole
// and looked up by their first MaxKeywordLetters letters.
inline constexpr std::size_t MaxKeywordLetters = 31;

// Reads the rest of a control word or symbol after its backslash.
ConvertStatus ParseControlWord(rtf::ByteSource& in);
ConvertStatus TranslateKeyword(std::string_view keyword, std::int32_t parameter, bool hasParameter);
// Carries out one row (also for rows not in the table, which tests make).
ConvertStatus TranslateRow(const KeywordEntry& row, std::int32_t parameter, bool hasParameter);

} // namespace qrvl
