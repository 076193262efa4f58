// DDEML stand-in for systems without it: a machine where no DDE server
// answers. Instances and string handles work; every connection fails with
// DMLERR_NO_CONV_ESTABLISHED, which stays the last error until it is read.
#include "legacy/browser/dde_api.h"
#include "legacy/browser/dde_errors.h"

namespace qrvl {

namespace {

constexpr std::uint32_t OnlyInstance = 1;

// One state for the whole process. Initialize clears the error but not the handle counter, so a
// later instance goes on counting where the last one stopped.
struct NoServerState {
    std::uint32_t lastError;
    DdeHandle lastStringHandle;
};
NoServerState noServer{};

std::uint32_t Initialize(std::uint32_t* instanceId, DdeCallback, std::uint32_t, std::uint32_t) {
    *instanceId = OnlyInstance;
    noServer.lastError = 0;
    return 0;
}

DdeHandle CreateStringHandle(std::uint32_t instanceId, const char* text, int) {
    // An id still at 0, as before Initialize, is refused here.
    if (instanceId != OnlyInstance || text == nullptr) {
        noServer.lastError = DdeErrorInvalidParameter;
        return 0;
    }
    // Incremented first, so the first handle is 1 and not the 0 that means none. The text is not
    // stored, and equal texts get different handles.
    return ++noServer.lastStringHandle;
}

DdeHandle Connect(std::uint32_t, DdeHandle, DdeHandle, const void*) {
    noServer.lastError = DdeErrorNoConversation;
    return 0;
}

DdeHandle ClientTransaction(const unsigned char*, std::uint32_t, DdeHandle, DdeHandle, std::uint32_t, std::uint32_t,
                            std::uint32_t, std::uint32_t*) {
    // Leaves lastError alone, so the code set by a failed Connect can still be read afterwards.
    return 0;
}

const unsigned char* AccessData(DdeHandle, std::uint32_t* size) {
    // With no bytes and a size of 0, ReadDdeReply leaves its caller's value as it was.
    if (size != nullptr) *size = 0;
    return nullptr;
}

int NoData(DdeHandle) { return 0; }

int FreeStringHandle(std::uint32_t, DdeHandle) { return 1; }

int Disconnect(DdeHandle) { return 0; }

std::uint32_t LastError(std::uint32_t) {
    std::uint32_t code = noServer.lastError;
    // Cleared as DdeGetLastError does: after a failed Connect the first read gives 0x400A, the
    // next 0.
    noServer.lastError = 0;
    return code;
}

int Uninitialize(std::uint32_t) {
    noServer.lastError = 0;
    return 1;
}

// Entries follow the field order of DdeApi; NoData fills both unaccessData and freeDataHandle.
constexpr DdeApi NoServerApi = {
    Initialize, CreateStringHandle, Connect,    ClientTransaction, AccessData,   NoData,
    NoData,     FreeStringHandle,   Disconnect, LastError,         Uninitialize,
};

} // namespace

const DdeApi& PlatformDdeApi() { return NoServerApi; }

} // namespace qrvl
