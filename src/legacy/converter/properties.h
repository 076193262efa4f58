// Property changes: the property table, the resets and the destinations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/converter/status.h"

namespace qrvl {

enum class PropertyId : std::int32_t {
    Bold = 0,
    Italic = 1,
    Underline = 2,
    LeftIndent = 3,
    RightIndent = 4,
    FirstIndent = 5,
    Columns = 6,
    PageNumberX = 7,
    PageNumberY = 8,
    PageWidth = 9,
    PageHeight = 10,
    LeftMargin = 11,
    RightMargin = 12,
    TopMargin = 13,
    BottomMargin = 14,
    PageNumberStart = 15,
    SectionBreak = 16,
    PageNumberFormat = 17,
    FacingPages = 18,
    Landscape = 19,
    Justification = 20,
    ParagraphReset = 21,
    CharacterReset = 22,
    SectionReset = 23,
    HeadFlag = 24,
    TitleFlag = 25,
    DocumentFlag = 26,
};

// Destination indexes carried by the keyword table's Destination rows.
inline constexpr std::int32_t DiscardDestination = 1;
inline constexpr std::int32_t SilentDestination = 2;

enum class PropertyAction : std::int32_t { Special = 0, Byte = 1, Int = 2 };
enum class PropertyTarget : std::int32_t { Char = 0, Para = 1, Section = 2, Doc = 3, Skeleton = 4 };

// A field of a target record: its byte offset and width (1 or 4 bytes).
struct FieldRef {
    std::uint16_t offset;
    std::uint8_t width;
};

struct PropertyEntry {
    PropertyAction action;
    PropertyTarget target;
    FieldRef field; // unused by Special rows
};

inline constexpr std::size_t PropertyCount = 27;
extern const PropertyEntry PropertyTable[PropertyCount];

ConvertStatus ApplyProperty(PropertyId id, std::int32_t value);
ConvertStatus ApplySpecialProperty(PropertyId id, std::int32_t value);
// Applies one row (tests pass rows that are not in the table).
ConvertStatus ApplyPropertyRow(const PropertyEntry& entry, PropertyId id, std::int32_t value);
void CloseParagraphFormatting();
// The end tags of every character flag that is on.
void CloseCharacterFormatting();
ConvertStatus ChangeDestination(std::int32_t index);

} // namespace qrvl
