#include "legacy/browser/dde_errors.h"

#include <iterator>

namespace qrvl {

namespace {

// Indexed by code - 0x4000. Two names carry their "DMLERR_" prefix and the
// fallback is misspelt: hosts and their logs know them that way.
constexpr const char* DdeErrorNames[] = {
    /* 0x4000 */ "ADVACKTIMEOUT",
    /* 0x4001 */ "BUSY",
    /* 0x4002 */ "DATAACKTIMEOUT",
    /* 0x4003 */ "DLL_NOT_INITIALIZED",
    /* 0x4004 */ "DLL_USAGE",
    /* 0x4005 */ "EXECACKTIMEOUT",
    /* 0x4006 */ "INVALIDPARAMETER",
    /* 0x4007 */ "LOW_MEMORY",
    /* 0x4008 */ "DMLERR_MEMORY_ERROR",
    /* 0x4009 */ "DMLERR_NOTPROCESSED",
    /* 0x400A */ "NO_CONV_ESTABLISHED",
    /* 0x400B */ "POKEACKTIMEOUT",
    /* 0x400C */ "POSTMSG_FAILED",
    /* 0x400D */ "REENTRANCY",
    /* 0x400E */ "SERVER_DIED",
    /* 0x400F */ "SYS_ERROR",
    /* 0x4010 */ "UNADVACKTIMEOUT",
    /* 0x4011 */ "UNFOUND_QUEUE_ID",
};
static_assert(std::size(DdeErrorNames) == 18);

} // namespace

const char* DdeErrorNameFor(std::uint32_t code) {
    if (code == 0) return "";
    if (code >= DdeErrorFirst && code - DdeErrorFirst < std::size(DdeErrorNames))
        return DdeErrorNames[code - DdeErrorFirst];
    return "Uknown Error";
}

} // namespace qrvl
