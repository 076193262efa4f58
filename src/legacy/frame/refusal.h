// The message box of a refused process attach.
#pragma once

#include <cstdint>

namespace qrvl {

// The text for a GetVersion result: bit 31 clear is the Windows NT family.
const char* RefusalText(std::uint32_t version);

// The caption: the executable's file name, after the last backslash, else
// after the last colon, else the whole path. Points into path.
const char* RefusalCaption(const char* path);

// Asks the platform for the version and the executable's path, then shows
// the message. Its result is not looked at.
void ShowRefusal();

} // namespace qrvl
