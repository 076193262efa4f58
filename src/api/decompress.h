// qrvl_decompress: a mail store's compressed RTF body turned back into the
// RTF it holds, without converting it.
#pragma once

#include <cstddef>

#include "qrvl.h"

namespace qrvl::api {

// Hands the RTF of the compressed body data[0..size) to write in pieces and
// fills result's faults (repaired: a wrong CRC or size, a reference to bytes
// not decoded yet). Returns QRVL_COMPRESSED_HEADER for data that is not a
// compressed body, QRVL_WRITE_FAILED when write asks to stop, else QRVL_OK.
int DecompressMemory(const void* data, std::size_t size, qrvl_write_fn write, void* user, qrvl_result& result);

} // namespace qrvl::api
