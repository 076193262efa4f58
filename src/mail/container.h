// What an input is, from its first bytes: compressed RTF, or a container
// that holds a document or a message rather than being one (a Compound File
// such as a Word .doc or an Outlook .msg, or a TNEF stream such as
// winmail.dat). Containers are refused with a message that says what they
// are; their RTF body has to be taken out of them first.
#pragma once

#include <cstddef>

namespace qrvl::mail {

enum class InputKind : unsigned char {
    Other,          // not one of the forms below (RTF, or anything the converter judges)
    CompressedRtf,  // "LZFu" or "MELA" header
    CompoundFile,   // D0 CF 11 E0 A1 B1 1A E1, directory not recognised
    WordDocument,   // a Compound File with a WordDocument stream
    OutlookMessage, // a Compound File with the property streams of a message
    Tnef,           // 78 9F 3E 22
};

// Bytes needed to tell the kinds apart by signature.
inline constexpr std::size_t SniffSize = 16;

// Judges by the first bytes only (size may be less than SniffSize).
InputKind SniffInput(const unsigned char* data, std::size_t size);

// For a Compound File: reads its directory (all of it, when the whole file is
// given) to tell a Word document and an Outlook message apart; otherwise as
// SniffInput.
InputKind ClassifyInput(const unsigned char* data, std::size_t size);

// True for the kinds that are refused.
bool IsContainer(InputKind kind);

// The status of a refused container (QRVL_COMPOUND_FILE or QRVL_TNEF), 0 otherwise.
int ContainerStatus(InputKind kind);

// One sentence for the user, e.g. "an Outlook message (.msg) ...: ...".
// Static text; nullptr for kinds that are not refused.
const char* ContainerMessage(InputKind kind);

} // namespace qrvl::mail
