// The libqrvl calls: argument checks, option and result records of other
// versions' sizes, status names, and the legacy profile through memory,
// read callback and file, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api_support.h"
#include "legacy/converter/driver.h"
#include "legacy/converter/status.h"
#include "qrvl.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

// ---- status names and texts ----------------------------------------------

struct StatusCase {
    int code;
    const char* name;
};

const StatusCase StatusCases[] = {
    {QRVL_OK, "Ok"},
    {QRVL_STACK_UNDERFLOW, "StackUnderflow"},
    {QRVL_STACK_OVERFLOW, "StackOverflow"},
    {QRVL_UNMATCHED_BRACE, "UnmatchedBrace"},
    {QRVL_INVALID_HEX, "InvalidHex"},
    {QRVL_BAD_TABLE, "BadTable"},
    {QRVL_BAD_READER_MODE, "BadReaderMode"},
    {QRVL_END_OF_FILE, "EndOfFile"},
    {QRVL_INPUT_OPEN_FAILED, "InputOpenFailed"},
    {QRVL_OUTPUT_OPEN_FAILED, "OutputOpenFailed"},
    {QRVL_NOT_RTF, "NotRtf"},
    {QRVL_MISSING_HEADER, "MissingHeader"},
    {QRVL_TEXT_AFTER_END, "TextAfterEnd"},
    {QRVL_BINARY_PAST_END, "BinaryPastEnd"},
    {QRVL_UNKNOWN_SYMBOL, "UnknownSymbol"},
    {QRVL_UNKNOWN_FONT, "UnknownFont"},
    {QRVL_BAD_NUMBER, "BadNumber"},
    {QRVL_UNKNOWN_CODE_PAGE, "UnknownCodePage"},
    {QRVL_NESTING_TOO_DEEP, "NestingTooDeep"},
    {QRVL_INVALID_ARGUMENT, "InvalidArgument"},
    {QRVL_WRITE_FAILED, "WriteFailed"},
    {QRVL_READ_FAILED, "ReadFailed"},
    {QRVL_COMPRESSED_CRC, "CompressedCrc"},
    {QRVL_COMPRESSED_SIZE, "CompressedSize"},
    {QRVL_COMPRESSED_REFERENCE, "CompressedReference"},
    {QRVL_COMPRESSED_HEADER, "CompressedHeader"},
    {QRVL_COMPOUND_FILE, "CompoundFile"},
    {QRVL_TNEF, "Tnef"},
    {QRVL_OUT_OF_MEMORY, "OutOfMemory"},
    {QRVL_INTERNAL_ERROR, "InternalError"},
    {QRVL_SIZE_LIMIT, "SizeLimit"},
};

TEST(ApiStatus, EveryCodeHasItsNameAndATextOfItsOwn) {
    std::vector<std::string> texts;
    for (const StatusCase& c : StatusCases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(qrvl_status_name(c.code), c.name);
        std::string text = qrvl_status_text(c.code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "unknown status");
        for (const std::string& earlier : texts) EXPECT_NE(text, earlier);
        texts.push_back(text);
    }
}

TEST(ApiStatus, TheLegacyConvertersStatusesAreThePublicCodes) {
    const std::pair<ConvertStatus, int> same[] = {
        {ConvertStatus::Ok, QRVL_OK},
        {ConvertStatus::StackUnderflow, QRVL_STACK_UNDERFLOW},
        {ConvertStatus::StackOverflow, QRVL_STACK_OVERFLOW},
        {ConvertStatus::UnmatchedBrace, QRVL_UNMATCHED_BRACE},
        {ConvertStatus::InvalidHex, QRVL_INVALID_HEX},
        {ConvertStatus::BadTable, QRVL_BAD_TABLE},
        {ConvertStatus::BadReaderMode, QRVL_BAD_READER_MODE},
        {ConvertStatus::EndOfFile, QRVL_END_OF_FILE},
        {ConvertStatus::InputOpenFailed, QRVL_INPUT_OPEN_FAILED},
        {ConvertStatus::OutputOpenFailed, QRVL_OUTPUT_OPEN_FAILED},
    };
    ASSERT_EQ(std::size(same), static_cast<std::size_t>(ConvertStatusCount));
    for (const auto& [legacy, code] : same) {
        EXPECT_EQ(static_cast<int>(legacy), code);
        EXPECT_STREQ(StatusName(legacy), qrvl_status_name(code)) << code;
        EXPECT_STREQ(StatusText(legacy), qrvl_status_text(code)) << code;
    }
}

