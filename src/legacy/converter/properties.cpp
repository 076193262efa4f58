/*
 * Applies formatting changes to the global formattingState through a table: a property id picks a
 * row, and the row names a record, a field in it and how wide a store to make. Reset rows write
 * the end tags still owed before they zero their record, so paragraph and character resets produce
 * output as well as changing state. ChangeDestination moves the current group out of normal
 * output. Once the mode is Discard, property and destination changes are ignored until PopGroup
 * brings back the saved state.
 */
#include "legacy/converter/properties.h"

#include <cstddef>
#include <cstring>

#include "legacy/converter/html_output.h"
#include "legacy/converter/state.h"

namespace qrvl {

namespace {

using A = PropertyAction;
using T = PropertyTarget;

// Takes offset and width from the member itself, so reordering or resizing a record's members
// needs no edit in the table. The offset is kept in 16 bits, which limits a record to 64 KiB.
#define QRVL_FIELD(Record, member) \
    FieldRef { static_cast<std::uint16_t>(offsetof(Record, member)), static_cast<std::uint8_t>(sizeof(Record::member)) }

// For the reset rows, which work on a whole record. Their action is Special, so this width of 0
// never reaches StoreField.
constexpr FieldRef NoField{0, 0};

} // namespace

// clang-format off
const PropertyEntry PropertyTable[PropertyCount] = {
    /*  0 Bold             */ {A::Byte,    T::Char,     QRVL_FIELD(CharProps, bold)},
    /*  1 Italic           */ {A::Byte,    T::Char,     QRVL_FIELD(CharProps, italic)},
    /*  2 Underline        */ {A::Byte,    T::Char,     QRVL_FIELD(CharProps, underline)},
    /*  3 LeftIndent       */ {A::Int,     T::Para,     QRVL_FIELD(ParaProps, leftIndent)},
    /*  4 RightIndent      */ {A::Int,     T::Para,     QRVL_FIELD(ParaProps, rightIndent)},
    /*  5 FirstIndent      */ {A::Int,     T::Para,     QRVL_FIELD(ParaProps, firstIndent)},
    /*  6 Columns          */ {A::Int,     T::Section,  QRVL_FIELD(SectionProps, columns)},
    /*  7 PageNumberX      */ {A::Int,     T::Section,  QRVL_FIELD(SectionProps, pageNumberX)},
    /*  8 PageNumberY      */ {A::Int,     T::Section,  QRVL_FIELD(SectionProps, pageNumberY)},
    /*  9 PageWidth        */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, pageWidth)},
    /* 10 PageHeight       */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, pageHeight)},
    /* 11 LeftMargin       */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, leftMargin)},
    /* 12 RightMargin      */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, rightMargin)},
    /* 13 TopMargin        */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, topMargin)},
    /* 14 BottomMargin     */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, bottomMargin)},
    /* 15 PageNumberStart  */ {A::Int,     T::Doc,      QRVL_FIELD(DocProps, pageNumberStart)},
    /* 16 SectionBreak     */ {A::Byte,    T::Section,  QRVL_FIELD(SectionProps, breakKind)},
    /* 17 PageNumberFormat */ {A::Byte,    T::Section,  QRVL_FIELD(SectionProps, pageNumberFormat)},
    /* 18 FacingPages      */ {A::Byte,    T::Doc,      QRVL_FIELD(DocProps, facingPages)},
    /* 19 Landscape        */ {A::Byte,    T::Doc,      QRVL_FIELD(DocProps, landscape)},
    /* 20 Justification    */ {A::Byte,    T::Para,     QRVL_FIELD(ParaProps, justification)},
    /* 21 ParagraphReset   */ {A::Special, T::Para,     NoField},
    /* 22 CharacterReset   */ {A::Special, T::Char,     NoField},
    /* 23 SectionReset     */ {A::Special, T::Section,  NoField},
    /* 24 HeadFlag         */ {A::Byte,    T::Skeleton, QRVL_FIELD(SkeletonFlags, head)},
    /* 25 TitleFlag        */ {A::Byte,    T::Skeleton, QRVL_FIELD(SkeletonFlags, title)},
    /* 26 DocumentFlag     */ {A::Byte,    T::Skeleton, QRVL_FIELD(SkeletonFlags, document)},
};
// clang-format on
static_assert(std::size(PropertyTable) == 27);

#undef QRVL_FIELD

