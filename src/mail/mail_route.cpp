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

long long QRVL_LIB_CALL ReadPrepared(void* buffer, std::size_t size, void* user) {
    auto& p = *static_cast<PreparedInput*>(user);
    return p.read(buffer, size, p.readUser);
}

void SetFaults(qrvl_result& result, const FaultLog& faults) {
    result.repairs = faults.repairs;
    result.first_fault = faults.repairs != 0 ? faults.first.status : 0;
    result.first_fault_offset = faults.repairs != 0 ? faults.first.offset : 0;
    result.first_fault_message = faults.repairs != 0 && faults.first.message != nullptr ? faults.first.message : "";
}

FaultLog GetFaults(const qrvl_result& result) {
    FaultLog log;
    log.repairs = result.repairs;
    if (result.repairs != 0)
        log.first = Fault{result.first_fault, result.first_fault_offset, result.first_fault_message};
    return log;
}

} // namespace

int ConvertWithMail(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser,
                    const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result,
                    ProfileConvert profile) {
    const bool strict = (options.flags & QRVL_FLAG_STRICT) != 0;
    Callbacks callbacks{read, readUser, write, writeUser};
    PreparedInput p;
    int status = data != nullptr || read == nullptr ? PrepareInput(p, data, size, nullptr, nullptr, strict)
                                                    : PrepareInput(p, nullptr, 0, ReadThrough, &callbacks, strict);
    if (status != StatusOk) {
        // A refusal says what the input is; a fault found before any output
        // (strict) is reported as one.
        FaultLog log;
        LogFault(log, status, p.offset, p.message);
        SetFaults(result, log);
        return result.status = status;
    }
    if (p.form == BodyForm::Rtf) {
        status = p.read == nullptr ? profile(p.data, p.size, nullptr, nullptr, options, write, writeUser, result)
                                   : profile(nullptr, 0, ReadPrepared, &p, options, write, writeUser, result);
        FaultLog compressed = CompressedFaults(p);
        if (compressed.repairs != 0) {
            FaultLog all = GetFaults(result);
            MergeFaults(all, compressed);
            SetFaults(result, all);
            if (strict && status == StatusOk) status = compressed.first.status;
        }
        if (p.decompressor != nullptr && p.decompressor->status != StatusOk && status == StatusOk)
            status = p.decompressor->status;
        return result.status = status;
    }
    MailOptions mail;
    mail.text = options.format == QRVL_FORMAT_TEXT;
    mail.fragment = (options.flags & QRVL_FLAG_FRAGMENT) != 0;
    mail.rawHtml = (options.flags & QRVL_FLAG_RAW_HTML) != 0;
    mail.remoteImages = (options.flags & QRVL_FLAG_REMOTE_IMAGES) != 0;
    mail.strict = strict;
    FaultLog faults;
    status = ConvertMailBody(p, mail, WriteThrough, &callbacks, faults);
    MergeFaults(faults, CompressedFaults(p));
    SetFaults(result, faults);
    if (strict && status == StatusOk && faults.repairs != 0) status = faults.first.status;
    return result.status = status;
}

} // namespace qrvl::mail
