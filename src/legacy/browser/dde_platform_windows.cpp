// The user32 DDEML behind the DDE table.
#include <windows.h>

// ddeml.h needs the types of windows.h before it.
#include <ddeml.h>

#include "legacy/browser/dde_api.h"

namespace qrvl {

namespace {

// The table carries handles as integers so that its header needs no Windows types. These casts
// restore them at each call, and 0 becomes a null handle.
HSZ Hsz(DdeHandle h) { return reinterpret_cast<HSZ>(h); }
HCONV Hconv(DdeHandle h) { return reinterpret_cast<HCONV>(h); }
HDDEDATA Hdata(DdeHandle h) { return reinterpret_cast<HDDEDATA>(h); }
// One template serves all three handle types, since each is a pointer that fits in DdeHandle.
template <class Handle>
DdeHandle Plain(Handle h) {
    return reinterpret_cast<DdeHandle>(h);
}

std::uint32_t Initialize(std::uint32_t* instanceId, DdeCallback callback, std::uint32_t command,
                         std::uint32_t reserved) {
    // DWORD is unsigned long, a different type from std::uint32_t, so the id goes through a local
    // instead of a pointer cast. It is copied in as well as out because DdeInitializeA reads it to
    // tell a new instance from an existing one.
    DWORD id = *instanceId;
    // The callback has DDEML's stack layout; only its parameter types are
    // spelt the host's way (two UINT, six unsigned long).
    auto pfn = reinterpret_cast<PFNCALLBACK>(reinterpret_cast<void (*)()>(callback));
    UINT result = DdeInitializeA(&id, pfn, command, reserved);
    *instanceId = id;
    return result;
}

DdeHandle CreateStringHandle(std::uint32_t instanceId, const char* text, int codePage) {
    return Plain(DdeCreateStringHandleA(instanceId, text, codePage));
}

DdeHandle Connect(std::uint32_t instanceId, DdeHandle service, DdeHandle topic, const void* context) {
    // The const is dropped only to fit DdeConnect's parameter type; a null context selects the
    // default conversation context.
    auto* cc = static_cast<PCONVCONTEXT>(const_cast<void*>(context));
    return Plain(DdeConnect(instanceId, Hsz(service), Hsz(topic), cc));
}

DdeHandle ClientTransaction(const unsigned char* data, std::uint32_t length, DdeHandle conversation, DdeHandle item,
                            std::uint32_t format, std::uint32_t type, std::uint32_t timeout, std::uint32_t* result) {
    DWORD word = 0;
    // With a timeout in milliseconds the call is synchronous: DDEML waits in a modal loop, so
    // window messages may be handled before it returns.
    HDDEDATA reply = DdeClientTransaction(const_cast<LPBYTE>(data), length, Hconv(conversation), Hsz(item), format,
                                          type, timeout, result != nullptr ? &word : nullptr);
    if (result != nullptr) *result = word;
    return Plain(reply);
}

const unsigned char* AccessData(DdeHandle data, std::uint32_t* size) {
    DWORD bytes = 0;
    // The bytes stay DDEML's and are readable only until UnaccessData, so a caller must copy what
    // it needs before that.
    LPBYTE p = DdeAccessData(Hdata(data), size != nullptr ? &bytes : nullptr);
    if (size != nullptr) *size = bytes;
    return p;
}

int UnaccessData(DdeHandle data) { return DdeUnaccessData(Hdata(data)); }
int FreeDataHandle(DdeHandle data) { return DdeFreeDataHandle(Hdata(data)); }
int FreeStringHandle(std::uint32_t instanceId, DdeHandle text) { return DdeFreeStringHandle(instanceId, Hsz(text)); }
int Disconnect(DdeHandle conversation) { return DdeDisconnect(Hconv(conversation)); }
std::uint32_t LastError(std::uint32_t instanceId) { return DdeGetLastError(instanceId); }
int Uninitialize(std::uint32_t instanceId) { return DdeUninitialize(instanceId); }

// Entries follow the field order of DdeApi. UnaccessData and FreeDataHandle have the same
// signature, so swapping them would still compile but release the reply in the wrong order.
constexpr DdeApi User32Api = {
    Initialize,     CreateStringHandle, Connect,    ClientTransaction, AccessData,   UnaccessData,
    FreeDataHandle, FreeStringHandle,   Disconnect, LastError,         Uninitialize,
};

} // namespace

// The table has static lifetime, so the reference stays valid for the whole run.
const DdeApi& PlatformDdeApi() { return User32Api; }

} // namespace qrvl
