// `qrvl convert --report FILE`: one JSON object per input, one a line, in
// the order of the inputs, for indexers and batch jobs that read results by
// program rather than from messages:
//   {"path":"a.rtf","output":"a.html","status":0,"name":"Ok",
//    "repairs":1,"first_fault":{"code":3,"name":"UnmatchedBrace","text":"...","offset":14}}
// first_fault is null when nothing was repaired and nothing failed; a file
// that failed names its failure there too. A conversion process that died
// has status 70, name "Crashed" and its "signal". Paths are the bytes given; a byte that is not UTF-8 is written
// as \udcXX (as Python's surrogateescape reads it back).
#pragma once

#include <string>
#include <string_view>

#include "batch_plan.h"
#include "convert_file.h"

namespace qrvl::cli {

// A JSON string (with its quotes) of text, UTF-8 or not.
std::string JsonString(std::string_view text);

// The line (with its LF) of one input.
std::string ReportLine(const PlannedFile& file, const FileResult& result);

} // namespace qrvl::cli