TEST(ApiStatus, CodesOutsideTheTableAreUnknownNeverNull) {
    const int unknown[] = {-1, QRVL_SIZE_LIMIT + 1, 1000, INT_MAX, INT_MIN};
    for (int code : unknown) {
        EXPECT_STREQ(qrvl_status_name(code), "Unknown") << code;
        EXPECT_STREQ(qrvl_status_text(code), "unknown status") << code;
    }
}

TEST(ApiVersion, TheLoadedVersionIsTheHeadersVersion) {
    EXPECT_STREQ(qrvl_version(), QRVL_LIB_VERSION_STRING);
    EXPECT_EQ(QRVL_LIB_VERSION_MAJOR, 1);
}

// ---- argument checks -------------------------------------------------------

constexpr std::string_view SmallRtf = "{\\rtf1 Hello {\\b world}\\par}";

qrvl_options Legacy() {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.profile = QRVL_PROFILE_LEGACY;
    return o;
}

// Options records a caller may pass, each with the status the calls give.
struct OptionsCase {
    const char* label;
    qrvl_options options;
    bool valid;
};

std::vector<OptionsCase> OptionsCases() {
    auto with = [](auto change) {
        qrvl_options o = Legacy();
        change(o);
        return o;
    };
    return {
        {"legacy", Legacy(), true},
        {"size 0", with([](qrvl_options& o) { o.size = 0; }), false},
        {"size smaller than the size field", with([](qrvl_options& o) { o.size = sizeof o.size - 1; }), false},
        {"profile 2", with([](qrvl_options& o) { o.profile = 2; }), false},
        {"profile -1", with([](qrvl_options& o) { o.profile = -1; }), false},
        {"html5 with Markdown", with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.format = 2; }), true},
        {"html5 with format 3", with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.format = 3; }), false},
        {"html5 with format -1", with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.format = -1; }), false},
        {"html5 with front matter",
         with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.flags = QRVL_FLAG_FRONT_MATTER; }), true},
        {"html5 with an unknown flag", with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.flags = 0x80u; }),
         false},
        {"html5 with the top flag",
         with([](qrvl_options& o) { o.profile = QRVL_PROFILE_HTML5, o.flags = 0x80000000u; }), false},
        {"legacy with text", with([](qrvl_options& o) { o.format = QRVL_FORMAT_TEXT; }), false},
        {"legacy with Markdown", with([](qrvl_options& o) { o.format = QRVL_FORMAT_MARKDOWN; }), false},
        {"legacy with front matter", with([](qrvl_options& o) { o.flags = QRVL_FLAG_FRONT_MATTER; }), false},
        {"legacy with fragment", with([](qrvl_options& o) { o.flags = QRVL_FLAG_FRAGMENT; }), false},
        {"legacy with strict", with([](qrvl_options& o) { o.flags = QRVL_FLAG_STRICT; }), false},
        {"legacy with keep headers", with([](qrvl_options& o) { o.flags = QRVL_FLAG_KEEP_HEADERS; }), false},
        {"legacy with no style", with([](qrvl_options& o) { o.flags = QRVL_FLAG_NO_STYLE; }), false},
    };
}

int QRVL_LIB_CALL CountCalls(const char*, std::size_t, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

TEST(ApiArguments, OptionsRecordsAreCheckedByEveryCall) {
    TempDir dir;
    WriteFile(dir / "in.rtf", SmallRtf);
    for (const OptionsCase& c : OptionsCases()) {
        SCOPED_TRACE(c.label);
        qrvl_status want = c.valid ? QRVL_OK : QRVL_INVALID_ARGUMENT;
        int calls = 0;
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_memory(SmallRtf.data(), SmallRtf.size(), CountCalls, &calls, &c.options, &r), want);
        EXPECT_EQ(r.status, want);
        EXPECT_EQ(calls > 0, c.valid);
        MemoryReader reader{SmallRtf, 5};
        calls = 0;
        r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_stream(ReadPieces, &reader, CountCalls, &calls, &c.options, &r), want);
        EXPECT_EQ(r.status, want);
        EXPECT_EQ(calls > 0, c.valid);
        fs::path out = dir / "out.html";
        fs::remove(out);
        r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_file((dir / "in.rtf").string().c_str(), out.string().c_str(), &c.options, &r), want);
        EXPECT_EQ(r.status, want);
        EXPECT_EQ(fs::exists(out), c.valid);
    }
}

