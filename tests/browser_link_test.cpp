// The DDE calls of the browser link, checked against a recording DDEML
// stand-in: the exact sequence, the arguments, the trace lines on stdout
// (and that each is flushed before the next call), and that every handle
// made is released.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "legacy/browser/browser_link.h"
#include "legacy/browser/dde_api.h"
#include "legacy/browser/open_in_browser.h"
#include "test_support.h"

namespace qrvl {
namespace {

using Log = std::vector<std::string>;

// stdout is a text stream: on Windows a trace line ends in CR LF.
#ifdef _WIN32
const std::string TraceEnd = "\r\n";
#else
const std::string TraceEnd = "\n";
#endif

// Sends fd 1 to a file so the test sees exactly what reached it, and when.
class StdoutToFile {
public:
    // Flushes first, so text already buffered goes to the real stdout and not into the file.
    // O_TRUNC empties a file left by an earlier capture, which is why seen_ can start at 0. Once
    // dup2 has copied fd onto 1, fd itself can be closed.
    explicit StdoutToFile(const std::filesystem::path& path) : path_(path) {
        std::fflush(stdout);
        saved_ = dup(1);
        int fd = open(path.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    // Flushes before fd 1 is switched back, otherwise text still in the stdio buffer would come
    // out on the real stdout.
    ~StdoutToFile() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    // What reached the file since the last call.
    std::string Fresh() {
        // Reads the file without flushing stdout. Text still held in the stdio buffer stays
        // invisible here, and that is how the log tells a flushed trace line from an unflushed
        // one.
        std::string all = test::ReadFile(path_);
        // seen_ is the file's length at the previous call. The file only grows while the object
        // lives, so the offset never passes the end.
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

private:
    std::filesystem::path path_;
    int saved_ = -1;
    std::size_t seen_ = 0;
};

// RecInitialize hands out this id. A 7 in later log entries shows that the caller passed on the id
// it received, not the 0 it started with.
constexpr std::uint32_t Instance = 7;

// A DDEML that records. String handles print as their text in quotes,
// conversations as conv1.., replies as data1... The last error behaves as
// DDEML's: set by a failing call, cleared when read.
struct Recorder {
    bool serverAnswers = true;
    std::optional<std::vector<unsigned char>> reply; // none: the request gets no data
    Log log;
    // Set only while Capture runs. When it is null, Add logs the calls and leaves stdout alone.
    StdoutToFile* out = nullptr;
    std::uint32_t lastError = 0;
    std::map<DdeHandle, std::string> strings;
    // A handle enters its set when made and leaves it when freed, so whatever remains at the end
    // was leaked.
    std::set<DdeHandle> liveStrings, liveConversations, liveData;
    bool initialized = false;
    // Each kind counts from its own base and is incremented before use: the first string is 101,
    // the first conversation 201, the first reply 301. Tests that pass 201 or 301 by hand rely on
    // this.
    DdeHandle nextString = 100, nextConversation = 200, nextData = 300;

    void Add(std::string entry) {
        // A trace line written since the previous call shows up before this one.
        if (out != nullptr) {
            std::string fresh = out->Fresh();
            if (!fresh.empty()) log.push_back("stdout " + fresh);
        }
        log.push_back(std::move(entry));
    }
    // Freeing a string does not remove it from strings, so a freed handle still prints its text. A
    // handle that was never made prints as ? and its number.
    std::string Str(DdeHandle h) const {
        if (h == 0) return "0";
        auto it = strings.find(h);
        return it == strings.end() ? "?" + std::to_string(h) : "\"" + it->second + "\"";
    }
    // Turns a handle back into its ordinal: 202 with base 200 prints as conv2. Handle 0 stays a
    // bare 0, which marks a failed connection or a missing reply.
    static std::string Named(const char* kind, DdeHandle h, DdeHandle base) {
        return h == 0 ? "0" : kind + std::to_string(h - base);
    }
};

// The functions in the DdeApi table are plain functions with no context argument, so they reach
// the current test's recorder through this pointer. It must be set before any of them is called.
Recorder* rec = nullptr;

std::uint32_t RecInitialize(std::uint32_t* id, DdeCallback callback, std::uint32_t command, std::uint32_t reserved) {
    // Logged before *id is overwritten, so the entry shows the value the caller passed in.
    rec->Add("DdeInitializeA(id=" + std::to_string(*id) +
             (callback == &MyTestDdeCallBack ? ", MyTestDdeCallBack, " : ", other callback, ") +
             std::to_string(command) + ", " + std::to_string(reserved) + ")");
    *id = Instance;
    rec->initialized = true;
    return 0;
}

DdeHandle RecCreateString(std::uint32_t id, const char* text, int codePage) {
    // Equal texts get separate handles, so each creation needs its own free before liveStrings is
    // empty again.
    DdeHandle h = ++rec->nextString;
    rec->strings[h] = text;
    rec->liveStrings.insert(h);
    rec->Add("DdeCreateStringHandleA(" + std::to_string(id) + ", \"" + text + "\", " + std::to_string(codePage) + ")");
    return h;
}

DdeHandle RecConnect(std::uint32_t id, DdeHandle service, DdeHandle topic, const void* context) {
    DdeHandle conv = 0;
    if (rec->serverAnswers) {
        conv = ++rec->nextConversation;
        rec->liveConversations.insert(conv);
    } else {
        // 0x400A is DDEML's code for no conversation established and appears in the log as 16394.
        // It stays set until RecLastError reads it.
        rec->lastError = 0x400A;
    }
    rec->Add("DdeConnect(" + std::to_string(id) + ", " + rec->Str(service) + ", " + rec->Str(topic) + ", " +
             (context == nullptr ? "null" : "context") + ") -> " + Recorder::Named("conv", conv, 200));
    return conv;
}

DdeHandle RecTransaction(const unsigned char* data, std::uint32_t length, DdeHandle conv, DdeHandle item,
                         std::uint32_t format, std::uint32_t type, std::uint32_t timeout, std::uint32_t* result) {
    DdeHandle reply = 0;
    // A request on conversation 0 gets no reply even when one is configured. Neither lastError nor
    // *result is touched in either case.
    if (conv != 0 && rec->reply.has_value()) {
        reply = ++rec->nextData;
        rec->liveData.insert(reply);
    }
    rec->Add("DdeClientTransaction(" + std::string(data == nullptr ? "null" : "data") + ", " + std::to_string(length) +
             ", " + Recorder::Named("conv", conv, 200) + ", " + rec->Str(item) + ", " + std::to_string(format) + ", " +
             std::to_string(type) + ", " + std::to_string(timeout) + ", " + (result == nullptr ? "null" : "result") +
             ") -> " + Recorder::Named("data", reply, 300));
    return reply;
}

const unsigned char* RecAccess(DdeHandle data, std::uint32_t* size) {
    rec->Add("DdeAccessData(" + Recorder::Named("data", data, 300) + (size != nullptr ? ", size)" : ", null)"));
    // Needs a configured reply, since the optional is dereferenced unchecked. An empty reply gives
    // size 0 and a null pointer.
    if (size != nullptr) *size = static_cast<std::uint32_t>(rec->reply->size());
    return rec->reply->empty() ? nullptr : rec->reply->data();
}

int RecUnaccess(DdeHandle data) {
    rec->Add("DdeUnaccessData(" + Recorder::Named("data", data, 300) + ")");
    return 1;
}

int RecFreeData(DdeHandle data) {
    rec->Add("DdeFreeDataHandle(" + Recorder::Named("data", data, 300) + ")");
    // erase returns how many elements it removed, so freeing a handle twice, or one that was never
    // made, returns 0. The string and conversation versions work the same way.
    return rec->liveData.erase(data) == 1;
}

int RecFreeString(std::uint32_t id, DdeHandle h) {
    rec->Add("DdeFreeStringHandle(" + std::to_string(id) + ", " + rec->Str(h) + ")");
    return rec->liveStrings.erase(h) == 1;
}

int RecDisconnect(DdeHandle conv) {
    rec->Add("DdeDisconnect(" + Recorder::Named("conv", conv, 200) + ")");
    return rec->liveConversations.erase(conv) == 1;
}

std::uint32_t RecLastError(std::uint32_t id) {
    std::uint32_t code = rec->lastError;
    // Reading clears the code, so a second read without a new failure returns 0.
    rec->lastError = 0;
    rec->Add("DdeGetLastError(" + std::to_string(id) + ") -> " + std::to_string(code));
    return code;
}

int RecUninitialize(std::uint32_t id) {
    rec->Add("DdeUninitialize(" + std::to_string(id) + ")");
    rec->initialized = false;
    return 1;
}

// Filled in by position, so the order must follow the members of DdeApi.
constexpr DdeApi RecordingApi = {
    RecInitialize, RecCreateString, RecConnect,    RecTransaction, RecAccess,       RecUnaccess,
    RecFreeData,   RecFreeString,   RecDisconnect, RecLastError,   RecUninitialize,
};

class BrowserLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = &recorder;
        SetDdeApi(&RecordingApi);
        // browserLink is a global that outlives each test, so it is reset here to keep one test's
        // handles out of the next.
        browserLink = BrowserLink{};
    }
    void TearDown() override {
        // The recorder dies with the fixture, so neither the installed table nor rec may go on
        // pointing at it.
        SetDdeApi(nullptr);
        rec = nullptr;
    }
    // Runs body with stdout going to a file; the log gets the trace lines in place.
    template <class Body>
    void Capture(Body body) {
        StdoutToFile out(dir / "stdout.txt");
        recorder.out = &out;
        body();
        // Collects text written after the last DDE call, and text the code never flushed. An
        // unflushed trace line therefore lands later in the log than expected and the comparison
        // fails.
        std::fflush(stdout);
        std::string rest = out.Fresh();
        if (!rest.empty()) recorder.log.push_back("stdout " + rest);
        // out is about to be destroyed, and Add must not use it afterwards.
        recorder.out = nullptr;
    }
    void ExpectAllReleased() {
        EXPECT_TRUE(recorder.liveStrings.empty()) << recorder.liveStrings.size() << " string handles left";
        EXPECT_TRUE(recorder.liveConversations.empty()) << "conversations left";
        EXPECT_TRUE(recorder.liveData.empty()) << "replies left";
        EXPECT_FALSE(recorder.initialized) << "instance left";
    }

    test::TempDir dir;
    Recorder recorder;
};

// The item as Str prints it, inside one more pair of quotes. The text itself has seven
// comma-separated fields: the quoted URL, an empty one, 4294967295, 3 and three empty ones.
const char* const OpenItem = "\"\"file:///C|/docs/report.htm\",,4294967295,3,,,\"";

// The service string is made once, serves both conversations and is freed just before
// uninitialize. With no error pending the trace line is empty, but it must still reach stdout
// between DdeGetLastError and the transaction.
TEST_F(BrowserLinkTest, BrowserThatAnswers) {
    recorder.reply = std::vector<unsigned char>{1, 0, 0, 0};
    int result = 0;
    Capture([&] { result = OpenInBrowser("C:\\docs\\report.htm"); });
    EXPECT_EQ(result, 1);
    Log expected = {
        "DdeInitializeA(id=0, MyTestDdeCallBack, 16, 0)",
        "DdeCreateStringHandleA(7, \"NETSCAPE\", 1004)",
        "DdeCreateStringHandleA(7, \"WWW_OpenURL\", 1004)",
        "DdeConnect(7, \"NETSCAPE\", \"WWW_OpenURL\", null) -> conv1",
        "DdeCreateStringHandleA(7, \"\"file:///C|/docs/report.htm\",,4294967295,3,,,\", 1004)",
        "DdeGetLastError(7) -> 0",
        "stdout " + TraceEnd,
        std::string("DdeClientTransaction(null, 0, conv1, ") + OpenItem + ", 1, 8368, 60000, null) -> data1",
        std::string("DdeFreeStringHandle(7, ") + OpenItem + ")",
        "DdeAccessData(data1, size)",
        "DdeUnaccessData(data1)",
        "DdeFreeDataHandle(data1)",
        "DdeDisconnect(conv1)",
        "DdeFreeStringHandle(7, \"WWW_OpenURL\")",
        "DdeCreateStringHandleA(7, \"WWW_Activate\", 1004)",
        "DdeConnect(7, \"NETSCAPE\", \"WWW_Activate\", null) -> conv2",
        "DdeCreateStringHandleA(7, \"4294967295,0\", 1004)",
        "DdeGetLastError(7) -> 0",
        "stdout " + TraceEnd,
        "DdeClientTransaction(null, 0, conv2, \"4294967295,0\", 1, 8368, 60000, null) -> data2",
        "DdeFreeStringHandle(7, \"4294967295,0\")",
        "DdeAccessData(data2, size)",
        "DdeUnaccessData(data2)",
        "DdeFreeDataHandle(data2)",
        "DdeDisconnect(conv2)",
        "DdeFreeStringHandle(7, \"WWW_Activate\")",
        "DdeFreeStringHandle(7, \"NETSCAPE\")",
        "DdeUninitialize(7)",
    };
    // The whole log is compared, so an extra, missing or reordered call fails the test.
    EXPECT_EQ(recorder.log, expected);
    ExpectAllReleased();
}

TEST_F(BrowserLinkTest, NoBrowserRunning) {
    recorder.serverAnswers = false;
    int result = 0;
    Capture([&] { result = OpenInBrowser("C:\\docs\\report.htm"); });
    // The same result as with a browser that answers, so the return value does not tell the two
    // apart.
    EXPECT_EQ(result, 1);
    // WWW_OpenURL sends nothing; WWW_Activate goes out on the failed
    // conversation and its trace line names the failed connection.
    Log expected = {
        "DdeInitializeA(id=0, MyTestDdeCallBack, 16, 0)",
        "DdeCreateStringHandleA(7, \"NETSCAPE\", 1004)",
        "DdeCreateStringHandleA(7, \"WWW_OpenURL\", 1004)",
        "DdeConnect(7, \"NETSCAPE\", \"WWW_OpenURL\", null) -> 0",
        "DdeFreeStringHandle(7, \"WWW_OpenURL\")",
        "DdeCreateStringHandleA(7, \"WWW_Activate\", 1004)",
        "DdeConnect(7, \"NETSCAPE\", \"WWW_Activate\", null) -> 0",
        "DdeCreateStringHandleA(7, \"4294967295,0\", 1004)",
        "DdeGetLastError(7) -> 16394",
        "stdout NO_CONV_ESTABLISHED" + TraceEnd,
        "DdeClientTransaction(null, 0, 0, \"4294967295,0\", 1, 8368, 60000, null) -> 0",
        "DdeFreeStringHandle(7, \"4294967295,0\")",
        "DdeDisconnect(0)",
        "DdeFreeStringHandle(7, \"WWW_Activate\")",
        "DdeFreeStringHandle(7, \"NETSCAPE\")",
        "DdeUninitialize(7)",
    };
    EXPECT_EQ(recorder.log, expected);
    ExpectAllReleased();
}

// A reply too short for a 32-bit value, an empty one, or none at all: the
// activation's value stays 0 and every handle is still released.
TEST_F(BrowserLinkTest, ShortOrMissingReply) {
    // Bytes are read lowest first: 2A 01 00 80 gives 0x8000012A. Bytes past the fourth are
    // ignored, so 5, 0, 0, 0, 9, 9 gives 5.
    struct Case {
        const char* name;
        std::optional<std::vector<unsigned char>> reply;
        std::uint32_t expected;
        bool accessed;
    } cases[] = {
        {"four bytes", std::vector<unsigned char>{0x2A, 1, 0, 0x80}, 0x8000012Au, true},
        {"longer", std::vector<unsigned char>{5, 0, 0, 0, 9, 9}, 5u, true},
        {"three bytes", std::vector<unsigned char>{0xFF, 0xFF, 0xFF}, 0u, true},
        {"empty", std::vector<unsigned char>{}, 0u, true},
        {"missing", std::nullopt, 0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder{};
        recorder.reply = c.reply;
        // Starts at a value no case expects, so a 0 must have come from SendActivate.
        std::uint32_t value = 0xDEAD;
        Capture([&] {
            OpenBrowserLink();
            value = SendActivate(4294967295u, 0);
            CloseBrowserLink();
        });
        EXPECT_EQ(value, c.expected);
        // Closing ends with four calls: disconnect, free the topic, free the service,
        // uninitialize. The disconnect is therefore the fourth entry from the end.
        Log tail(recorder.log.end() - 4, recorder.log.end());
        EXPECT_EQ(tail[0], "DdeDisconnect(conv1)");
        bool accessed = false;
        for (const std::string& entry : recorder.log) accessed = accessed || entry.rfind("DdeAccessData", 0) == 0;
        EXPECT_EQ(accessed, c.accessed);
        ExpectAllReleased();
    }
}

TEST_F(BrowserLinkTest, ReadDdeReplyReadsOnlyASingleDwOrBl) {
    // 99 means the value was left untouched. Only the exact lists DW and BL are read, so DWORD and
    // DW,DW do not match by their first letters, and three bytes are too few.
    struct Case {
        const char* list;
        std::vector<unsigned char> bytes;
        std::uint32_t expected;
    } cases[] = {
        {"DW", {1, 0, 0, 0}, 1u},     {"BL", {2, 0, 0, 0}, 2u},  {"DW", {0x78, 0x56, 0x34, 0x12}, 0x12345678u},
        {"DW,DW", {1, 0, 0, 0}, 99u}, {"CS", {1, 0, 0, 0}, 99u}, {"DWORD", {1, 0, 0, 0}, 99u},
        {"", {1, 0, 0, 0}, 99u},      {"DW", {1, 0, 0}, 99u},    {"DW", {}, 99u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " with " + std::to_string(c.bytes.size()) + " bytes");
        recorder = Recorder{};
        recorder.reply = c.bytes;
        // No transaction ran, so the reply is registered by hand as 301, which the log prints as
        // data1. It must be freed even when the list or the length prevents reading.
        recorder.liveData.insert(301);
        std::uint32_t value = 99;
        ReadDdeReply(301, c.list, &value);
        EXPECT_EQ(value, c.expected);
        Log expected = {"DdeAccessData(data1, size)", "DdeUnaccessData(data1)", "DdeFreeDataHandle(data1)"};
        EXPECT_EQ(recorder.log, expected);
        EXPECT_TRUE(recorder.liveData.empty());
    }
}

TEST_F(BrowserLinkTest, EmptyItemMakesNoHandleAndNoTraceLine) {
    browserLink.instanceId = Instance;
    for (const char* list : {"", ",DW", "XX"}) {
        recorder = Recorder{};
        const std::uint32_t value = 5;
        // Starts nonzero, so the 0 checked below has to come from BuildDdeItem.
        DdeHandle item = 1;
        Capture([&] { item = BuildDdeItem(list, {&value}); });
        EXPECT_EQ(item, 0u) << list;
        EXPECT_TRUE(recorder.log.empty()) << list;
    }
    // The request still goes out, with item 0, and frees nothing.
    recorder = Recorder{};
    // An empty vector still counts as a reply and yields a data handle. Leaving the optional unset
    // would make the transaction return 0.
    recorder.reply = std::vector<unsigned char>{};
    EXPECT_EQ(RequestDdeItem(201, 0), 301u);
    Log expected = {"DdeClientTransaction(null, 0, conv1, 0, 1, 8368, 60000, null) -> data1"};
    EXPECT_EQ(recorder.log, expected);
}

TEST_F(BrowserLinkTest, OpenUrlSendsEmptyTextsAsAbsentFields) {
    recorder.reply = std::vector<unsigned char>{0, 0, 0, 0};
    std::string item;
    Capture([&] {
        OpenBrowserLink();
        SendOpenUrl("", "", 1, 2, "five", "", "se\"ven");
        CloseBrowserLink();
    });
    std::vector<std::string> made;
    for (const std::string& entry : recorder.log) {
        if (entry.rfind("DdeCreateStringHandleA", 0) == 0) made.push_back(entry);
    }
    // The first two strings are the service and the topic, the third is the item. ASSERT stops
    // here if the index below would be out of range.
    ASSERT_EQ(made.size(), 3u);
    // Without the log's own quotes the item is "",,1,2,"five",,se"ven. The empty first text still
    // goes out as a pair of quotes, while the empty second and sixth leave nothing between their
    // commas. The quote mark inside the last text is passed on unescaped.
    EXPECT_EQ(made[2], "DdeCreateStringHandleA(7, \"\"\",,1,2,\"five\",,se\"ven\", 1004)");
    ExpectAllReleased();
}

TEST(MyTestDdeCallBack, IgnoresEveryTransaction) {
    // 0x20B0 is 8368, the transaction type seen in the request entries above.
    EXPECT_EQ(MyTestDdeCallBack(0x20B0, 1, 1, 2, 3, 4, 5, 6), nullptr);
    EXPECT_EQ(MyTestDdeCallBack(0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

} // namespace
} // namespace qrvl
