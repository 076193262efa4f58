/*
 * Writes the converter's markup and text to the stream outputFile points to, which ConvertStreams
 * sets before the byte loop runs and clears after the flush.
 */
#include "legacy/converter/html_output.h"

namespace qrvl {

CrlfStream* outputFile = nullptr;

namespace {

constexpr bool EscapedBytesMatchTheTable() {
    for (unsigned c = 0; c < 256; ++c) {
        bool plain = EscapeTable[c].length == 1 && EscapeTable[c].text[0] == static_cast<char>(c) && c != '\n';
        // The two must be opposites. LF counts as escaped although its table text is itself,
        // because it has to reach PutByte alone.
        if (plain == EscapedBytes.member[c]) return false;
    }
    return true;
}
static_assert(EscapedBytesMatchTheTable(), "EscapedBytes must hold exactly the bytes the table changes, and LF");

} // namespace

ConvertStatus WriteText(const char* text) {
    // Markup is a few bytes: one pass beats measuring it and then copying.
    CrlfStream& w = *outputFile;
    for (; *text != '\0'; ++text) PutByte(w, static_cast<unsigned char>(*text));
    return ConvertStatus::Ok;
}

void WriteEscapedRun(const unsigned char* p, std::size_t n) {
    CrlfStream& w = *outputFile;
    const unsigned char* const end = p + n;
    while (p < end) {
        const unsigned char* run = p;
        p = rtf::FindInSet(EscapedBytes, p, end);
        if (p > run) WritePlainBytes(w, reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        // FindInSet stopped on an escaped byte, so each round consumes at least one.
        if (p < end) detail::PutEscape(w, *p++);
    }
}

} // namespace qrvl
