// Mail bodies through libqrvl's three ways in (memory, stream, file): a
// compressed body is known by its header whatever its file is called and
// gives what its RTF gives; the faults of the compressed form are repaired
// faults with statuses of their own and offsets in the decompressed RTF,
// and with QRVL_FLAG_STRICT they fail the conversion before anything is
// written; Compound Files and TNEF streams are refused with a message that
// says what they are. qrvl_decompress gives the RTF of such a body, with the
// same faults repaired.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api_support.h"
#include "mail/body_builders.h"
#include "mail/rtf_compressor.h"
#include "qrvl.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string bytes;
    bool wroteFile = false;
    qrvl_result result = QRVL_RESULT_INIT;
    std::string message; // a copy: the result's text is static, but copied for the report
};

void KeepMessage(Outcome& r) {
    if (r.result.first_fault_message != nullptr) r.message = r.result.first_fault_message;
}

Outcome ViaMemory(std::string_view input, const qrvl_options& o) {
    Outcome r;
    r.status = qrvl_convert_memory(input.data(), input.size(), AppendTo, &r.bytes, &o, &r.result);
    KeepMessage(r);
    return r;
}

Outcome ViaStream(std::string_view input, const qrvl_options& o, std::size_t piece) {
    Outcome r;
    MemoryReader reader{input, piece};
    r.status = qrvl_convert_stream(ReadPieces, &reader, AppendTo, &r.bytes, &o, &r.result);
    KeepMessage(r);
    return r;
}

// The input under a name that says nothing of what it is.
Outcome ViaFile(const TempDir& dir, std::string_view input, const qrvl_options& o) {
    Outcome r;
    const fs::path in = dir / "body.bin";
    const fs::path out = dir / "body.html";
    WriteFile(in, input);
    fs::remove(out);
    r.status = qrvl_convert_file(in.string().c_str(), out.string().c_str(), &o, &r.result);
    KeepMessage(r);
    r.wroteFile = fs::exists(out);
    if (r.wroteFile) r.bytes = ReadFile(out);
    return r;
}

// The three ways in, the stream in pieces of every size that matters (the
// header's 16 bytes cut, one byte at a time).
std::vector<std::pair<std::string, Outcome>> AllWays(const TempDir& dir, std::string_view input,
                                                     const qrvl_options& o) {
    std::vector<std::pair<std::string, Outcome>> runs;
    runs.emplace_back("memory", ViaMemory(input, o));
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}})
        runs.emplace_back("stream in pieces of " + std::to_string(piece), ViaStream(input, o, piece));
    runs.emplace_back("file", ViaFile(dir, input, o));
    return runs;
}

const std::string WrappedHtml =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "{\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}{\\*\\htmltag84 <p onclick=\"go()\">}Caf\\'e9 "
    "{\\*\\htmltag84 <a href=\"https://example.com/\">}\\htmlrtf {\\ul \\htmlrtf0 link\\htmlrtf }\\htmlrtf0 "
    "{\\*\\htmltag92 </a>}{\\*\\htmltag84 <img src=\"https://example.com/t.png\" alt=\"t\">}"
    "{\\*\\htmltag84 </p>}{\\*\\htmltag59 </body>}{\\*\\htmltag27 </html>}}";
const std::string WrappedText = "{\\rtf1\\ansi\\fromtext \\f0 first line\\par second < line\\par\\par next\\par}";
const std::string Document = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Caf\\'e9 {\\b bold}\\par}";

std::string LongDocument() {
    std::string rtf = "{\\rtf1\\ansi\\fromhtml1 ";
    for (int i = 0; i < 6000; ++i)
        rtf += "{\\*\\htmltag84 <p>}Paragraph " + std::to_string(i) + " \\'e9\\u8364?{\\*\\htmltag84 </p>}\r\n";
    return rtf + "}";
}

