// Fuzz target for the converter, driven on memory.
//
// Besides "no crash, no leak, no undefined behaviour" it checks what every
// input must satisfy: converting twice gives the same bytes and status, and
// reading the input one byte per refill changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "legacy/converter/driver.h"
#include "legacy/converter/state.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "converter_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qrvl::ConvertStatus;
    std::string whole, again, bytewise;
    ConvertStatus first = qrvl::ConvertMemory(data, size, whole);
    if (qrvl::groupStack != nullptr || qrvl::groupDepth != 0) Fail("group stack kept after a conversion");
    if (first == ConvertStatus::InputOpenFailed || first == ConvertStatus::OutputOpenFailed ||
        first == ConvertStatus::BadTable || first == ConvertStatus::BadReaderMode ||
        static_cast<std::int32_t>(first) < 0 || static_cast<std::int32_t>(first) > 9)
        Fail("status that memory input cannot give");
    ConvertStatus second = qrvl::ConvertMemory(data, size, again);
    if (second != first || again != whole) Fail("second conversion differs from the first");
    ConvertStatus small = qrvl::ConvertMemory(data, size, bytewise, 1);
    if (small != first || bytewise != whole) Fail("one-byte reads change the result");
    return 0;
}
