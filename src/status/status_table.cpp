#include "status/status_table.h"

#include "qrvl.h"

namespace qrvl {

namespace {

struct StatusRow {
    int code;
    const char* name;
    const char* text;
    const char* repair; // how a repaired fault of this status was dealt with; null: not a fault
};

// Indexed by code; the code is repeated so that the order is checked.
constexpr StatusRow Statuses[] = {
    {QRVL_OK, "Ok", "converted", nullptr},
    {QRVL_STACK_UNDERFLOW, "StackUnderflow", "a closing brace has no open group",
     "a closing brace with no open group was ignored"},
    {QRVL_STACK_OVERFLOW, "StackOverflow", "out of memory", "out of memory"},
    {QRVL_UNMATCHED_BRACE, "UnmatchedBrace", "the input ended with groups still open",
     "the input ended with groups still open"},
    {QRVL_INVALID_HEX, "InvalidHex", "a \\' escape is followed by a byte that is not a hex digit",
     "a \\' escape without two hex digits was ignored"},
    {QRVL_BAD_TABLE, "BadTable", "internal table error", nullptr},
    {QRVL_BAD_READER_MODE, "BadReaderMode", "internal reader mode error", nullptr},
    {QRVL_END_OF_FILE, "EndOfFile", "the input ended inside a control word", "the input ended inside a control word"},
    {QRVL_INPUT_OPEN_FAILED, "InputOpenFailed", "the input file cannot be opened for reading", nullptr},
    {QRVL_OUTPUT_OPEN_FAILED, "OutputOpenFailed", "the output file cannot be opened or written", nullptr},
    {QRVL_NOT_RTF, "NotRtf", "the input is not RTF", "the input is not RTF"},
    {QRVL_MISSING_HEADER, "MissingHeader", "the input does not start with an {\\rtf header",
     "the input does not start with {\\rtf"},
    {QRVL_TEXT_AFTER_END, "TextAfterEnd", "text follows the document's last closing brace",
     "text after the document's last closing brace was kept"},
    {QRVL_BINARY_PAST_END, "BinaryPastEnd", "a \\bin run is longer than the rest of the input",
     "\\bin data runs past the end of the input"},
    {QRVL_UNKNOWN_SYMBOL, "UnknownSymbol", "a control symbol is not known", "an unknown control symbol was ignored"},
    {QRVL_UNKNOWN_FONT, "UnknownFont", "a font number is missing from the font table",
     "a font number missing from the font table"},
    {QRVL_BAD_NUMBER, "BadNumber", "a control word has a malformed number",
     "a control word's number is out of range or malformed"},
    {QRVL_UNKNOWN_CODE_PAGE, "UnknownCodePage", "a code page or character set is not known",
     "an unknown code page or character set; the document's page is used"},
    {QRVL_NESTING_TOO_DEEP, "NestingTooDeep", "structures are nested too deeply and were flattened",
     "groups nested too deeply were flattened"},
    {QRVL_INVALID_ARGUMENT, "InvalidArgument", "a null pointer or an invalid option was passed", nullptr},
    {QRVL_WRITE_FAILED, "WriteFailed", "the output callback asked to stop", nullptr},
    {QRVL_READ_FAILED, "ReadFailed", "reading the input failed", nullptr},
    {QRVL_COMPRESSED_CRC, "CompressedCrc", "the compressed RTF's checksum does not match", nullptr},
    {QRVL_COMPRESSED_SIZE, "CompressedSize", "the compressed RTF's size does not match its data", nullptr},
    {QRVL_COMPRESSED_REFERENCE, "CompressedReference", "the compressed RTF refers to bytes not decoded yet", nullptr},
    {QRVL_COMPRESSED_HEADER, "CompressedHeader", "the compressed RTF's header is not understood", nullptr},
    {QRVL_COMPOUND_FILE, "CompoundFile", "the input is a Compound File (such as a .msg), not RTF", nullptr},
    {QRVL_TNEF, "Tnef", "the input is a TNEF attachment (winmail.dat), not RTF", nullptr},
    {QRVL_OUT_OF_MEMORY, "OutOfMemory", "the conversion ran out of memory", nullptr},
    {QRVL_INTERNAL_ERROR, "InternalError", "an internal error stopped the conversion", nullptr},
    {QRVL_SIZE_LIMIT, "SizeLimit", "a part held in memory reached its size limit",
     "a part held in memory reached its size limit and was written out early"},
};

constexpr int Count = static_cast<int>(sizeof Statuses / sizeof Statuses[0]);

constexpr bool InCodeOrder() {
    for (int i = 0; i < Count; ++i)
        if (Statuses[i].code != i) return false;
    return true;
}
static_assert(InCodeOrder(), "the status table is indexed by code");

} // namespace

const char* StatusName(int status) { return status >= 0 && status < Count ? Statuses[status].name : "Unknown"; }

const char* StatusText(int status) { return status >= 0 && status < Count ? Statuses[status].text : "unknown status"; }

const char* RepairText(int status) {
    if (status < 0 || status >= Count) return "a fault in the input was repaired";
    return Statuses[status].repair != nullptr ? Statuses[status].repair : "a fault in the input was repaired";
}

int StatusCount() { return Count; }

} // namespace qrvl