TEST(ApiMail, CompressedBodiesGiveWhatTheirRtfGives) {
    TempDir dir;
    struct Body {
        const char* label;
        std::string rtf;
    };
    const Body bodies[] = {
        {"wrapped HTML", WrappedHtml},
        {"wrapped text", WrappedText},
        {"ordinary RTF", Document},
        {"wrapped HTML past the read buffers", LongDocument()},
    };
    const qrvl_options variants[] = {Html5Options(), Html5Options(QRVL_FORMAT_TEXT),
                                     Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_RAW_HTML),
                                     Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT | QRVL_FLAG_REMOTE_IMAGES),
                                     Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT)};
    for (const Body& b : bodies) {
        for (const qrvl_options& o : variants) {
            const Outcome plain = ViaMemory(b.rtf, o);
            ASSERT_EQ(plain.status, QRVL_OK) << b.label;
            ASSERT_FALSE(plain.bytes.empty()) << b.label;
            for (bool compress : {true, false}) {
                const std::string body = mail::CompressRtf(b.rtf, compress);
                for (const auto& [way, run] : AllWays(dir, body, o)) {
                    SCOPED_TRACE(std::string(b.label) + (compress ? ", LZFu, " : ", MELA, ") + way + ", flags " +
                                 std::to_string(o.flags) + ", format " + std::to_string(o.format));
                    EXPECT_EQ(run.status, QRVL_OK);
                    EXPECT_TRUE(run.bytes == plain.bytes) << run.bytes.substr(0, 200);
                    EXPECT_EQ(run.result.repairs, plain.result.repairs);
                }
            }
        }
    }
    // The options reached the mail path: the sender's handler and remote
    // image are gone from the default page and kept by the raw HTML.
    const std::string page = ViaMemory(mail::CompressRtf(WrappedHtml), Html5Options()).bytes;
    const std::string raw =
        ViaMemory(mail::CompressRtf(WrappedHtml), Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_RAW_HTML)).bytes;
    EXPECT_EQ(page.find("onclick"), std::string::npos) << page;
    EXPECT_EQ(page.find("t.png"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"https://example.com/\">link</a>"), std::string::npos) << page;
    EXPECT_NE(raw.find("<p onclick=\"go()\">Caf\xC3\xA9 "), std::string::npos) << raw;
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string WithCrcFlipped(const std::string& rtf) {
    std::string body = mail::CompressRtf(rtf);
    body[12] = static_cast<char>(body[12] ^ 0x40);
    return body;
}

std::string WithRawSize(const std::string& rtf, std::uint32_t size) {
    std::string body = mail::CompressRtf(rtf);
    PutLe32(body, 4, size);
    return body;
}

std::string WithTrailingBytes(const std::string& rtf) { return mail::CompressRtf(rtf) + "tail"; }

// Compressed bodies with one fault each: the RTF a repair keeps, the first
// fault and its offset in the RTF.
struct FaultCase {
    const char* label;
    std::string body;
    std::string kept; // the RTF the repair keeps
    int fault;        // the first fault, and the status under strict
    unsigned long long offset;
};

std::vector<FaultCase> CompressedFaultCases() {
    const std::string cut = WrappedHtml.substr(0, WrappedHtml.find("{\\*\\htmltag84 <img"));
    return {
        {"CRC wrong", WithCrcFlipped(WrappedHtml), WrappedHtml, QRVL_COMPRESSED_CRC, WrappedHtml.size()},
        {"CRC wrong, ordinary RTF", WithCrcFlipped(Document), Document, QRVL_COMPRESSED_CRC, Document.size()},
        {"raw size too small", WithRawSize(WrappedHtml, 10), WrappedHtml, QRVL_COMPRESSED_SIZE, WrappedHtml.size()},
        {"raw size too big", WithRawSize(Document, 1u << 30), Document, QRVL_COMPRESSED_SIZE, Document.size()},
        {"bytes past the compressed size", WithTrailingBytes(WrappedText), WrappedText, QRVL_COMPRESSED_SIZE,
         WrappedText.size()},
        {"reference past the written bytes", mail::test::CompressedWithBadReference(cut), cut,
         QRVL_COMPRESSED_REFERENCE, cut.size()},
        {"reference past the written bytes, ordinary RTF",
         mail::test::CompressedWithBadReference(Document.substr(0, 40)), Document.substr(0, 40),
         QRVL_COMPRESSED_REFERENCE, 40},
    };
}

TEST(ApiMail, FaultsOfTheCompressedFormAreRepairedOrFailStrict) {
    TempDir dir;
    for (const FaultCase& c : CompressedFaultCases()) {
        for (const qrvl_options& o : {Html5Options(), Html5Options(QRVL_FORMAT_TEXT)}) {
            const Outcome expected = ViaMemory(c.kept, o);
            for (const auto& [way, run] : AllWays(dir, c.body, o)) {
                SCOPED_TRACE(std::string(c.label) + ", " + way + ", format " + std::to_string(o.format));
                EXPECT_EQ(run.status, QRVL_OK);
                EXPECT_TRUE(run.bytes == expected.bytes) << run.bytes.substr(0, 300);
                EXPECT_EQ(run.result.first_fault, c.fault);
                EXPECT_EQ(run.result.first_fault_offset, c.offset);
                EXPECT_GE(run.result.repairs, 1u);
                EXPECT_FALSE(run.message.empty());
            }
        }
        // Strict: the status of the fault, where it is, and nothing written.
        for (const auto& [way, run] : AllWays(dir, c.body, Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT))) {
            SCOPED_TRACE(std::string(c.label) + ", strict, " + way);
            EXPECT_EQ(run.status, c.fault);
            EXPECT_EQ(run.result.status, c.fault);
            EXPECT_EQ(run.result.first_fault, c.fault);
            EXPECT_EQ(run.result.first_fault_offset, c.offset);
            EXPECT_TRUE(run.bytes.empty()) << run.bytes.substr(0, 200);
            EXPECT_FALSE(run.wroteFile);
        }
    }
}

