// The legacy profile through libqrvl: the same bytes and statuses as
// RTFConvert, whichever way the input comes and the output goes, and the
// callbacks' failures.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api_support.h"
#include "qrvl.h"
#include "qrvl0032.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

qrvl_options Legacy() {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.profile = QRVL_PROFILE_LEGACY;
    return o;
}

// Output long enough to need several of the writer's 64 KiB blocks.
std::string LongDocument() {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 20000; ++i) rtf += "Line <" + std::to_string(i) + "> & more\\par\n";
    return rtf + "}";
}

struct LegacyCase {
    const char* label;
    std::string rtf;
    int status;
};

std::vector<LegacyCase> LegacyCases() {
    return {
        {"plain paragraph", "{\\rtf1 Hello {\\b world}\\par}", QRVL_OK},
        {"escaped characters and a hex escape", "{\\rtf1\\ansi a<b & c>d \\'e9t\\'e9\\par}", QRVL_OK},
        {"CR LF input", "{\\rtf1\r\nOne\\par\r\nTwo\\par\r\n}", QRVL_OK},
        {"byte 26 ends the input", "{\\rtf1 kept\\par}\x1a{ignored", QRVL_OK},
        {"unmatched brace", "{\\rtf1 open {\\i group", QRVL_UNMATCHED_BRACE},
        {"stack underflow", "{\\rtf1 x}}more", QRVL_STACK_UNDERFLOW},
        {"invalid hex", "{\\rtf1 \\'zz}", QRVL_INVALID_HEX},
        {"end inside a control word", "ab\\", QRVL_END_OF_FILE},
        {"empty input", "", QRVL_OK},
        {"long document", LongDocument(), QRVL_OK},
    };
}

TEST(ApiLegacy, TheExampleGivesTheCheckedInPageEveryWay) {
    std::string rtf = ReadFile(fs::path(QRVL_SOURCE_ROOT) / "examples/example.rtf");
    std::string page = ReadFile(fs::path(QRVL_SOURCE_ROOT) / "examples/example.html");
    ASSERT_FALSE(page.empty());
    qrvl_options o = Legacy();
    std::string memory;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &memory, &o, nullptr), QRVL_OK);
    EXPECT_EQ(memory, page);
    MemoryReader reader{rtf, 100};
    std::string stream;
    EXPECT_EQ(qrvl_convert_stream(ReadPieces, &reader, AppendTo, &stream, &o, nullptr), QRVL_OK);
    EXPECT_EQ(stream, page);
    TempDir dir;
    fs::path out = dir / "example.html";
    EXPECT_EQ(qrvl_convert_file((fs::path(QRVL_SOURCE_ROOT) / "examples/example.rtf").string().c_str(),
                                out.string().c_str(), &o, nullptr),
              QRVL_OK);
    EXPECT_EQ(ReadFile(out), page);
}

TEST(ApiLegacy, MemoryAndStreamGiveTheConvertersBytesAndStatus) {
    const std::size_t pieces[] = {0, 1, 7, 4096};
    for (const LegacyCase& c : LegacyCases()) {
        SCOPED_TRACE(c.label);
        int wantStatus = -1;
        std::string want = LegacyBytes(c.rtf, &wantStatus);
        ASSERT_EQ(wantStatus, c.status);
        qrvl_options o = Legacy();
        std::string got;
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_memory(c.rtf.data(), c.rtf.size(), AppendTo, &got, &o, &r), c.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(got, want);
        for (std::size_t piece : pieces) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            MemoryReader reader{c.rtf, piece};
            got.clear();
            EXPECT_EQ(qrvl_convert_stream(ReadPieces, &reader, AppendTo, &got, &o, &r), c.status);
            EXPECT_EQ(got, want);
            // A whole document is read to its end (a fault or byte 26 may
            // stop the reading early).
            if (c.status == QRVL_OK && c.rtf.find('\x1a') == std::string::npos) {
                EXPECT_EQ(reader.offset, c.rtf.size());
            }
        }
    }
}

TEST(ApiLegacy, FileToFileIsRtfConvert) {
    TempDir dir;
    for (const LegacyCase& c : LegacyCases()) {
        SCOPED_TRACE(c.label);
        fs::path in = dir / "in.rtf";
        WriteFile(in, c.rtf);
        fs::path viaApi = dir / "api.html";
        fs::path viaExport = dir / "export.html";
        qrvl_options o = Legacy();
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_file(in.string().c_str(), viaApi.string().c_str(), &o, &r), c.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(static_cast<int>(ConvertFiles(in.string().c_str(), viaExport.string().c_str())), c.status);
        EXPECT_EQ(ReadFile(viaApi), ReadFile(viaExport));
    }
}

