// The plain logic of the browser link: type-list walk, argument items,
// error names and file URLs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "legacy/browser/dde_errors.h"
#include "legacy/browser/dde_item.h"
#include "legacy/browser/file_url.h"

namespace qrvl {
namespace {

TEST(SkipTypeCode, StepsToTheNextCode) {
    struct Case {
        const char* list;
        std::size_t expectedOffset;
    } cases[] = {
        {"DW,DW", 3}, {"DWORD,CS", 6}, {"QCS", 3}, {"DW,", 3}, {",DW", 1}, {"", 0}, {",", 1}, {"BL,,CS", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SkipTypeCode(c.list), c.list + c.expectedOffset) << c.list;
    }
    EXPECT_EQ(SkipTypeCode(nullptr), nullptr);
}

TEST(MatchTypeCode, TriesTheCodesInTableOrder) {
    struct Case {
        const char* position;
        const char* code; // null: no row
    } cases[] = {
        {"DW", "DW"},      {"DWORD", "DW"}, {"CS", "CS"},   {"QCS", "QCS"}, {"QC", nullptr},  {"BL", "BL"},
        {"BOOL", nullptr}, {"dw", nullptr}, {"D", nullptr}, {"", nullptr},  {",DW", nullptr}, {"CSX,DW", "CS"},
    };
    for (const Case& c : cases) {
        const DdeTypeEntry* entry = MatchTypeCode(c.position);
        if (c.code == nullptr) {
            EXPECT_EQ(entry, nullptr) << c.position;
        } else {
            ASSERT_NE(entry, nullptr) << c.position;
            EXPECT_STREQ(entry->code, c.code) << c.position;
        }
    }
}

const std::uint32_t Max = 4294967295u;
const std::uint32_t Zero = 0;
const std::uint32_t Seven = 7;

TEST(BuildDdeItemText, EncodesEachField) {
    struct Case {
        const char* list;
        std::vector<DdeArgument> args;
        const char* expected;
    } cases[] = {
        {"DW,DW", {&Max, &Zero}, "4294967295,0"},
        {"DW,DW", {&Zero, &Zero}, "0,0"},
        {"DW", {&Seven}, "7"},
        {"CS", {"a,b\"c\\"}, "a,b\"c\\"},
        {"QCS", {"a\"b"}, "\"a\\\"b\""},
        {"QCS", {""}, "\"\""},
        {"QCS", {nullptr}, ""},
        {"QCS", {"end\\"}, "\"end\\\""},
        {"QCS", {"a,b"}, "\"a,b\""},
        {"BL", {&Zero}, "FALSE"},
        {"BL", {&Seven}, "TRUE"},
        {"BL,BL", {nullptr, &Max}, ",TRUE"},
        {"DWORD,CSTRING", {&Seven, "x"}, "7,x"},
        // Absent arguments keep their commas.
        {"QCS,QCS,DW,DW,QCS,QCS,CS",
         {"file:///C|/docs/report.htm", nullptr, &Max, &Seven, nullptr, nullptr, nullptr},
         "\"file:///C|/docs/report.htm\",,4294967295,7,,,"},
        {"DW,DW,DW", {nullptr, nullptr, nullptr}, ",,"},
        // An unknown code ends the walk; what came before keeps its comma.
        {"DW,XX,DW", {&Seven, &Seven, &Seven}, "7,"},
        {"XX,DW", {&Seven, &Seven}, ""},
        {"DW,QC", {&Seven, "x"}, "7,"},
        // A trailing comma adds nothing; a leading one stops the walk at once.
        {"DW,DW,", {&Seven, &Zero}, "7,0"},
        {",DW", {&Seven}, ""},
        {"", {&Seven}, ""},
        // Codes with no argument left read as absent.
        {"DW,DW", {&Seven}, "7,"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildDdeItemText(c.list, c.args), c.expected) << "type list " << c.list;
    }
    EXPECT_EQ(BuildDdeItemText(nullptr, {}), "");
}

TEST(BuildDdeItemText, HasNoLengthLimit) {
    std::string text(100000, 'x');
    std::vector<DdeArgument> args{text.c_str(), &Max};
    EXPECT_EQ(BuildDdeItemText("QCS,DW", args), "\"" + text + "\",4294967295");
}

TEST(DdeErrorNameFor, NamesEveryCode) {
    struct Case {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0x0000, ""},
        {0x4000, "ADVACKTIMEOUT"},
        {0x4001, "BUSY"},
        {0x4002, "DATAACKTIMEOUT"},
        {0x4003, "DLL_NOT_INITIALIZED"},
        {0x4004, "DLL_USAGE"},
        {0x4005, "EXECACKTIMEOUT"},
        {0x4006, "INVALIDPARAMETER"},
        {0x4007, "LOW_MEMORY"},
        {0x4008, "DMLERR_MEMORY_ERROR"},
        {0x4009, "DMLERR_NOTPROCESSED"},
        {0x400A, "NO_CONV_ESTABLISHED"},
        {0x400B, "POKEACKTIMEOUT"},
        {0x400C, "POSTMSG_FAILED"},
        {0x400D, "REENTRANCY"},
        {0x400E, "SERVER_DIED"},
        {0x400F, "SYS_ERROR"},
        {0x4010, "UNADVACKTIMEOUT"},
        {0x4011, "UNFOUND_QUEUE_ID"},
        {0x4012, "Uknown Error"},
        {0x3FFF, "Uknown Error"},
        {1, "Uknown Error"},
        {0xFFFFFFFF, "Uknown Error"},
        {0x14000, "Uknown Error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DdeErrorNameFor(c.code), c.name) << std::hex << c.code;
    }
}

TEST(BuildFileUrl, RewritesBackslashesAndColons) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"C:\\docs\\report.htm", "file:///C|/docs/report.htm"},
        {"c:/x.htm", "file:///c|/x.htm"},
        {"\\\\server\\share\\file.htm", "file://///server/share/file.htm"},
        {"C:\\a:b", "file:///C|/a|b"},
        {"readme.htm", "file:///readme.htm"},
        {"", "file:///"},
        {"say \"hi\".htm", "file:///say \"hi\".htm"},
        {"a|b%20c.HTM", "file:///a|b%20c.HTM"},
        {":", "file:///|"},
        {nullptr, "file:///(null)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFileUrl(c.path), c.url) << (c.path != nullptr ? c.path : "null");
    }
}

TEST(BuildFileUrl, KeepsAPathOfAnyLength) {
    std::string path = "C:";
    for (int i = 0; i < 300; ++i) path += "\\dir";
    std::string expected = "file:///C|";
    for (int i = 0; i < 300; ++i) expected += "/dir";
    EXPECT_EQ(BuildFileUrl(path.c_str()), expected);
    EXPECT_GT(expected.size(), 1000u);
}

} // namespace
} // namespace qrvl
