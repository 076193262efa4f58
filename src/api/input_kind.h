// What an input is, decided once from its first bytes before a conversion
// is routed: RTF, a mail's compressed RTF or container, or one of the files
// people mistake for RTF (a Word document, PDF, an image, plain text), named
// so that a refusal can say what the file is.
#pragma once

#include <cstddef>

namespace qrvl::api {

// How many first bytes KindOf looks at; a zip's entry names lie within them.
inline constexpr std::size_t KindHeadSize = 4096;

// A QRVL_INPUT_ kind from the first bytes (head, at most KindHeadSize of
// them; all of a shorter input). RTF as the html5 profile accepts it: a
// "{\rtf" header, or a group that opens with a control word in the first
// KiB.
int KindOf(const unsigned char* head, std::size_t size);

// Whether the html5 profile refuses the kind as not RTF (QRVL_NOT_RTF).
bool IsNotRtf(int kind);

// One sentence for a refusal, e.g. "the input is a Word document (.docx),
// not RTF"; static text. The status table's text for kinds not refused.
const char* KindMessage(int kind);

} // namespace qrvl::api
