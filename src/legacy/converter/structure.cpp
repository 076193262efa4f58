/*
 * Turns structural keywords into HTML for paragraphs, lists and tables, and switches the byte
 * reader's mode. While listMode or inTable is set, RouteRun holds characters back; the paragraph
 * or cell end then writes its start tag, the held text and a line end or end tag, and empties the
 * buffer. This lets a cell's tag use an alignment that arrives after its text.
 */
#include "legacy/converter/structure.h"

#include "legacy/converter/held_text.h"
#include "legacy/converter/html_output.h"
#include "legacy/converter/state.h"

namespace qrvl {

namespace {

void OpenTableIfNeeded() {
    if (formattingState.inTable != 0) return;
    formattingState.inTable = 1;
    WriteText("<TABLE BORDER>\n");
    HeldTextClear();
}

const char* CellStartTag(std::int32_t justification) {
    switch (justification) {
    case JustifyCenter: return " <TD ALIGN=\"center\">";
    case JustifyRight: return " <TD ALIGN=\"right\">";
    default: return " <TD>";
    }
}

// Only the first bullet or number keyword after ListStart writes a tag. It moves the mode out of
// Pending, so repeats for later items do nothing.
void StartList(ListMode kind, const char* tag) {
    if (listMode != ListMode::Pending) return;
    listMode = kind;
    WriteText(tag);
}

// In a table only the value is recorded, and CellStartTag uses it at the cell's end.
void Align(std::int32_t justification, const char* tag) {
    if (formattingState.inTable == 0) WriteText(tag);
    formattingState.para.justification = justification;
}

// Held characters were stored as they came; they are escaped on the way out.
void WriteHeldText() { WriteEscapedRun(HeldText.data, HeldText.size); }

} // namespace

ConvertStatus ApplySpecial(SpecialId id) {
    // BinaryRun must work even in discarded groups: its data bytes have to be counted off, or a
    // brace among them would be read as a group mark.
    if (formattingState.destination == DestinationMode::Discard && id != SpecialId::BinaryRun) return ConvertStatus::Ok;
    switch (id) {
    case SpecialId::BinaryRun:
        formattingState.reader = ReaderMode::Binary;
        // The byte count comes through the global lastParameter, which must be set before this
        // call.
        binaryBytesLeft = lastParameter;
        return ConvertStatus::Ok;
    case SpecialId::HexByte: formattingState.reader = ReaderMode::Hex; return ConvertStatus::Ok;
    case SpecialId::SkipUnknownDestination: skipUnknownDestination = 1; return ConvertStatus::Ok;
    case SpecialId::ParagraphEnd:
        if (listMode != ListMode::None) {
            WriteText("<LI>");
            WriteHeldText();
            WriteText("\n");
            HeldTextClear();
        } else {
            WriteText(formattingState.inTable != 0 ? "</TABLE>\n" : "<P>\n");
        }
        return ConvertStatus::Ok;
    case SpecialId::ListStart: listMode = ListMode::Pending; return ConvertStatus::Ok;
    case SpecialId::BulletList: StartList(ListMode::Bulleted, "<UL>"); return ConvertStatus::Ok;
    case SpecialId::NumberedList: StartList(ListMode::Numbered, "<OL>"); return ConvertStatus::Ok;
    case SpecialId::RowStart:
        OpenTableIfNeeded();
        WriteText("<TR>");
        return ConvertStatus::Ok;
    case SpecialId::InTableText: HeldTextClear(); return ConvertStatus::Ok;
    case SpecialId::CellEnd:
        WriteText(CellStartTag(formattingState.para.justification));
        WriteHeldText();
        WriteText("</TD>");
        HeldTextClear();
        return ConvertStatus::Ok;
    case SpecialId::AlignCenter: Align(JustifyCenter, "<CENTER>"); return ConvertStatus::Ok;
    case SpecialId::AlignRight: Align(JustifyRight, "<P ALIGN=\"right\">"); return ConvertStatus::Ok;
    }
    return ConvertStatus::BadTable;
}

} // namespace qrvl
