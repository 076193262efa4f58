// The html5 profile behind the C API: input from a path, memory or a read
// callback; output to a path or a write callback. No process-wide state.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::api {

// Each returns a qrvl_status and fills result (whose size is the library's
// own). options has been checked by ReadOptions.
int Html5ConvertFile(const char* inPath, const char* outPath, const qrvl_options& options, qrvl_result& result);
int Html5ConvertMemory(const void* rtf, std::size_t size, qrvl_write_fn write, void* user, const qrvl_options& options,
                       qrvl_result& result);
int Html5ConvertStream(qrvl_read_fn read, void* readUser, qrvl_write_fn write, void* writeUser,
                       const qrvl_options& options, qrvl_result& result);

} // namespace qrvl::api
