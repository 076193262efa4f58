// The lines `qrvl convert` writes about files: a failure, a warning about
// repaired faults, the closing line of a batch; and its exit status.
#pragma once

#include <string>
#include <vector>

#include "batch_run.h"
#include "exit_status.h"

namespace qrvl::cli {

// The name a message gives an input: its path, or "standard input" for "-".
std::string InputName(const PlannedFile& file);

// The sentence that tells status for this file (a failure's, or with
// repaired true the first repaired fault's): the tool's reason, the
// library's sentence, or the status's text.
std::string StatusSentence(int status, const FileResult& result, bool repaired);

// The line (with its LF) about a file that failed or had faults repaired:
//   "qrvl: a.rtf: UnmatchedBrace: the input ended with groups still open\n"
//   "qrvl: a.rtf: warning: UnmatchedBrace: the input ended with groups still open (at byte 14; 1 fault repaired)\n"
//   "qrvl: a.rtf: InputOpenFailed: the input file cannot be opened for reading: No such file or directory\n"
//   "qrvl: out/a.html: OutputOpenFailed: the output file cannot be opened or written: Permission denied\n"
// A failure of the output names the output.
// Empty for a file that converted with nothing to say.
std::string FileLine(const PlannedFile& file, const FileResult& result);

// "qrvl: 7 files: 5 converted (1 with repairs), 2 failed (1 UnmatchedBrace, 1 InputOpenFailed)"
std::string SummaryText(const std::vector<FileResult>& results);

// 0 when every file converted; else the status of the first file that
// failed, in plan order (ExitCrashed for a process that died).
int BatchExitStatus(const std::vector<FileResult>& results);

} // namespace qrvl::cli