TEST(ApiMail, AHeaderCutShortFails) {
    TempDir dir;
    const std::string body = mail::CompressRtf(WrappedHtml);
    for (std::size_t size : {std::size_t{12}, std::size_t{15}}) {
        for (const auto& [way, run] : AllWays(dir, body.substr(0, size), Html5Options())) {
            SCOPED_TRACE(way + ", " + std::to_string(size) + " bytes");
            EXPECT_EQ(run.status, QRVL_COMPRESSED_HEADER);
            EXPECT_EQ(run.result.status, QRVL_COMPRESSED_HEADER);
            EXPECT_TRUE(run.bytes.empty());
            EXPECT_FALSE(run.wroteFile);
        }
    }
}

TEST(ApiMail, ContainersAreRefusedSayingWhatTheyAre) {
    TempDir dir;
    using mail::test::MakeCompoundFile;
    struct Case {
        const char* label;
        std::string input;
        int status;
        const char* says; // words the message must hold
        const char* alsoSays;
    };
    const Case cases[] = {
        {"Outlook message", MakeCompoundFile({"__properties_version1.0", "__substg1.0_1009_0102"}), QRVL_COMPOUND_FILE,
         "Outlook message (.msg", "RTF body"},
        {"Word document", MakeCompoundFile({"1Table", "WordDocument"}), QRVL_COMPOUND_FILE, "Word document", ".doc"},
        {"other Compound File", MakeCompoundFile({"Workbook"}), QRVL_COMPOUND_FILE, "Compound File", "RTF"},
        {"TNEF", std::string("\x78\x9F\x3E\x22\x01\x00\x01\x06\x90\x08\x00", 11) + std::string(200, '\0'), QRVL_TNEF,
         "TNEF", "winmail.dat"},
    };
    for (const Case& c : cases) {
        for (const qrvl_options& o :
             {Html5Options(), Html5Options(QRVL_FORMAT_TEXT), Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT)}) {
            for (const auto& [way, run] : AllWays(dir, c.input, o)) {
                SCOPED_TRACE(std::string(c.label) + ", " + way);
                EXPECT_EQ(run.status, c.status);
                EXPECT_EQ(run.result.status, c.status);
                EXPECT_TRUE(run.bytes.empty());
                EXPECT_FALSE(run.wroteFile);
                EXPECT_NE(run.message.find(c.says), std::string::npos) << run.message;
                EXPECT_NE(run.message.find(c.alsoSays), std::string::npos) << run.message;
                EXPECT_NE(run.message.find("first"), std::string::npos) << run.message;
            }
        }
    }
}

// qrvl_decompress: the RTF of a body, handed over in pieces.
struct Decompressed {
    int status = -1;
    std::string rtf;
    qrvl_result result = QRVL_RESULT_INIT;
};

Decompressed Decompress(std::string_view body) {
    Decompressed d;
    d.status = qrvl_decompress(body.data(), body.size(), AppendTo, &d.rtf, &d.result);
    return d;
}

TEST(ApiDecompress, GivesTheRtfOfEveryBody) {
    const std::string bodies[] = {WrappedHtml, WrappedText, Document, LongDocument(), "{\\rtf1}"};
    for (const std::string& rtf : bodies) {
        for (bool compress : {true, false}) {
            SCOPED_TRACE(rtf.substr(0, 40) + (compress ? ", LZFu" : ", MELA"));
            const Decompressed d = Decompress(mail::CompressRtf(rtf, compress));
            EXPECT_EQ(d.status, QRVL_OK);
            EXPECT_EQ(d.result.status, QRVL_OK);
            EXPECT_TRUE(d.rtf == rtf) << d.rtf.substr(0, 200);
            EXPECT_EQ(d.result.repairs, 0u);
            EXPECT_EQ(d.result.first_fault, 0);
            EXPECT_STREQ(d.result.first_fault_message, "");
        }
    }
}

