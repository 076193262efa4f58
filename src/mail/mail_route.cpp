/*
 * Runs one conversion from the API's arguments to a filled-in result. The input is prepared first,
 * which settles the body's form; plain RTF then goes to the profile function passed in, while
 * wrapped HTML or text goes to ConvertMailBody. Both ways end by merging in the faults of a
 * compressed body, which are complete only after the RTF has been read.
 */
#include "mail/mail_route.h"

#include "mail/mail_body.h"

namespace qrvl::mail {

namespace {

// The callbacks of the API keep their own calling convention: called
// through these.
struct Callbacks {
    qrvl_read_fn read;
    void* readUser;
    qrvl_write_fn write;
    void* writeUser;
};

long long ReadThrough(void* buffer, std::size_t size, void* user) {
    auto& c = *static_cast<Callbacks*>(user);
    return c.read(buffer, size, c.readUser);
}

int WriteThrough(const char* data, std::size_t size, void* user) {
    auto& c = *static_cast<Callbacks*>(user);
    return c.write(data, size, c.writeUser);
}

// Adapts the other way round, for the profile function. For an uncompressed stream the chain is
// ReadPrepared, ReplayRead (the probed head first), ReadThrough, then the caller's read.
long long QRVL_LIB_CALL ReadPrepared(void* buffer, std::size_t size, void* user) {
    auto& p = *static_cast<PreparedInput*>(user);
    return p.read(buffer, size, p.readUser);
}

} // namespace

int ConvertWithMail(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser,
                    const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result,
                    ProfileConvert profile) {
    const bool strict = (options.flags & QRVL_FLAG_STRICT) != 0;
    // Both must stay in place until the conversion ends: the adapters hold their addresses, and
    // p.readUser may point to p itself.
    Callbacks callbacks{read, readUser, write, writeUser};
    PreparedInput p;
    int status = data != nullptr || read == nullptr ? PrepareInput(p, data, size, nullptr, nullptr, strict)
                                                    : PrepareInput(p, nullptr, 0, ReadThrough, &callbacks, strict);
    if (status != QRVL_OK) {
        // A refusal says what the input is; a fault found before any output
        // (strict) is reported as one.
        Faults log;
        ReportFault(log, status, p.offset, p.message);
        StoreFaults(result, log);
        if (p.kind == InputKind::WordDocument) result.input_kind = QRVL_INPUT_WORD;
        return result.status = status;
    }
    if (p.form == BodyForm::Rtf) {
        // p.read is null only for uncompressed memory; compressed memory is read through the
        // callback too.
        status = p.read == nullptr ? profile(p.data, p.size, nullptr, nullptr, options, write, writeUser, result)
                                   : profile(nullptr, 0, ReadPrepared, &p, options, write, writeUser, result);
        Faults compressed = CompressedFaults(p);
        if (compressed.count != 0) {
            Faults all = FaultsOf(result);
            MergeFaults(all, compressed);
            StoreFaults(result, all);
            status = StrictStatus(status, compressed, strict);
        }
        // An earlier failure keeps its status; the decompressor's counts only when nothing else
        // failed.
        if (p.decompressor != nullptr && p.decompressor->status != QRVL_OK && status == QRVL_OK)
            status = p.decompressor->status;
        return result.status = status;
    }
    MailOptions mail;
    mail.text = options.format == QRVL_FORMAT_TEXT;
    mail.markdown = options.format == QRVL_FORMAT_MARKDOWN;
    mail.fragment = (options.flags & QRVL_FLAG_FRAGMENT) != 0;
    mail.rawHtml = (options.flags & QRVL_FLAG_RAW_HTML) != 0;
    mail.remoteImages = (options.flags & QRVL_FLAG_REMOTE_IMAGES) != 0;
    mail.strict = strict;
    Faults faults;
    status = ConvertMailBody(p, mail, WriteThrough, &callbacks, faults);
    // ConvertMailBody merges these only into a local copy for its strict check, so they are not
    // counted twice here.
    MergeFaults(faults, CompressedFaults(p));
    StoreFaults(result, faults);
    status = StrictStatus(status, faults, strict);
    return result.status = status;
}

} // namespace qrvl::mail
