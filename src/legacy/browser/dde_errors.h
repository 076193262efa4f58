// Names of the DDEML error codes, as the trace line writes them.
#pragma once

#include <cstdint>

namespace qrvl {

inline constexpr std::uint32_t DdeErrorFirst = 0x4000;          // DMLERR_ADVACKTIMEOUT
inline constexpr std::uint32_t DdeErrorNoConversation = 0x400A; // DMLERR_NO_CONV_ESTABLISHED
inline constexpr std::uint32_t DdeErrorInvalidParameter = 0x4006;

// "" for 0, the table's name for 0x4000 to 0x4011, "Uknown Error" otherwise.
const char* DdeErrorNameFor(std::uint32_t code);

} // namespace qrvl
