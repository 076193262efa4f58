// The DDEML stand-in of systems without DDE: like a machine where no DDE
// server runs.
#include <gtest/gtest.h>

#include <string>

#include "legacy/browser/dde_api.h"
#include "legacy/browser/open_in_browser.h"

namespace qrvl {
namespace {

TEST(NoDdeServer, LoadFileWritesOneTraceLineAndReturnsOne) {
    SetDdeApi(nullptr);
    // An empty or null path must end the same way as a real one: one trace line and result 1.
    for (const char* path : {"C:\\docs\\report.htm", "", static_cast<const char*>(nullptr)}) {
        testing::internal::CaptureStdout();
        int result = OpenInBrowser(path);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "NO_CONV_ESTABLISHED\n");
    }
}

TEST(NoDdeServer, StringHandlesWorkAndReadingTheErrorClearsIt) {
    const DdeApi& dde = PlatformDdeApi();
    std::uint32_t id = 0;
    EXPECT_EQ(dde.initialize(&id, nullptr, DdeClientOnly, 0), 0u);
    EXPECT_NE(id, 0u);
    DdeHandle service = dde.createStringHandle(id, "NETSCAPE", DdeCodePageAnsi);
    DdeHandle topic = dde.createStringHandle(id, "WWW_Activate", DdeCodePageAnsi);
    EXPECT_NE(service, 0u);
    EXPECT_NE(topic, service);
    EXPECT_EQ(dde.connect(id, service, topic, nullptr), 0u);
    // Making a string between the failed connect and the error read must not clear the error. The
    // browser link makes its item at exactly that point.
    EXPECT_NE(dde.createStringHandle(id, "4294967295,0", DdeCodePageAnsi), 0u);
    EXPECT_EQ(dde.getLastError(id), 0x400Au);
    // The first read cleared the code, so this one finds 0.
    EXPECT_EQ(dde.getLastError(id), 0u);
    // Conversation 0, as left by the failed connect, yields no reply.
    EXPECT_EQ(dde.clientTransaction(nullptr, 0, 0, topic, DdeFormatText, DdeRequest, DdeRequestTimeout, nullptr), 0u);
    EXPECT_EQ(dde.freeStringHandle(id, topic), 1);
    EXPECT_EQ(dde.uninitialize(id), 1);
}

} // namespace
} // namespace qrvl
