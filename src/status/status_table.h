// The one table of statuses: every code of qrvl_status with its name, the
// sentence that describes it, and, for a fault the html5 profile repairs,
// the sentence that says how it was repaired. The public calls, the legacy
// converter's names, mail and the html5 profile all read it.
#pragma once

namespace qrvl {

// "Ok", "UnmatchedBrace", ...; "Unknown" for a code not in the table.
const char* StatusName(int status);

// "converted", "the input ended with groups still open", ...; "unknown
// status" for a code not in the table.
const char* StatusText(int status);

// How a repaired fault of this status was dealt with ("a closing brace with
// no open group was ignored"); a general sentence for a status that names
// no fault of the input.
const char* RepairText(int status);

// One past the highest code in the table.
int StatusCount();

} // namespace qrvl
