// The html5 profile's entry: RTF in, an HTML5 page (or UTF-8 text) out.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::html5 {

// The input: either a memory block (data/size) or a read callback.
struct Input {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    qrvl_read_fn read = nullptr;
    void* readUser = nullptr;
};

// Converts one document; output in pieces to write(); fills result (status,
// repairs, first fault). Re-entrant: no process-wide state.
//
// options.format picks HTML or text; the flags: QRVL_FLAG_FRAGMENT (the
// body's content only), QRVL_FLAG_KEEP_HEADERS (page headers and footers
// kept), QRVL_FLAG_STRICT (the first fault ends the conversion with its
// status). Returns the status, also stored in result.status.
int Convert(const Input& in, const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result);

} // namespace qrvl::html5