// Each fault is repaired as a conversion repairs it, and is the status a
// strict conversion of the same body fails with.
TEST(ApiDecompress, FaultsAreRepairedAndReportedAsStrictConversionsFail) {
    for (const FaultCase& c : CompressedFaultCases()) {
        SCOPED_TRACE(c.label);
        const Decompressed d = Decompress(c.body);
        EXPECT_EQ(d.status, QRVL_OK);
        EXPECT_EQ(d.result.status, QRVL_OK);
        EXPECT_TRUE(d.rtf == c.kept) << d.rtf.substr(0, 200);
        EXPECT_GE(d.result.repairs, 1u);
        EXPECT_EQ(d.result.first_fault, c.fault);
        EXPECT_EQ(d.result.first_fault_offset, c.offset);
        EXPECT_STRNE(d.result.first_fault_message, "");
        const Outcome strict = ViaMemory(c.body, Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT));
        EXPECT_EQ(strict.status, d.result.first_fault);
        EXPECT_EQ(strict.result.first_fault_offset, d.result.first_fault_offset);
        EXPECT_EQ(strict.message, d.result.first_fault_message);
    }
    // A stored body whose CRC field is not zero keeps its RTF.
    std::string stored = mail::CompressRtf(Document, false);
    PutLe32(stored, 12, 7);
    const Decompressed d = Decompress(stored);
    EXPECT_EQ(d.status, QRVL_OK);
    EXPECT_EQ(d.rtf, Document);
    EXPECT_EQ(d.result.first_fault, QRVL_COMPRESSED_HEADER);
}

TEST(ApiDecompress, RefusesWhatIsNotACompressedBodyAndBadArguments) {
    const std::string body = mail::CompressRtf(Document);
    struct Case {
        const char* label;
        std::string input;
    };
    const Case notBodies[] = {
        {"empty", ""},
        {"a header cut short", body.substr(0, 15)},
        {"ordinary RTF", Document},
        {"another type", body.substr(0, 8) + "LZFv" + body.substr(12)},
        {"an Outlook message", mail::test::MakeCompoundFile({"__properties_version1.0", "__substg1.0_1009_0102"})},
    };
    for (const Case& c : notBodies) {
        SCOPED_TRACE(c.label);
        const Decompressed d = Decompress(c.input);
        EXPECT_EQ(d.status, QRVL_COMPRESSED_HEADER);
        EXPECT_EQ(d.result.status, QRVL_COMPRESSED_HEADER);
        EXPECT_TRUE(d.rtf.empty());
    }
    std::string out;
    qrvl_result r = QRVL_RESULT_INIT;
    EXPECT_EQ(qrvl_decompress(body.data(), body.size(), nullptr, &out, &r), QRVL_INVALID_ARGUMENT);
    EXPECT_EQ(r.status, QRVL_INVALID_ARGUMENT);
    EXPECT_EQ(qrvl_decompress(nullptr, 16, AppendTo, &out, &r), QRVL_INVALID_ARGUMENT);
    EXPECT_EQ(qrvl_decompress(nullptr, 0, AppendTo, &out, &r), QRVL_COMPRESSED_HEADER);
    qrvl_result tooSmall = QRVL_RESULT_INIT;
    tooSmall.size = sizeof(std::size_t);
    EXPECT_EQ(qrvl_decompress(body.data(), body.size(), AppendTo, &out, &tooSmall), QRVL_INVALID_ARGUMENT);
    EXPECT_TRUE(out.empty());
    // No result record is needed.
    EXPECT_EQ(qrvl_decompress(body.data(), body.size(), AppendTo, &out, nullptr), QRVL_OK);
    EXPECT_EQ(out, Document);
}

int QRVL_LIB_CALL StopAtOnce(const char*, std::size_t, void* user) {
    ++*static_cast<int*>(user);
    return 1;
}

int QRVL_LIB_CALL CountPieces(const char*, std::size_t size, void* user) {
    static_cast<std::vector<std::size_t>*>(user)->push_back(size);
    return 0;
}

// A write callback that stops is called once, and the call says so.
TEST(ApiDecompress, StopsWhenTheWriteCallbackAsks) {
    const std::string rtf = LongDocument();
    const std::string body = mail::CompressRtf(rtf);
    int calls = 0;
    qrvl_result r = QRVL_RESULT_INIT;
    EXPECT_EQ(qrvl_decompress(body.data(), body.size(), StopAtOnce, &calls, &r), QRVL_WRITE_FAILED);
    EXPECT_EQ(r.status, QRVL_WRITE_FAILED);
    EXPECT_EQ(calls, 1);
    // The document is larger than one piece: it comes in several.
    std::vector<std::size_t> pieces;
    EXPECT_EQ(qrvl_decompress(body.data(), body.size(), CountPieces, &pieces, nullptr), QRVL_OK);
    EXPECT_GT(pieces.size(), 1u);
    std::size_t total = 0;
    for (std::size_t n : pieces) total += n;
    EXPECT_EQ(total, rtf.size());
}

} // namespace
} // namespace qrvl::test