TEST(ApiLegacy, FileStatusesOfPaths) { ExpectFilePathStatuses(Legacy()); }

// ---- callbacks that fail ---------------------------------------------------

struct Refuser {
    int refuseAt; // the call that refuses (1 = the first)
    int calls = 0;
    std::string kept{};
};

int QRVL_LIB_CALL RefuseAt(const char* data, std::size_t size, void* user) {
    auto* r = static_cast<Refuser*>(user);
    if (++r->calls >= r->refuseAt) return 1;
    r->kept.append(data, size);
    return 0;
}

TEST(ApiLegacy, AWriteCallbackThatRefusesStopsTheConversionAndIsNotCalledAgain) {
    std::string rtf = LongDocument();
    std::string want = LegacyBytes(rtf);
    const int refuseAt[] = {1, 2};
    for (int at : refuseAt) {
        SCOPED_TRACE(at);
        qrvl_options o = Legacy();
        Refuser memoryRefuser{at};
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), RefuseAt, &memoryRefuser, &o, &r), QRVL_WRITE_FAILED);
        EXPECT_EQ(r.status, QRVL_WRITE_FAILED);
        EXPECT_EQ(memoryRefuser.calls, at);
        EXPECT_EQ(want.compare(0, memoryRefuser.kept.size(), memoryRefuser.kept), 0);
        Refuser streamRefuser{at};
        MemoryReader reader{rtf, 0};
        EXPECT_EQ(qrvl_convert_stream(ReadPieces, &reader, RefuseAt, &streamRefuser, &o, &r), QRVL_WRITE_FAILED);
        EXPECT_EQ(streamRefuser.calls, at);
    }
    // Afterwards the next conversion is whole again.
    qrvl_options o = Legacy();
    std::string got;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &got, &o, nullptr), QRVL_OK);
    EXPECT_EQ(got, want);
}

struct FailingReader {
    std::string_view data;
    std::size_t failAfter; // bytes delivered before the failure
    long long failure;     // what the failing call returns
    std::size_t offset = 0;
    int callsAfterFailure = 0;
    bool failed = false;
};

long long QRVL_LIB_CALL FailAfter(void* buffer, std::size_t size, void* user) {
    auto* r = static_cast<FailingReader*>(user);
    if (r->failed) {
        ++r->callsAfterFailure;
        return 0;
    }
    if (r->offset >= r->failAfter) {
        r->failed = true;
        return r->failure;
    }
    std::size_t n = r->failAfter - r->offset;
    if (n > size) n = size;
    std::memcpy(buffer, r->data.data() + r->offset, n);
    r->offset += n;
    return static_cast<long long>(n);
}

TEST(ApiLegacy, AReadCallbackErrorEndsTheConversionWithReadFailed) {
    const std::string_view rtf = "{\\rtf1 complete document\\par}";
    struct Case {
        const char* label;
        std::size_t failAfter;
        long long failure;
    };
    const Case cases[] = {
        {"fails at once", 0, -1},
        {"fails inside the text", 10, -1},
        {"fails after the last brace", rtf.size(), -1},
        {"a very negative value", 5, -1000000000000LL},
        {"more bytes than asked for", 5, 1LL << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FailingReader reader{rtf, c.failAfter, c.failure};
        qrvl_options o = Legacy();
        std::string got;
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_stream(FailAfter, &reader, AppendTo, &got, &o, &r), QRVL_READ_FAILED);
        EXPECT_EQ(r.status, QRVL_READ_FAILED);
        EXPECT_EQ(reader.callsAfterFailure, 0);
    }
}

// A write callback that starts another legacy conversion: the inner call is
// refused instead of waiting for the outer one forever.
struct Nested {
    int innerStatus = -1;
    std::string outer;
};

int QRVL_LIB_CALL ConvertInside(const char* data, std::size_t size, void* user) {
    auto* n = static_cast<Nested*>(user);
    n->outer.append(data, size);
    qrvl_options o = Legacy();
    std::string inner;
    const std::string_view rtf = "{\\rtf1 inner}";
    n->innerStatus = qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &inner, &o, nullptr);
    return 0;
}

TEST(ApiLegacy, ALegacyConversionInsideALegacyCallbackIsRefused) {
    const std::string_view rtf = "{\\rtf1 outer\\par}";
    qrvl_options o = Legacy();
    Nested n;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), ConvertInside, &n, &o, nullptr), QRVL_OK);
    EXPECT_EQ(n.innerStatus, QRVL_INVALID_ARGUMENT);
    EXPECT_EQ(n.outer, LegacyBytes(rtf));
    // And the lock is free again afterwards.
    std::string again;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &again, &o, nullptr), QRVL_OK);
    EXPECT_EQ(again, n.outer);
}

} // namespace
} // namespace qrvl::test
