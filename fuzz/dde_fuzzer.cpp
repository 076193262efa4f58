// Fuzz target for the browser link's plain logic and its whole request
// path: argument items from any type list and arguments, file URLs from
// any path, and NCAPI_LoadFile against a DDE stand-in whose answers (which
// calls succeed, the reply bytes and their length, the error codes) come
// from the input. Checks that every handle made is released, that the URL
// is the path with only its backslashes and colons rewritten, and that an
// item never outgrows what its arguments can give.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "legacy/browser/browser_link.h"
#include "legacy/browser/dde_api.h"
#include "legacy/browser/dde_errors.h"
#include "legacy/browser/dde_item.h"
#include "legacy/browser/file_url.h"
#include "legacy/browser/open_in_browser.h"

namespace {

using qrvl::DdeHandle;

void Fail(const char* what) {
    std::fprintf(stderr, "dde_fuzzer: %s\n", what);
    std::abort();
}

// ---- A DDE stand-in driven by the input.

struct Script {
    FuzzedDataProvider* input = nullptr;
    DdeHandle nextHandle = 1;
    std::map<DdeHandle, std::string> strings;                      // live string handles
    std::map<DdeHandle, std::unique_ptr<unsigned char[]>> replies; // live data handles
    std::map<DdeHandle, std::uint32_t> replySizes;
    int instances = 0;
    int conversations = 0;
};
Script script;

bool Choose() { return script.input->ConsumeBool(); }

std::uint32_t Initialize(std::uint32_t* instanceId, qrvl::DdeCallback, std::uint32_t, std::uint32_t) {
    if (!Choose()) return qrvl::DdeErrorFirst + 3; // DMLERR_DLL_NOT_INITIALIZED: instanceId stays 0
    *instanceId = 7;
    ++script.instances;
    return 0;
}

DdeHandle CreateStringHandle(std::uint32_t, const char* text, int) {
    if (text == nullptr) Fail("string handle for a null text");
    if (!Choose() && !Choose()) return 0;
    DdeHandle h = script.nextHandle++;
    script.strings[h] = text;
    return h;
}

DdeHandle Connect(std::uint32_t, DdeHandle, DdeHandle, const void*) {
    if (!Choose()) return 0;
    ++script.conversations;
    return script.nextHandle++;
}

DdeHandle ClientTransaction(const unsigned char*, std::uint32_t, DdeHandle conversation, DdeHandle item, std::uint32_t,
                            std::uint32_t, std::uint32_t, std::uint32_t*) {
    if (item != 0 && script.strings.count(item) == 0) Fail("request with an item handle that is not live");
    if (conversation == 0 || !Choose()) return 0;
    // A reply of exactly the chosen length, so reading past it is caught.
    auto size = script.input->ConsumeIntegralInRange<std::uint32_t>(0, 8);
    auto bytes = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
    for (std::uint32_t i = 0; i < size; ++i) bytes[i] = script.input->ConsumeIntegral<unsigned char>();
    DdeHandle h = script.nextHandle++;
    script.replies[h] = std::move(bytes);
    script.replySizes[h] = size;
    return h;
}

const unsigned char* AccessData(DdeHandle data, std::uint32_t* size) {
    auto found = script.replies.find(data);
    if (found == script.replies.end()) Fail("access to a data handle that is not live");
    if (size != nullptr) *size = script.replySizes[data];
    return found->second.get();
}

int UnaccessData(DdeHandle) { return 1; }

int FreeDataHandle(DdeHandle data) {
    if (script.replies.erase(data) == 0) Fail("data handle freed twice or never made");
    script.replySizes.erase(data);
    return 1;
}

int FreeStringHandle(std::uint32_t, DdeHandle text) {
    if (text != 0 && script.strings.erase(text) == 0) Fail("string handle freed twice or never made");
    return 1;
}

int Disconnect(DdeHandle conversation) {
    if (conversation != 0) --script.conversations;
    return 1;
}

std::uint32_t GetLastError(std::uint32_t) { return script.input->ConsumeIntegral<std::uint32_t>(); }

int Uninitialize(std::uint32_t instanceId) {
    if (instanceId != 0) --script.instances;
    return 1;
}

constexpr qrvl::DdeApi ScriptedApi = {Initialize, CreateStringHandle, Connect,        ClientTransaction,
                                      AccessData, UnaccessData,       FreeDataHandle, FreeStringHandle,
                                      Disconnect, GetLastError,       Uninitialize};

// ---- Checks.

// Each argument is an aligned block of at least four bytes ending in NUL,
// so it reads in bounds both as a 32-bit value and as a text, whatever code
// the type list gives it.
struct Argument {
    std::vector<std::uint32_t> words;
    const char* text() const { return reinterpret_cast<const char*>(words.data()); }
};

Argument MakeArgument(const std::string& text) {
    Argument a;
    a.words.assign(text.size() / 4 + 2, 0);
    std::memcpy(a.words.data(), text.data(), text.size());
    return a;
}

void CheckItem(FuzzedDataProvider& input) {
    std::string typeList = input.ConsumeRandomLengthString(64);
    std::vector<Argument> arguments; // no words: an absent argument
    std::size_t bound = 0;
    for (int n = input.ConsumeIntegralInRange(0, 9); n > 0; --n) {
        if (input.ConsumeBool()) {
            arguments.emplace_back();
            continue;
        }
        arguments.push_back(MakeArgument(input.ConsumeRandomLengthString(32)));
        // Longest field a code can make of it: a quoted text with every byte escaped, or 10 digits.
        std::size_t length = std::strlen(arguments.back().text());
        bound += 2 * length + 2 > 10 ? 2 * length + 2 : 10;
    }
    std::vector<qrvl::DdeArgument> pointers;
    for (const Argument& a : arguments) pointers.push_back(a.words.empty() ? nullptr : a.text());
    std::string item = qrvl::BuildDdeItemText(typeList.c_str(), pointers);
    // One comma at most per comma in the list, plus the fields themselves.
    if (item.size() > bound + typeList.size()) Fail("item longer than its arguments allow");
    if (qrvl::MatchTypeCode(typeList.c_str()) == nullptr && !item.empty()) Fail("item from an unknown first code");
}

void CheckUrl(const std::string& path) {
    std::string url = qrvl::BuildFileUrl(path.c_str());
    std::size_t length = std::strlen(path.c_str());
    if (url.size() != 8 + length || url.compare(0, 8, "file:///") != 0) Fail("URL is not file:/// and the path");
    for (std::size_t i = 0; i < length; ++i) {
        char want = path[i] == '\\' ? '/' : path[i] == ':' ? '|' : path[i];
        if (url[8 + i] != want) Fail("URL changes a byte other than a backslash or colon");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The request path writes one trace line per item; keep them off the log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    CheckItem(input);
    std::string path = input.ConsumeRandomLengthString(1024);
    CheckUrl(path);
    if (std::strlen(qrvl::DdeErrorNameFor(input.ConsumeIntegral<std::uint32_t>())) > 32) Fail("error name");

    script = Script{};
    script.input = &input;
    qrvl::SetDdeApi(&ScriptedApi);
    int result = qrvl::OpenInBrowser(input.ConsumeBool() ? path.c_str() : nullptr);
    qrvl::SetDdeApi(nullptr);
    if (result != 1) Fail("NCAPI_LoadFile gave other than 1");
    if (!script.strings.empty()) Fail("a string handle was not freed");
    if (!script.replies.empty()) Fail("a reply was not freed");
    if (script.instances != 0) Fail("the DDE instance was not ended");
    if (script.conversations != 0) Fail("a conversation was not closed");
    return 0;
}
