#include "html5/faults.h"

#include "qrvl.h"

namespace qrvl::html5 {

const char* FaultMessage(int status) {
    switch (status) {
    case QRVL_STACK_UNDERFLOW: return "a closing brace with no open group was ignored";
    case QRVL_STACK_OVERFLOW: return "out of memory";
    case QRVL_UNMATCHED_BRACE: return "the input ended with groups still open";
    case QRVL_INVALID_HEX: return "a \\' escape without two hex digits was ignored";
    case QRVL_END_OF_FILE: return "the input ended inside a control word";
    case QRVL_NOT_RTF: return "the input is not RTF";
    case QRVL_MISSING_HEADER: return "the input does not start with {\\rtf";
    case QRVL_TEXT_AFTER_END: return "text after the document's last closing brace was kept";
    case QRVL_BINARY_PAST_END: return "\\bin data runs past the end of the input";
    case QRVL_UNKNOWN_SYMBOL: return "an unknown control symbol was ignored";
    case QRVL_UNKNOWN_FONT: return "a font number missing from the font table";
    case QRVL_BAD_NUMBER: return "a control word's number is out of range or malformed";
    case QRVL_UNKNOWN_CODE_PAGE: return "an unknown code page or character set; the document's page is used";
    case QRVL_NESTING_TOO_DEEP: return "groups nested too deeply were flattened";
    default: return "a fault in the input was repaired";
    }
}

void ReportFault(Faults& faults, int status, std::uint64_t offset) {
    if (faults.count++ == 0) {
        faults.first = status;
        faults.firstOffset = offset;
        faults.firstMessage = FaultMessage(status);
    }
}

} // namespace qrvl::html5
