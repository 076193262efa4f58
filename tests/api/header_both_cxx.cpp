// qrvl0032.h and qrvl.h in one C++ translation unit (the other order from
// the C half): the declarations have C linkage, the types a C++ host uses
// are the documented ones, the C half's checks pass too, and the shared
// library it links answers with the header's version.
#include "qrvl.h"
#include "qrvl0032.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "header_check.h"

namespace {

static_assert(std::is_same_v<decltype(qrvl_convert_file(nullptr, nullptr, nullptr, nullptr)), qrvl_status>);
static_assert(
    std::is_same_v<decltype(qrvl_convert_memory(nullptr, 0, nullptr, nullptr, nullptr, nullptr)), qrvl_status>);
static_assert(
    std::is_same_v<decltype(qrvl_convert_stream(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)), qrvl_status>);
static_assert(std::is_same_v<decltype(qrvl_decompress(nullptr, 0, nullptr, nullptr, nullptr)), qrvl_status>);
static_assert(std::is_same_v<decltype(qrvl_version()), const char*>);
static_assert(std::is_same_v<decltype(qrvl_status_name(0)), const char*>);
static_assert(std::is_same_v<decltype(qrvl_status_text(0)), const char*>);
static_assert(std::is_same_v<decltype(RTFConvert(nullptr, nullptr)), int>);
static_assert(std::is_same_v<decltype(qrvl_options{}.size), std::size_t>);
static_assert(std::is_same_v<decltype(qrvl_options{}.flags), unsigned>);
static_assert(std::is_same_v<decltype(qrvl_result{}.repairs), unsigned long long>);
static_assert(std::is_same_v<decltype(qrvl_result{}.first_fault_offset), unsigned long long>);
static_assert(std::is_same_v<decltype(qrvl_result{}.first_fault_message), const char*>);
static_assert(std::is_standard_layout_v<qrvl_options> && std::is_trivially_copyable_v<qrvl_options>);
static_assert(std::is_standard_layout_v<qrvl_result> && std::is_trivially_copyable_v<qrvl_result>);
static_assert(offsetof(qrvl_options, size) == 0 && offsetof(qrvl_result, size) == 0);

// A host's statuses convert both ways without casts where C++ allows it.
constexpr int AsInt(qrvl_status s) { return s; }
static_assert(AsInt(QRVL_TNEF) == 27 && AsInt(QRVL_INVALID_ARGUMENT) == 19);

int QRVL_LIB_CALL CountingSink(const char*, std::size_t size, void* user) {
    *static_cast<std::size_t*>(user) += size;
    return 0;
}

} // namespace

int main() {
    int failures = header_check_c();
    qrvl_options options = QRVL_OPTIONS_INIT;
    qrvl_result result = QRVL_RESULT_INIT;
    if (options.size != sizeof options || result.size != sizeof result || options.flags != 0u) {
        std::fprintf(stderr, "C++: initialisers differ from C\n");
        ++failures;
    }
    std::size_t total = 0;
    qrvl_write_fn write = CountingSink;
    if (write("abc", 3, &total) != 0 || total != 3) {
        std::fprintf(stderr, "C++: write callback type calls wrongly\n");
        ++failures;
    }
    if (std::strcmp(QRVL_LIB_VERSION_STRING, "1.0.0") != 0 ||
        std::strcmp(qrvl_version(), QRVL_LIB_VERSION_STRING) != 0) {
        std::fprintf(stderr, "C++: version string %s, library %s\n", QRVL_LIB_VERSION_STRING, qrvl_version());
        ++failures;
    }
    // Through the shared library: the names a host prints.
    if (std::strcmp(qrvl_status_name(QRVL_UNMATCHED_BRACE), "UnmatchedBrace") != 0 ||
        std::strcmp(qrvl_status_name(QRVL_TNEF), "Tnef") != 0 || std::strcmp(qrvl_status_name(-1), "Unknown") != 0) {
        std::fprintf(stderr, "C++: status names from the library are wrong\n");
        ++failures;
    }
    if (failures != 0) {
        std::fprintf(stderr, "%d header check(s) failed\n", failures);
        return 1;
    }
    std::puts("ok: qrvl.h and qrvl0032.h compile together in C and C++");
    return 0;
}
