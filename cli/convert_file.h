// One conversion of `qrvl convert`: a planned input to its output through
// libqrvl's stream call, with standard input and output for "-". The tool
// opens the files itself, so a failure can say why. An html5 page is
// written under a temporary name beside its target and renamed into place
// only when the conversion succeeds, so a failure leaves no output behind
// and never clobbers an earlier page.
#pragma once

#include <string>

#include "batch_plan.h"
#include "qrvl.h"

namespace qrvl::cli {

struct FileResult {
    int status = QRVL_OK; // a qrvl_status
    int signal = 0;       // not 0: the conversion process died of this signal
    unsigned long long repairs = 0;
    int firstFault = 0;                      // status code of the first fault found, 0 if none
    unsigned long long firstFaultOffset = 0; // its byte offset in the RTF as read
    std::string message;                     // the library's sentence about the first fault or refusal
    std::string reason;                      // the tool's own reason for a failure, instead of the status's text
    std::string cause;                       // the system's reason ("Permission denied"), after the text
    std::string about; // the file a failure is about when it is not the input (an output); empty: the input
};

// Converts file (not refused) with options; makes the output's folder when
// missing. Thread-safe for the html5 profile; legacy conversions take turns
// inside libqrvl.
FileResult ConvertFile(const PlannedFile& file, const qrvl_options& given);

// What a conversion run in a child process still says when only its status
// came back: why its input cannot be opened (asked again), and which output
// an output failure is about.
void ExplainStatus(const PlannedFile& file, FileResult& result);

} // namespace qrvl::cli
