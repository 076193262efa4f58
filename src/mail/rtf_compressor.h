// A compressor for the compressed RTF form: round-trip tests, the fuzz
// target and the benchmark make their bodies with it. Greedy matching over
// hash chains of the same 4096-byte ring the decompressor keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrvl::mail {

// The whole body: the 16-byte header and the data. With compress false the
// body is the "MELA" form (the RTF stored as it is, CRC zero).
std::string CompressRtf(std::string_view rtf, bool compress = true);

} // namespace qrvl::mail
