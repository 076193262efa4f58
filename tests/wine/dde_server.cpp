// A stand-in browser for the DDE test under wine: registers the service
// "NETSCAPE", accepts the topics "WWW_OpenURL" and "WWW_Activate", logs each
// connection and request item, and answers every request with a 4-byte value
// (or a shorter reply, to exercise the client's size check).
//
// usage: dde_server LOG [REPLY_BYTES]
// Writes "ready" to LOG once the service is registered; quits 1 s after
// answering a WWW_Activate request, or after 30 s in any case.
#include <windows.h>

// ddeml.h needs the types of windows.h before it.
#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DWORD instance = 0;
HSZ topicOpenUrl = nullptr;
HSZ topicActivate = nullptr;
std::FILE* logFile = nullptr;
DWORD replyBytes = 4;
const unsigned char ReplyValue[4] = {1, 0, 0, 0};

void Log(const char* what, HSZ topic, HSZ item) {
    char topicText[256] = "";
    char itemText[8192] = "";
    DdeQueryStringA(instance, topic, topicText, sizeof topicText, CP_WINANSI);
    if (item != nullptr) DdeQueryStringA(instance, item, itemText, sizeof itemText, CP_WINANSI);
    std::fprintf(logFile, item != nullptr ? "%s %s %s\n" : "%s %s\n", what, topicText, itemText);
    std::fflush(logFile);
}

HDDEDATA CALLBACK Serve(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT: {
        bool known = DdeCmpStringHandles(topic, topicOpenUrl) == 0 || DdeCmpStringHandles(topic, topicActivate) == 0;
        Log(known ? "connect" : "refused", topic, nullptr);
        return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(known ? TRUE : FALSE));
    }
    case XTYP_REQUEST: {
        Log("request", topic, item);
        if (DdeCmpStringHandles(topic, topicActivate) == 0) SetTimer(nullptr, 0, 1000, nullptr);
        return DdeCreateDataHandle(instance, const_cast<unsigned char*>(ReplyValue), replyBytes, 0, item, format, 0);
    }
    default: return nullptr;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    logFile = std::fopen(argv[1], "w");
    if (logFile == nullptr) return 2;
    if (argc > 2) replyBytes = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    if (replyBytes > sizeof ReplyValue) replyBytes = sizeof ReplyValue;

    if (DdeInitializeA(&instance, Serve, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR) {
        std::fprintf(logFile, "DdeInitializeA failed\n");
        return 1;
    }
    HSZ service = DdeCreateStringHandleA(instance, "NETSCAPE", CP_WINANSI);
    topicOpenUrl = DdeCreateStringHandleA(instance, "WWW_OpenURL", CP_WINANSI);
    topicActivate = DdeCreateStringHandleA(instance, "WWW_Activate", CP_WINANSI);
    if (DdeNameService(instance, service, nullptr, DNS_REGISTER) == nullptr) {
        std::fprintf(logFile, "DdeNameService failed: %x\n", DdeGetLastError(instance));
        return 1;
    }
    std::fprintf(logFile, "ready\n");
    std::fflush(logFile);

    SetTimer(nullptr, 0, 30000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
        DispatchMessageA(&msg);
    }
    DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topicOpenUrl);
    DdeFreeStringHandle(instance, topicActivate);
    DdeUninitialize(instance);
    std::fprintf(logFile, "done\n");
    std::fclose(logFile);
    return 0;
}
