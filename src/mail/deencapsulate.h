// RTF that wraps a mail body's HTML (\fromhtml1) or plain text (\fromtext):
// taking out what it wraps. The HTML is the content of the \*\htmltag
// destinations (a \*\mhtmltag preferred to the \htmltag twin after it) and
// the text outside \htmlrtf regions, a state scoped to groups like any RTF
// toggle; \par, \line, \tab, \'hh (in the current font's code page; in a
// tag, the document's) and \u become their characters. The result is UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "qrvl.h"
#include "rtf/byte_source.h"
#include "status/faults.h"

namespace qrvl::mail {

enum class BodyForm : unsigned char {
    Rtf,  // ordinary RTF
    Html, // \fromhtml1 in the header
    Text, // \fromtext in the header
};

// The form of a body, from the control words of its header (the top-level
// words before the first text or the first 4096 bytes).
BodyForm DetectBodyForm(const unsigned char* data, std::size_t size);

// Reads the RTF from an opened reader; appends what it wraps to out. The
// returned status is fatal (a read error); repaired faults (unbalanced
// groups, a bad hex digit, an unknown code page) go to faults with their
// offsets in the RTF.
int Deencapsulate(rtf::ByteSource& in, BodyForm form, std::string& out, Faults& faults);

// The same with the output handed on as it grows: whenever out holds
// DrainSize bytes more than drain left in it, and at least twice as many
// (and once at the end, with final set), drain is called with the offset
// in the RTF it was called at; it takes what it can from the front of out
// and leaves the rest. Each byte is handed over a bounded number of times.
inline constexpr std::size_t DrainSize = 64 * 1024;
using DrainFunction = void (*)(std::string& out, bool final, unsigned long long offset, void* user);
int Deencapsulate(rtf::ByteSource& in, BodyForm form, std::string& out, Faults& faults, DrainFunction drain,
                  void* user);

} // namespace qrvl::mail
