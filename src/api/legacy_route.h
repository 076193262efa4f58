// The legacy converter behind the C API: one conversion at a time, input
// from a path, memory or a read callback, output to a path or a write
// callback. The bytes are exactly those of RTFConvert.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::api {

// Each returns a qrvl_status: the legacy converter's own (0 to 9), or
// QRVL_READ_FAILED / QRVL_WRITE_FAILED when a callback ended the conversion,
// or QRVL_INVALID_ARGUMENT when called from inside a legacy conversion's
// callback (which would otherwise wait for itself forever).
int LegacyConvertFile(const char* inPath, const char* outPath);
int LegacyConvertMemory(const void* rtf, std::size_t size, qrvl_write_fn write, void* user);
int LegacyConvertStream(qrvl_read_fn read, void* readUser, qrvl_write_fn write, void* writeUser);

} // namespace qrvl::api
