#include "legacy/browser/file_url.h"

namespace qrvl {

std::string BuildFileUrl(const char* path) {
    std::string url = "file:///";
    url += path != nullptr ? path : "(null)";
    // The colon of "file:" sits at index 4; every later one came from the path.
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '\\') url[i] = '/';
        if (url[i] == ':' && i > 4) url[i] = '|';
    }
    return url;
}

} // namespace qrvl
