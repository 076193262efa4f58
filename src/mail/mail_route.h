// The mail path in front of the html5 profile, for the library's entry
// points: an input that is compressed RTF is decompressed as it is read, a
// container is refused, and RTF that wraps HTML or text is converted here;
// any other RTF goes on to the profile.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::mail {

// The profile's conversion of ordinary RTF: memory (data, size) when data is
// not null, else the read callback.
using ProfileConvert = int (*)(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser,
                               const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result);

// Converts the input (memory when data is not null, else the read callback)
// and fills result; faults of the compressed form join the profile's (the
// earlier one in the RTF is the first). QRVL_FLAG_RAW_HTML and
// QRVL_FLAG_REMOTE_IMAGES act on wrapped HTML; with QRVL_FLAG_STRICT a fault
// fails the conversion, checked before any output where the input allows.
int ConvertWithMail(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser,
                    const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result,
                    ProfileConvert profile);

} // namespace qrvl::mail
