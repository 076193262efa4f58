#include "api/status_names.h"

#include "qrvl.h"

namespace qrvl::api {

namespace {

struct StatusEntry {
    int code;
    const char* name;
    const char* text;
};

// Indexed by code; the code is repeated so a test can prove the order.
constexpr StatusEntry Statuses[] = {
    {QRVL_OK, "Ok", "converted"},
    {QRVL_STACK_UNDERFLOW, "StackUnderflow", "a closing brace has no open group"},
    {QRVL_STACK_OVERFLOW, "StackOverflow", "out of memory"},
    {QRVL_UNMATCHED_BRACE, "UnmatchedBrace", "the input ended with groups still open"},
    {QRVL_INVALID_HEX, "InvalidHex", "a \\' escape is followed by a byte that is not a hex digit"},
    {QRVL_BAD_TABLE, "BadTable", "internal table error"},
    {QRVL_BAD_READER_MODE, "BadReaderMode", "internal reader mode error"},
    {QRVL_END_OF_FILE, "EndOfFile", "the input ended inside a control word"},
    {QRVL_INPUT_OPEN_FAILED, "InputOpenFailed", "the input file cannot be opened for reading"},
    {QRVL_OUTPUT_OPEN_FAILED, "OutputOpenFailed", "the output file cannot be opened or written"},
    {QRVL_NOT_RTF, "NotRtf", "the input is not RTF"},
    {QRVL_MISSING_HEADER, "MissingHeader", "the input does not start with an {\\rtf header"},
    {QRVL_TEXT_AFTER_END, "TextAfterEnd", "text follows the document's last closing brace"},
    {QRVL_BINARY_PAST_END, "BinaryPastEnd", "a \\bin run is longer than the rest of the input"},
    {QRVL_UNKNOWN_SYMBOL, "UnknownSymbol", "a control symbol is not known"},
    {QRVL_UNKNOWN_FONT, "UnknownFont", "a font number is missing from the font table"},
    {QRVL_BAD_NUMBER, "BadNumber", "a control word has a malformed number"},
    {QRVL_UNKNOWN_CODE_PAGE, "UnknownCodePage", "a code page or character set is not known"},
    {QRVL_NESTING_TOO_DEEP, "NestingTooDeep", "structures are nested too deeply and were flattened"},
    {QRVL_INVALID_ARGUMENT, "InvalidArgument", "a null pointer or an invalid option was passed"},
    {QRVL_WRITE_FAILED, "WriteFailed", "the output callback asked to stop"},
    {QRVL_READ_FAILED, "ReadFailed", "reading the input failed"},
    {QRVL_COMPRESSED_CRC, "CompressedCrc", "the compressed RTF's checksum does not match"},
    {QRVL_COMPRESSED_SIZE, "CompressedSize", "the compressed RTF's size does not match its data"},
    {QRVL_COMPRESSED_REFERENCE, "CompressedReference", "the compressed RTF refers to bytes not decoded yet"},
    {QRVL_COMPRESSED_HEADER, "CompressedHeader", "the compressed RTF's header is not understood"},
    {QRVL_COMPOUND_FILE, "CompoundFile", "the input is a Compound File (such as a .msg), not RTF"},
    {QRVL_TNEF, "Tnef", "the input is a TNEF attachment (winmail.dat), not RTF"},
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

int StatusCount() { return Count; }

} // namespace qrvl::api
