#include "legacy/browser/open_in_browser.h"

#include <string>

#include "legacy/browser/browser_link.h"
#include "legacy/browser/file_url.h"

namespace qrvl {

namespace {

// An empty text goes as an absent argument: its field stays empty, unquoted.
const char* PresentText(const char* text) { return text != nullptr && *text != '\0' ? text : nullptr; }

// Sends the item on the conversation, reads its reply as one DW value (0
// when there is none), then releases the conversation and the topic handle.
std::uint32_t FinishRequest(DdeHandle topic, DdeHandle conversation, DdeHandle item) {
    const DdeApi& dde = CurrentDdeApi();
    std::uint32_t reply = 0;
    DdeHandle data = RequestDdeItem(conversation, item);
    if (data != 0) ReadDdeReply(data, "DW", &reply);
    dde.disconnect(conversation);
    dde.freeStringHandle(browserLink.instanceId, topic);
    return reply;
}

} // namespace

void SendOpenUrl(const char* url, const char* text2, std::uint32_t value3, std::uint32_t value4, const char* text5,
                 const char* text6, const char* text7) {
    const DdeApi& dde = CurrentDdeApi();
    DdeHandle topic = dde.createStringHandle(browserLink.instanceId, "WWW_OpenURL", DdeCodePageAnsi);
    DdeHandle conversation = dde.connect(browserLink.instanceId, browserLink.serviceName, topic, nullptr);
    if (conversation == 0) {
        dde.freeStringHandle(browserLink.instanceId, topic);
        return;
    }
    DdeHandle item = BuildDdeItem(
        "QCS,QCS,DW,DW,QCS,QCS,CS",
        {url, PresentText(text2), &value3, &value4, PresentText(text5), PresentText(text6), PresentText(text7)});
    FinishRequest(topic, conversation, item);
}

std::uint32_t SendActivate(std::uint32_t value1, std::uint32_t value2) {
    const DdeApi& dde = CurrentDdeApi();
    DdeHandle topic = dde.createStringHandle(browserLink.instanceId, "WWW_Activate", DdeCodePageAnsi);
    // Not tested: the request goes out (and its trace line is written) even
    // when no browser answered.
    DdeHandle conversation = dde.connect(browserLink.instanceId, browserLink.serviceName, topic, nullptr);
    DdeHandle item = BuildDdeItem("DW,DW", {&value1, &value2});
    return FinishRequest(topic, conversation, item);
}

int OpenInBrowser(const char* path) {
    OpenBrowserLink();
    std::string url = BuildFileUrl(path);
    SendOpenUrl(url.c_str(), "", BrowserAnyWindow, BrowserOpenFlags, "", "", "");
    SendActivate(BrowserAnyWindow, 0);
    CloseBrowserLink();
    return 1;
}

} // namespace qrvl
