// The library frame: the refusal message and what each entry-point
// notification does to the process-wide state.
#include <gtest/gtest.h>

#include <cstring>

#include "legacy/converter/held_text.h"
#include "legacy/frame/lifecycle.h"
#include "legacy/frame/refusal.h"
#include "legacy/linereader/line_stream.h"

namespace qrvl::test {
namespace {

constexpr std::uint32_t Detach = 0, Attach = 1, ThreadAttach = 2, ThreadDetach = 3;

TEST(Refusal, TextFollowsTheVersionsTopBit) {
    struct Case {
        std::uint32_t version;
        const char* text;
    };
    const Case cases[] = {
        {0x00000000u, "Nonshared DATA segment required"},
        {0x23F00206u, "Nonshared DATA segment required"}, // NT family
        {0x7FFFFFFFu, "Nonshared DATA segment required"},
        {0x80000000u, "Cannot run multiple instances of a DLL under WIN32s"},
        {0x80000A03u, "Cannot run multiple instances of a DLL under WIN32s"}, // Win32s
        {0xFFFFFFFFu, "Cannot run multiple instances of a DLL under WIN32s"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, RefusalText(c.version)) << std::hex << c.version;
}

TEST(Refusal, CaptionIsTheExecutablesFileName) {
    struct Case {
        const char* path;
        const char* caption;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Host\\HOST.EXE", "HOST.EXE"},
        {"C:HOST.EXE", "HOST.EXE"},
        {"C:\\HOST.EXE", "HOST.EXE"},
        {"\\\\server\\share\\app.exe", "app.exe"},
        {"D:\\dir:odd\\x.exe", "x.exe"}, // backslash wins over a later colon
        {"D:\\a\\b:c.exe", "b:c.exe"},
        {"host.exe", "host.exe"},
        {"/usr/bin/host", "/usr/bin/host"}, // no backslash, no colon: all of it
        {"C:\\dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.caption, RefusalCaption(c.path)) << c.path;
    EXPECT_STREQ("", RefusalCaption(nullptr));
}

// Starts each case as a freshly mapped module with a held text that owns
// storage, so a wrong destroy or rebuild shows.
class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        moduleAttached = 0;
        moduleInstance = nullptr;
        HeldTextDestroy(); // storage earlier tests in this process left behind
        HeldTextCreate();
    }
    void TearDown() override {
        HeldTextDestroy();
        moduleAttached = 0;
        moduleInstance = nullptr;
    }
    static void Hold(const char* text) {
        ASSERT_EQ(ConvertStatus::Ok, AppendHeldRun(reinterpret_cast<const unsigned char*>(text), std::strlen(text)));
    }
    static std::string Held() {
        return HeldText.data == nullptr ? std::string()
                                        : std::string(reinterpret_cast<char*>(HeldText.data), HeldText.size);
    }
    int instance = 0;
};

TEST_F(Entry, AcceptedAttachBuildsAnEmptyHeldText) {
    HeldText = HeldBuffer{reinterpret_cast<unsigned char*>(&instance), 3, 3}; // garbage left by nobody
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    HeldBuffer built = HeldText;
    HeldText = HeldBuffer{};
    EXPECT_EQ(1, moduleAttached);
    EXPECT_EQ(&instance, moduleInstance);
    EXPECT_EQ(nullptr, built.data);
    EXPECT_EQ(0u, built.size);
    EXPECT_EQ(0u, built.capacity);
}

TEST_F(Entry, ThreadNotificationsChangeNothing) {
    ASSERT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    Hold("kept");
    for (std::uint32_t reason : {ThreadAttach, ThreadDetach, ThreadAttach}) {
        EXPECT_EQ(EntryOutcome::Done, HandleEntry(nullptr, reason));
        EXPECT_EQ("kept", Held());
        EXPECT_EQ(1, moduleAttached);
        EXPECT_EQ(&instance, moduleInstance);
    }
}

TEST_F(Entry, AttachToDataInUseIsRefusedAndItsDetachChangesNothing) {
    ASSERT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    Hold("first process");
    int other = 0;
    EXPECT_EQ(EntryOutcome::Refused, HandleEntry(&other, Attach));
    EXPECT_EQ("first process", Held());
    EXPECT_EQ(&instance, moduleInstance);
    // The runtime's detach after the failed attach.
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&other, Detach));
    EXPECT_EQ("first process", Held());
    EXPECT_EQ(1, moduleAttached);
    // The first process goes on, and its own detach still releases the text.
    Hold(" more");
    EXPECT_EQ("first process more", Held());
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&instance, Detach));
    EXPECT_EQ(nullptr, HeldText.data);
    EXPECT_EQ(0u, HeldText.size);
}

TEST_F(Entry, DetachReleasesHeldTextAndKeepsTheFlag) {
    ASSERT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    Hold("text");
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&instance, Detach));
    EXPECT_EQ(nullptr, HeldText.data);
    EXPECT_EQ(0u, HeldText.capacity);
    EXPECT_EQ(1, moduleAttached);
}

TEST_F(Entry, DetachClosesALineStreamLeftOpen) {
    ASSERT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    ASSERT_NE(nullptr, OpenLineStream(nullptr));
    int other = 0;
    ASSERT_EQ(EntryOutcome::Refused, HandleEntry(&other, Attach));
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&other, Detach));
    EXPECT_NE(nullptr, CurrentStream) << "a refused load's detach closed the stream of the loaded one";
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(&instance, Detach));
    EXPECT_EQ(nullptr, CurrentStream);
}

TEST_F(Entry, UnknownReasonChangesNothing) {
    ASSERT_EQ(EntryOutcome::Done, HandleEntry(&instance, Attach));
    Hold("text");
    EXPECT_EQ(EntryOutcome::Done, HandleEntry(nullptr, 7));
    EXPECT_EQ("text", Held());
}

} // namespace
} // namespace qrvl::test
