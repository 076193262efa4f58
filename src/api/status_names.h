// Names and one-sentence texts of the libqrvl statuses.
#pragma once

namespace qrvl::api {

// "Ok", "UnmatchedBrace", ...; "Unknown" for a code not in the table.
const char* StatusName(int status);
// "converted", "the input ended with groups still open", ...; "unknown
// status" for a code not in the table.
const char* StatusText(int status);
// One past the highest code in the table.
int StatusCount();

} // namespace qrvl::api
