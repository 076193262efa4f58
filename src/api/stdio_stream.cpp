#include "api/stdio_stream.h"

#include <cstdio>

namespace qrvl::api {

long long QRVL_LIB_CALL ReadFromFile(void* buffer, std::size_t size, void* user) {
    auto* file = static_cast<std::FILE*>(user);
    std::size_t got = std::fread(buffer, 1, size, file);
    if (got == 0 && std::ferror(file) != 0) return -1;
    return static_cast<long long>(got);
}

int QRVL_LIB_CALL WriteToFile(const char* data, std::size_t size, void* user) {
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(user)) == size ? 0 : 1;
}

} // namespace qrvl::api
