// The read and write callbacks of qrvl.h over a stdio FILE, shared by the
// library's file route and the tool.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::api {

// Files are buffered by stdio in blocks of this size; the profiles hand over
// many small pieces.
inline constexpr std::size_t FileBufferSize = 64 * 1024;

// user is the FILE*; a read error is -1, the end of the file 0.
long long QRVL_LIB_CALL ReadFromFile(void* buffer, std::size_t size, void* user);
// user is the FILE*; a short write stops the conversion.
int QRVL_LIB_CALL WriteToFile(const char* data, std::size_t size, void* user);

} // namespace qrvl::api
