// The mail side of a conversion, as the library's entry points use it:
//
//   PrepareInput    looks at the first bytes: refuses containers, unwraps
//                   compressed RTF (memory, stream or file alike), and tells
//                   whether the RTF wraps HTML or text;
//   ConvertMailBody turns a wrapped body into the page: the sender's HTML
//                   through the allowlist (default), raw, its text, or
//                   Markdown made of the filtered HTML or the text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "mail/compressed_rtf.h"
#include "mail/container.h"
#include "mail/deencapsulate.h"
#include "qrvl.h"
#include "status/faults.h"

namespace qrvl::mail {

// The bytes of RTF looked at to tell the body's form.
inline constexpr std::size_t FormProbeSize = 4096;

struct PreparedInput {
    InputKind kind = InputKind::Other;
    BodyForm form = BodyForm::Rtf;
    const char* message = nullptr; // why the input was refused (static text)
    unsigned long long offset = 0; // where, in the RTF, the fault that failed a strict check is

    // The RTF to convert: a memory block, or a read callback (user: this
    // structure, which must then stay where it is).
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ReadCallback read = nullptr;
    void* readUser = nullptr;

    // Held for the callback.
    std::unique_ptr<Decompressor> decompressor;
    std::string head;  // bytes taken from the source to look at, given out first
    std::string whole; // a compressed stream read whole, to be checked before any output (strict)
    std::size_t headAt = 0;
    ReadCallback source = nullptr; // where the bytes after head come from
    void* sourceUser = nullptr;
};

// Readies the input (memory when data is not null, else the callback). The
// status is 0, a refusal (QRVL_COMPOUND_FILE, QRVL_TNEF), a fatal status of
// the compressed form (QRVL_COMPRESSED_HEADER, QRVL_READ_FAILED) or, with
// strict and a memory input, the first fault of a compressed body (checked
// before any output). message says what was refused, offset where a fault
// that failed the strict check lies in the decompressed RTF.
int PrepareInput(PreparedInput& p, const unsigned char* data, std::size_t size, ReadCallback read, void* user,
                 bool strict);

// The faults of the compressed form once the RTF has been read (offsets in
// the RTF); empty for other inputs.
Faults CompressedFaults(const PreparedInput& p);

using WriteCallback = int (*)(const char* data, std::size_t size, void* user);

struct MailOptions {
    bool text = false;         // the text instead of a page
    bool markdown = false;     // Markdown instead of a page
    bool fragment = false;     // the body's content only
    bool rawHtml = false;      // the sender's HTML as it is (charset declaration rewritten)
    bool remoteImages = false; // keep images from http(s) addresses
    bool strict = false;       // a repaired fault fails the conversion before any output
};

// Converts a body of form Html or Text read from p; writes the output to
// write (a nonzero answer stops with QRVL_WRITE_FAILED). Repaired faults go
// to faults.
int ConvertMailBody(PreparedInput& p, const MailOptions& options, WriteCallback write, void* user, Faults& faults);

} // namespace qrvl::mail
