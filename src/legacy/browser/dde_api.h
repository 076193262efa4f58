// The DDEML calls the browser link makes, as one table of functions.
// Everything in src/legacy/browser reaches the platform only through `CurrentDdeApi`;
// on Windows the table holds the user32 DDEML, elsewhere a stand-in that
// behaves like a machine where no DDE server answers. Tests install their own.
#pragma once

#include <cstdint>

#include "qrvl0032.h"

namespace qrvl {

// DDEML handles (HSZ, HCONV, HDDEDATA) held as plain integers; 0 is "none".
using DdeHandle = std::uintptr_t;

// The callback given to DdeInitializeA (stdcall on 32-bit Windows).
using DdeCallback = void*(QRVL_CALL*)(unsigned int type, unsigned int format, unsigned long conversation,
                                      unsigned long string1, unsigned long string2, unsigned long data,
                                      unsigned long data1, unsigned long data2);

inline constexpr std::uint32_t DdeClientOnly = 0x10;      // APPCMD_CLIENTONLY
inline constexpr int DdeCodePageAnsi = 1004;              // CP_WINANSI
inline constexpr std::uint32_t DdeFormatText = 1;         // CF_TEXT
inline constexpr std::uint32_t DdeRequest = 0x20B0;       // XTYP_REQUEST
inline constexpr std::uint32_t DdeRequestTimeout = 60000; // milliseconds

struct DdeApi {
    // DdeInitializeA(&instanceId, callback, command, 0): 0 on success.
    std::uint32_t (*initialize)(std::uint32_t* instanceId, DdeCallback callback, std::uint32_t command,
                                std::uint32_t reserved);
    // DdeCreateStringHandleA: 0 on failure.
    DdeHandle (*createStringHandle)(std::uint32_t instanceId, const char* text, int codePage);
    // DdeConnect: the conversation, 0 when no server answers.
    DdeHandle (*connect)(std::uint32_t instanceId, DdeHandle service, DdeHandle topic, const void* context);
    // DdeClientTransaction: the reply's data handle, 0 on failure or time-out.
    DdeHandle (*clientTransaction)(const unsigned char* data, std::uint32_t length, DdeHandle conversation,
                                   DdeHandle item, std::uint32_t format, std::uint32_t type, std::uint32_t timeout,
                                   std::uint32_t* result);
    // DdeAccessData: the reply bytes and, through size, how many there are.
    const unsigned char* (*accessData)(DdeHandle data, std::uint32_t* size);
    int (*unaccessData)(DdeHandle data);
    int (*freeDataHandle)(DdeHandle data);
    int (*freeStringHandle)(std::uint32_t instanceId, DdeHandle text);
    int (*disconnect)(DdeHandle conversation);
    // DdeGetLastError: the instance's last error code, which it then clears.
    std::uint32_t (*getLastError)(std::uint32_t instanceId);
    int (*uninitialize)(std::uint32_t instanceId);
};

// The table of this platform (defined by the platform unit).
const DdeApi& PlatformDdeApi();

// The table in use; `SetDdeApi(nullptr)` goes back to the platform's.
const DdeApi& CurrentDdeApi();
void SetDdeApi(const DdeApi* api);

} // namespace qrvl