TEST(ApiArguments, NullPointersAreInvalidAndTouchNothing) {
    TempDir dir;
    WriteFile(dir / "in.rtf", SmallRtf);
    std::string in = (dir / "in.rtf").string();
    std::string out = (dir / "out.html").string();
    qrvl_options o = Legacy();
    int calls = 0;
    MemoryReader reader{SmallRtf, 0};
    struct Case {
        const char* label;
        qrvl_status (*call)(const Case&, qrvl_result*);
        const char* in;
        const char* out;
        const void* rtf;
        std::size_t size;
        qrvl_read_fn read;
        qrvl_write_fn write;
        const qrvl_options* options;
        int* calls;
        MemoryReader* reader;
    };
    auto file = [](const Case& c, qrvl_result* r) { return qrvl_convert_file(c.in, c.out, c.options, r); };
    auto memory = [](const Case& c, qrvl_result* r) {
        return qrvl_convert_memory(c.rtf, c.size, c.write, c.calls, c.options, r);
    };
    auto stream = [](const Case& c, qrvl_result* r) {
        return qrvl_convert_stream(c.read, c.reader, c.write, c.calls, c.options, r);
    };
    const Case cases[] = {
        {"file: null input path", file, nullptr, out.c_str(), nullptr, 0, nullptr, nullptr, &o, &calls, &reader},
        {"file: null output path", file, in.c_str(), nullptr, nullptr, 0, nullptr, nullptr, &o, &calls, &reader},
        {"memory: null data with a size", memory, nullptr, nullptr, nullptr, 4, nullptr, CountCalls, &o, &calls,
         &reader},
        {"memory: null write", memory, nullptr, nullptr, SmallRtf.data(), SmallRtf.size(), nullptr, nullptr, &o, &calls,
         &reader},
        {"stream: null read", stream, nullptr, nullptr, nullptr, 0, nullptr, CountCalls, &o, &calls, &reader},
        {"stream: null write", stream, nullptr, nullptr, nullptr, 0, ReadPieces, nullptr, &o, &calls, &reader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        calls = 0;
        qrvl_result r = QRVL_RESULT_INIT;
        r.repairs = 77;
        EXPECT_EQ(c.call(c, &r), QRVL_INVALID_ARGUMENT);
        EXPECT_EQ(r.status, QRVL_INVALID_ARGUMENT);
        EXPECT_EQ(r.repairs, 0u);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(c.call(c, nullptr), QRVL_INVALID_ARGUMENT);
        EXPECT_EQ(reader.offset, 0u);
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST(ApiArguments, NullDataOfSizeZeroIsAnEmptyInput) {
    qrvl_options o = Legacy();
    std::string got;
    qrvl_result r = QRVL_RESULT_INIT;
    EXPECT_EQ(qrvl_convert_memory(nullptr, 0, AppendTo, &got, &o, &r), QRVL_OK);
    EXPECT_EQ(r.status, QRVL_OK);
    EXPECT_EQ(got, "");
}

// ---- records of other versions' sizes ---------------------------------------

// An options record as an older caller compiled it: the fields past its
// size hold garbage the library must not read.
TEST(ApiRecords, AnOlderSmallerOptionsRecordTakesDefaultsForWhatItLacks) {
    struct Case {
        const char* label;
        std::size_t size;
        qrvl_status want;
    };
    const Case cases[] = {
        // Up to the profile: legacy, and the garbage format/flags are unread.
        {"size and profile", offsetof(qrvl_options, profile) + sizeof(int), QRVL_OK},
        {"size, profile and format", offsetof(qrvl_options, format) + sizeof(int), QRVL_INVALID_ARGUMENT},
        {"the whole record", sizeof(qrvl_options), QRVL_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qrvl_options o = Legacy();
        o.size = c.size;
        o.format = 99;
        o.flags = 0xFFFFu;
        std::string got;
        EXPECT_EQ(qrvl_convert_memory(SmallRtf.data(), SmallRtf.size(), AppendTo, &got, &o, nullptr), c.want);
        if (c.want == QRVL_OK) {
            EXPECT_EQ(got, LegacyBytes(SmallRtf));
        }
    }
}

TEST(ApiRecords, ANewerLargerOptionsRecordIsAcceptedOnlyWhenItsExtraFieldsAreZero) {
    struct Newer {
        qrvl_options known;
        unsigned long long later[4];
    };
    struct Case {
        const char* label;
        std::size_t size;
        int nonzeroIndex; // -1: all zero
        qrvl_status want;
    };
    const Case cases[] = {
        {"extra fields zero", sizeof(Newer), -1, QRVL_OK},
        {"first extra field set", sizeof(Newer), 0, QRVL_INVALID_ARGUMENT},
        {"last extra field set", sizeof(Newer), 3, QRVL_INVALID_ARGUMENT},
        {"a set field past the caller's size is unread", offsetof(Newer, later) + sizeof(unsigned long long), 1,
         QRVL_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Newer n{};
        n.known = Legacy();
        n.known.size = c.size;
        if (c.nonzeroIndex >= 0) n.later[c.nonzeroIndex] = 1;
        std::string got;
        EXPECT_EQ(qrvl_convert_memory(SmallRtf.data(), SmallRtf.size(), AppendTo, &got, &n.known, nullptr), c.want);
    }
    // A size far beyond any record is an uninitialised one, not a newer one.
    qrvl_options o = Legacy();
    o.size = std::size_t{1} << 20;
    std::string got;
    EXPECT_EQ(qrvl_convert_memory(SmallRtf.data(), SmallRtf.size(), AppendTo, &got, &o, nullptr),
              QRVL_INVALID_ARGUMENT);
}

// A result record as an older caller compiled it, followed by bytes of the
// caller's own that must stay untouched.
TEST(ApiRecords, OnlyTheResultFieldsThatFitTheCallersSizeAreWritten) {
    struct Case {
        const char* label;
        std::size_t size;
        qrvl_status want;
        std::size_t written; // bytes past the size field the library may change
    };
    constexpr std::size_t statusEnd = offsetof(qrvl_result, status) + sizeof(int);
    const Case cases[] = {
        {"size 0", 0, QRVL_INVALID_ARGUMENT, 0},
        {"size field only", sizeof(std::size_t), QRVL_INVALID_ARGUMENT, 0},
        {"up to the status", statusEnd, QRVL_OK, statusEnd},
        {"up to the repairs", offsetof(qrvl_result, repairs) + sizeof(unsigned long long), QRVL_OK,
         offsetof(qrvl_result, repairs) + sizeof(unsigned long long)},
        {"up to the first fault", offsetof(qrvl_result, first_fault) + sizeof(int), QRVL_OK,
         offsetof(qrvl_result, first_fault) + sizeof(int)},
        {"the whole record", sizeof(qrvl_result), QRVL_OK, sizeof(qrvl_result)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsigned char block[sizeof(qrvl_result) + 16];
        std::memset(block, 0xA5, sizeof block);
        qrvl_result header{};
        header.size = c.size;
        std::memcpy(block, &header.size, sizeof header.size);
        qrvl_options o = Legacy();
        std::string got;
        auto* r = reinterpret_cast<qrvl_result*>(block);
        EXPECT_EQ(qrvl_convert_memory(SmallRtf.data(), SmallRtf.size(), AppendTo, &got, &o, r), c.want);
        std::size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        EXPECT_EQ(size, c.size);
        for (std::size_t i = c.written < sizeof size ? sizeof size : c.written; i < sizeof block; ++i) {
            ASSERT_EQ(block[i], 0xA5) << "byte " << i;
        }
        if (c.written >= statusEnd) {
            int status = -1;
            std::memcpy(&status, block + offsetof(qrvl_result, status), sizeof status);
            EXPECT_EQ(status, QRVL_OK);
        }
    }
}

TEST(ApiRecords, AWholeResultOfALegacyConversionNamesNoRepairs) {
    qrvl_options o = Legacy();
    qrvl_result r = QRVL_RESULT_INIT;
    r.repairs = 9;
    r.first_fault = 9;
    r.first_fault_offset = 9;
    r.first_fault_message = "stale";
    std::string got;
    const std::string_view open = "{\\rtf1 open";
    EXPECT_EQ(qrvl_convert_memory(open.data(), open.size(), AppendTo, &got, &o, &r), QRVL_UNMATCHED_BRACE);
    EXPECT_EQ(r.size, sizeof r);
    EXPECT_EQ(r.status, QRVL_UNMATCHED_BRACE);
    EXPECT_EQ(r.repairs, 0u);
    EXPECT_EQ(r.first_fault, 0);
    EXPECT_EQ(r.first_fault_offset, 0u);
    ASSERT_NE(r.first_fault_message, nullptr);
    EXPECT_STREQ(r.first_fault_message, "");
}

// ---- paths -------------------------------------------------------------------

// A path as UTF-8 bytes, the form libqrvl takes on every system.
std::string Utf8(const std::filesystem::path& path) {
    std::u8string u = path.u8string();
    return {reinterpret_cast<const char*>(u.data()), u.size()};
}

// The form the test itself opens a path by: on Windows a long one needs the
// \\?\ prefix (the library adds it on its own).
std::filesystem::path Openable(const std::filesystem::path& path) {
#ifdef _WIN32
    std::wstring native = path.native();
    if (native.size() >= 240 && !native.starts_with(L"\\\\?\\")) return L"\\\\?\\" + native;
#endif
    return path;
}

// Names in other scripts than Latin-1 and paths longer than MAX_PATH
// (260) name their files in both profiles; a strict failure removes the
// output file by its UTF-8 name.
TEST(ApiPaths, Utf8NamesAndLongPathsNameTheirFiles) {
    TempDir dir;
    std::filesystem::path base = dir.path();
    base.make_preferred();
    std::u8string deep;
    for (int i = 0; i < 6; ++i)
        deep += u8"folder-with-a-long-name-to-pass-the-limit-of-paths-" + std::u8string(1, char8_t(u8'a' + i)) + u8"/";
    const struct {
        const char* label;
        std::u8string name; // relative to the folder, / between parts
    } cases[] = {
        {"Japanese", u8"日本語の文書"},
        {"Czech", u8"Příliš žluťoučký kůň úpěl ďábelské ódy"},
        {"long path", deep + u8"dokument-č"},
    };
    for (const auto& c : cases) {
        for (int profile : {QRVL_PROFILE_HTML5, QRVL_PROFILE_LEGACY}) {
            SCOPED_TRACE(std::string(c.label) + (profile == QRVL_PROFILE_HTML5 ? ", html5" : ", legacy"));
            std::filesystem::path in = base / std::filesystem::path(c.name + u8".rtf");
            std::filesystem::path out = base / std::filesystem::path(c.name + u8".html");
            in.make_preferred();
            out.make_preferred();
            std::filesystem::create_directories(Openable(in.parent_path()));
            WriteFile(Openable(in), SmallRtf);
            if (c.name == deep + u8"dokument-č") {
                ASSERT_GT(Utf8(in).size(), 300u);
            }
            qrvl_options o = QRVL_OPTIONS_INIT;
            o.profile = profile;
            qrvl_result r = QRVL_RESULT_INIT;
            ASSERT_EQ(qrvl_convert_file(Utf8(in).c_str(), Utf8(out).c_str(), &o, &r), QRVL_OK);
            EXPECT_NE(ReadFile(Openable(out)).find("world"), std::string::npos);
            std::filesystem::remove(Openable(out));
        }
        // A strict html5 conversion that fails leaves no file of that name.
        SCOPED_TRACE(std::string(c.label) + ", strict failure");
        std::filesystem::path in = base / std::filesystem::path(c.name + u8".rtf");
        std::filesystem::path out = base / std::filesystem::path(c.name + u8".html");
        in.make_preferred();
        out.make_preferred();
        WriteFile(Openable(in), "{\\rtf1 open");
        qrvl_options o = QRVL_OPTIONS_INIT;
        o.flags = QRVL_FLAG_STRICT;
        EXPECT_EQ(qrvl_convert_file(Utf8(in).c_str(), Utf8(out).c_str(), &o, nullptr), QRVL_UNMATCHED_BRACE);
        EXPECT_FALSE(std::filesystem::exists(Openable(out)));
    }
}

TEST(ApiPaths, BytesThatAreNotUtf8NameNoFile) {
    TempDir dir;
    std::string in = Utf8(dir / "in.rtf");
    WriteFile(dir / "in.rtf", SmallRtf);
#ifdef _WIN32
    // On Windows the path is UTF-8: a lone Latin-1 byte is no name at all.
    std::string bad = Utf8(dir.path()) + "\\caf\xe9.html";
    EXPECT_EQ(qrvl_convert_file(in.c_str(), bad.c_str(), nullptr, nullptr), QRVL_OUTPUT_OPEN_FAILED);
    EXPECT_EQ(qrvl_convert_file(bad.c_str(), in.c_str(), nullptr, nullptr), QRVL_INPUT_OPEN_FAILED);
#else
    // Elsewhere a name is bytes: the same name is a file like any other.
    std::string bad = Utf8(dir.path()) + "/caf\xe9.html";
    EXPECT_EQ(qrvl_convert_file(in.c_str(), bad.c_str(), nullptr, nullptr), QRVL_OK);
#endif
    EXPECT_EQ(ReadFile(dir / "in.rtf"), SmallRtf);
}

} // namespace
} // namespace qrvl::test
