// Stand-in route while the html5 profile is not built.
#include "api/html5_route.h"

namespace qrvl::api {

int Html5ConvertFile(const char*, const char*, const qrvl_options&, qrvl_result&) { return QRVL_INVALID_ARGUMENT; }
int Html5ConvertMemory(const void*, std::size_t, qrvl_write_fn, void*, const qrvl_options&, qrvl_result&) {
    return QRVL_INVALID_ARGUMENT;
}
int Html5ConvertStream(qrvl_read_fn, void*, qrvl_write_fn, void*, const qrvl_options&, qrvl_result&) {
    return QRVL_INVALID_ARGUMENT;
}

} // namespace qrvl::api
