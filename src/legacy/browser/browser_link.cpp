/*
 * Carries one request at a time over DDE, with the instance id and service name held in the shared
 * browserLink. OpenBrowserLink comes first, because string handles are made under its instance id.
 * BuildDdeItem then makes an item, RequestDdeItem uses it up and returns a reply, ReadDdeReply
 * releases that reply, and CloseBrowserLink ends the instance.
 */
#include "legacy/browser/browser_link.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "legacy/browser/dde_errors.h"

namespace qrvl {

BrowserLink browserLink{};

int OpenBrowserLink() {
    const DdeApi& dde = CurrentDdeApi();
    // DdeInitializeA reads this id as well as writing it: zero asks for a new instance, while an
    // old id would re-initialize that one.
    browserLink.instanceId = 0;
    dde.initialize(&browserLink.instanceId, &MyTestDdeCallBack, DdeClientOnly, 0);
    browserLink.serviceName = dde.createStringHandle(browserLink.instanceId, "NETSCAPE", DdeCodePageAnsi);
    return 1;
}

int CloseBrowserLink() {
    const DdeApi& dde = CurrentDdeApi();
    // Freed before the instance ends, since the handle belongs to that instance.
    dde.freeStringHandle(browserLink.instanceId, browserLink.serviceName);
    dde.uninitialize(browserLink.instanceId);
    return 1;
}

DdeHandle BuildDdeItem(const char* typeList, std::initializer_list<DdeArgument> args) {
    std::string text = BuildDdeItemText(typeList, args);
    if (text.empty()) return 0;
    DdeHandle item = CurrentDdeApi().createStringHandle(browserLink.instanceId, text.c_str(), DdeCodePageAnsi);
    // Flushed at once: a host that captures our stdout sees it before the request blocks.
    std::printf("%s\n", DdeErrorName());
    std::fflush(stdout);
    return item;
}

DdeHandle RequestDdeItem(DdeHandle conversation, DdeHandle item) {
    const DdeApi& dde = CurrentDdeApi();
    DdeHandle data =
        dde.clientTransaction(nullptr, 0, conversation, item, DdeFormatText, DdeRequest, DdeRequestTimeout, nullptr);
    // Done after the transaction returns, on failure too. Zero is skipped because BuildDdeItem
    // gives it for empty text.
    if (item != 0) dde.freeStringHandle(browserLink.instanceId, item);
    return data;
}

void ReadDdeReply(DdeHandle data, const char* replyTypeList, std::uint32_t* value) {
    const DdeApi& dde = CurrentDdeApi();
    std::uint32_t size = 0;
    const unsigned char* bytes = dde.accessData(data, &size);
    // Only a list that is exactly one DW or BL is read. The bytes are joined lowest first,
    // whatever the host's byte order: 10 27 00 00 (hex) gives 10000.
    bool wanted = replyTypeList != nullptr && std::strchr(replyTypeList, ',') == nullptr &&
                  (std::strcmp(replyTypeList, "DW") == 0 || std::strcmp(replyTypeList, "BL") == 0);
    // A shorter reply holds no 32-bit value: the caller keeps its own.
    if (wanted && bytes != nullptr && size >= 4 && value != nullptr) {
        *value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                 static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    dde.unaccessData(data);
    dde.freeDataHandle(data);
}

// Reading the code clears it, so a second call with no DDE call between them returns "".
const char* DdeErrorName() { return DdeErrorNameFor(CurrentDdeApi().getLastError(browserLink.instanceId)); }

void* QRVL_CALL MyTestDdeCallBack(unsigned int, unsigned int, unsigned long, unsigned long, unsigned long,
                                  unsigned long, unsigned long, unsigned long) {
    return nullptr;
}

} // namespace qrvl
