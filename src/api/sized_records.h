// The caller's option and result records, which may come from an older or
// newer qrvl.h than the library's own: sizes are checked, missing fields
// take their defaults, and only the fields that fit are written back.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::api {

// Flags this version accepts (the reserved ones included).
inline constexpr unsigned KnownFlags = QRVL_FLAG_FRAGMENT | QRVL_FLAG_STRICT | QRVL_FLAG_KEEP_HEADERS |
                                       QRVL_FLAG_NO_STYLE | QRVL_FLAG_RAW_HTML | QRVL_FLAG_REMOTE_IMAGES |
                                       QRVL_FLAG_FRONT_MATTER;

// Bytes of a newer caller's larger record that are looked at (and must be
// zero); a larger size than this is taken for an uninitialised one.
inline constexpr std::size_t MaxRecordSize = 1024;

// Fills out with the caller's options, defaults for what an older record
// lacks (null: all defaults). False for a record the library cannot honour:
// a size that does not even hold the size field, an unknown profile, format
// or flag, a nonzero field it does not know, or an html5-only option with the
// legacy profile.
bool ReadOptions(const qrvl_options* given, qrvl_options& out);

// True for a null result or one whose size holds at least the status.
bool ResultUsable(const qrvl_result* given);

// A result with no fault and the full size of this version's record.
qrvl_result EmptyResult();

// Copies the fields of full that fit wholly into the caller's record.
void StoreResult(qrvl_result* given, const qrvl_result& full);

} // namespace qrvl::api
