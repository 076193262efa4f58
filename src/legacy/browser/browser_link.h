// The DDE client link to the browser and one request over it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "legacy/browser/dde_api.h"
#include "legacy/browser/dde_item.h"

namespace qrvl {

struct BrowserLink {
    std::uint32_t instanceId; // from DdeInitializeA; 0 before each opening
    DdeHandle serviceName;    // "NETSCAPE"
};

// Process-wide, zero at load; one NCAPI_LoadFile call at a time uses it.
extern BrowserLink browserLink;

// Start a client-only DDEML instance and make the service name. Always 1.
int OpenBrowserLink();
// Free the service name and end the instance. Always 1.
int CloseBrowserLink();

// The item's string handle, or 0 when the item text is empty. Writes the
// trace line (the last DDE error's name) on stdout for every non-empty item.
DdeHandle BuildDdeItem(const char* typeList, std::initializer_list<DdeArgument> args);

// Sends an XTYP_REQUEST for item (which it frees) and returns the reply's
// data handle, 0 on failure or time-out.
DdeHandle RequestDdeItem(DdeHandle conversation, DdeHandle item);

// Reads a "DW" or "BL" reply into value when it holds at least 4 bytes,
// then releases the reply on every path.
void ReadDdeReply(DdeHandle data, const char* replyTypeList, std::uint32_t* value);

// The name of the last DDE error of the link ("" for none).
const char* DdeErrorName();

// The callback given to DdeInitializeA: ignores every transaction.
void* QRVL_CALL MyTestDdeCallBack(unsigned int type, unsigned int format, unsigned long conversation,
                                  unsigned long string1, unsigned long string2, unsigned long data, unsigned long data1,
                                  unsigned long data2);

} // namespace qrvl
