// The file URL that NCAPI_LoadFile sends to the browser.
#pragma once

#include <string>

namespace qrvl {

// "file:///" and the path (null reads as "(null)"), every backslash turned
// into "/" and every colon after "file:" into "|". Any length.
std::string BuildFileUrl(const char* path);

} // namespace qrvl
