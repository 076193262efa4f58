// Showing a local file in the running browser: the two requests of
// NCAPI_LoadFile.
#pragma once

#include <cstdint>

namespace qrvl {

inline constexpr std::uint32_t BrowserAnyWindow = 0xFFFFFFFF; // window value of both requests
inline constexpr std::uint32_t BrowserOpenFlags = 3;

// Asks "NETSCAPE" on topic "WWW_OpenURL" to open url. Empty (or null)
// texts 2, 5, 6 and 7 are sent as empty fields.
void SendOpenUrl(const char* url, const char* text2, std::uint32_t value3, std::uint32_t value4, const char* text5,
                 const char* text6, const char* text7);

// Sends value1,value2 on topic "WWW_Activate"; the reply value, 0 for none.
std::uint32_t SendActivate(std::uint32_t value1, std::uint32_t value2);

// The whole of NCAPI_LoadFile: opens the link, sends both requests for the
// file URL of path (null reads as "(null)"), closes the link. Always 1.
int OpenInBrowser(const char* path);

} // namespace qrvl
