#include "platform.h"

namespace qrvl::cli {

#ifdef _WIN32
std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    std::u8string u = path.u8string();
    return {reinterpret_cast<const char*>(u.data()), u.size()};
}
#else
std::filesystem::path PathOf(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }
#endif

} // namespace qrvl::cli
