// Structural keywords: paragraphs, alignment, lists, tables, and the
// keywords that steer the byte reader.
#pragma once

#include <cstdint>

#include "legacy/converter/status.h"

namespace qrvl {

enum class SpecialId : std::int32_t {
    BinaryRun = 0,
    HexByte = 1,
    SkipUnknownDestination = 2,
    ParagraphEnd = 3,
    ListStart = 4,
    BulletList = 5,
    NumberedList = 6,
    RowStart = 7,
    InTableText = 8,
    CellEnd = 9,
    AlignCenter = 10,
    AlignRight = 11,
};

ConvertStatus ApplySpecial(SpecialId id);

} // namespace qrvl