namespace {

unsigned char* TargetRecord(PropertyTarget target) {
    FormattingState& s = formattingState;
    switch (target) {
    case T::Char: return reinterpret_cast<unsigned char*>(&s.chars);
    case T::Para: return reinterpret_cast<unsigned char*>(&s.para);
    case T::Section: return reinterpret_cast<unsigned char*>(&s.section);
    case T::Doc: return reinterpret_cast<unsigned char*>(&s.doc);
    case T::Skeleton: return reinterpret_cast<unsigned char*>(&s.skeleton);
    }
    // Reached only when target holds a value outside the enum, as a hand-made row can;
    // ApplyPropertyRow turns the null into BadTable.
    return nullptr;
}

// The field's width decides the store, not the row's action. Any width other than 1 copies all
// four bytes of value, so a field in the table must be one or four bytes wide.
void StoreField(unsigned char* record, FieldRef field, std::int32_t value) {
    if (field.width == 1) {
        record[field.offset] = static_cast<unsigned char>(value);
    } else {
        std::memcpy(record + field.offset, &value, sizeof value);
    }
}

} // namespace

// The id is used directly as the row number, so the order of PropertyTable must follow the values
// of PropertyId.
ConvertStatus ApplyProperty(PropertyId id, std::int32_t value) {
    if (formattingState.destination == DestinationMode::Discard) return ConvertStatus::Ok;
    // The unsigned cast lets one comparison catch negative ids too: -1 becomes 4294967295 and
    // gives BadTable.
    auto row = static_cast<std::uint32_t>(id);
    if (row >= PropertyCount) return ConvertStatus::BadTable;
    return ApplyPropertyRow(PropertyTable[row], id, value);
}

ConvertStatus ApplyPropertyRow(const PropertyEntry& entry, PropertyId id, std::int32_t value) {
    unsigned char* record = TargetRecord(entry.target);
    // Special rows never touch the record, so a missing one does not matter to them.
    if (record == nullptr && entry.action != A::Special) return ConvertStatus::BadTable;
    switch (entry.action) {
    case A::Special: return ApplySpecialProperty(id, value);
    // The mask matters for Byte rows whose field is four bytes wide, such as breakKind: 258 is
    // stored as 2, and -1 as 255.
    case A::Byte: StoreField(record, entry.field, value & 0xFF); return ConvertStatus::Ok;
    case A::Int: StoreField(record, entry.field, value); return ConvertStatus::Ok;
    }
    return ConvertStatus::BadTable;
}

ConvertStatus ApplySpecialProperty(PropertyId id, std::int32_t) {
    switch (id) {
    case PropertyId::ParagraphReset:
        // Must come before the reset, because it reads the justification that the next line
        // clears.
        CloseParagraphFormatting();
        formattingState.para = ParaProps{};
        return ConvertStatus::Ok;
    case PropertyId::CharacterReset:
        // The end tags are chosen from the flags that are still set, so this too has to run before
        // they are zeroed.
        CloseCharacterFormatting();
        formattingState.chars = CharProps{};
        return ConvertStatus::Ok;
    case PropertyId::SectionReset: formattingState.section = SectionProps{}; return ConvertStatus::Ok;
    default: return ConvertStatus::BadTable;
    }
}

void CloseParagraphFormatting() {
    // Inside a table, alignment is carried by the cell's start tag (see Align in structure.cpp),
    // so there is no separate alignment tag to close.
    if (formattingState.inTable == 0) {
        if (formattingState.para.justification == JustifyCenter) WriteText("</CENTER>");
        if (formattingState.para.justification == JustifyRight) WriteText("</P>");
    }
    // A Silent destination leaves listMode as it is. The mode is not part of the saved group
    // state, so a later paragraph reset outside that destination still closes the list. A Pending
    // list has written no start tag and simply goes back to None.
    if (formattingState.destination == DestinationMode::Silent) return;
    if (listMode == ListMode::Bulleted) WriteText("</UL>");
    if (listMode == ListMode::Numbered) WriteText("</OL>");
    listMode = ListMode::None;
}

// Comparing with all-zero flags makes every flag that is on count as changed.
void CloseCharacterFormatting() { CloseChangedCharacters(formattingState.chars, CharProps{}); }

ConvertStatus ChangeDestination(std::int32_t index) {
    if (formattingState.destination == DestinationMode::Discard) return ConvertStatus::Ok;
    // Every index but SilentDestination discards, including unknown ones. A Silent group can still
    // become Discard, but the check above keeps a Discard group from becoming Silent.
    formattingState.destination = index == SilentDestination ? DestinationMode::Silent : DestinationMode::Discard;
    return ConvertStatus::Ok;
}

} // namespace qrvl
