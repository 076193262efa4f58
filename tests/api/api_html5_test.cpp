// The html5 profile through libqrvl: every way in and out gives the same
// bytes and result, options reach the profile, repaired faults fill the
// result, and a failed file conversion leaves no output file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api_support.h"
#include "qrvl.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

// The returned status and the result record are kept apart so that tests can check that both tell
// the same story. The status begins at -1, which no test here expects, so a conversion that was
// never run cannot pass as a success.
struct Converted {
    int status = -1;
    std::string bytes;
    qrvl_result result = QRVL_RESULT_INIT;
};

// The output callback gets the address of c.bytes as its user pointer, so the pieces collect in
// the value that is returned. The local is only pointed to while the call runs.
Converted ViaMemory(std::string_view rtf, const qrvl_options& o) {
    Converted c;
    c.status = qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &c.bytes, &o, &c.result);
    return c;
}

// The reader lives on this stack frame, which is enough because the conversion has finished
// reading when the call returns. The piece size changes only how the input is cut up, so the
// outcome must not depend on it.
Converted ViaStream(std::string_view rtf, const qrvl_options& o, std::size_t piece) {
    Converted c;
    MemoryReader reader{rtf, piece};
    c.status = qrvl_convert_stream(ReadPieces, &reader, AppendTo, &c.bytes, &o, &c.result);
    return c;
}

// Input and output names are the same on every call, so one directory serves a whole loop, and a
// test can look for out.html itself afterwards. When no output file exists, bytes stays empty.
Converted ViaFile(const TempDir& dir, std::string_view rtf, const qrvl_options& o) {
    Converted c;
    fs::path in = dir / "in.rtf";
    fs::path out = dir / "out.html";
    WriteFile(in, rtf);
    // Output of an earlier call must go first, or a conversion that wrote nothing would be read
    // back as if it had written the old bytes. Removing a file that is not there is no error.
    fs::remove(out);
    c.status = qrvl_convert_file(in.string().c_str(), out.string().c_str(), &o, &c.result);
    if (fs::exists(out)) c.bytes = ReadFile(out);
    return c;
}

// Output bytes are left to the caller to compare. The message is compared as text, not by address,
// and two null messages count as equal while null against text does not.
void ExpectSameResult(const Converted& a, const Converted& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.result.status, b.result.status);
    EXPECT_EQ(a.result.repairs, b.result.repairs);
    EXPECT_EQ(a.result.first_fault, b.result.first_fault);
    EXPECT_EQ(a.result.first_fault_offset, b.result.first_fault_offset);
    EXPECT_STREQ(a.result.first_fault_message, b.result.first_fault_message);
}

// A source line is 32 bytes for one-digit numbers and 35 for four-digit ones, which makes about
// 279 KB in all. Each line holds a hex escape and a Unicode escape with its "?" fallback, so
// escapes fall at many different offsets.
std::string LongDocument() {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 8000; ++i) rtf += "Paragraph " + std::to_string(i) + " caf\\'e9 \\u8364?\\par\n";
    return rtf + "}";
}

struct DocumentCase {
    const char* label;
    std::string rtf;
};

// The truncated document and the one with trailing words are malformed, yet the options used with
// this list must convert them with QRVL_OK. Adding a document that fails outright would break that
// expectation.
std::vector<DocumentCase> Documents() {
    return {
        {"plain", "{\\rtf1\\ansi Hello {\\b world}\\par}"},
        {"truncated", "{\\rtf1\\ansi cut {\\i short"},
        {"text after the end", "{\\rtf1 body}trailing words"},
        {"long, past the read buffers", LongDocument()},
    };
}

TEST(ApiHtml5, MemoryStreamAndFileGiveTheSameBytesAndResult) {
    TempDir dir;
    const qrvl_options variants[] = {Html5Options(), Html5Options(QRVL_FORMAT_TEXT),
                                     Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT)};
    for (const DocumentCase& d : Documents()) {
        SCOPED_TRACE(d.label);
        for (const qrvl_options& o : variants) {
            SCOPED_TRACE("format " + std::to_string(o.format) + ", flags " + std::to_string(o.flags));
            Converted memory = ViaMemory(d.rtf, o);
            EXPECT_EQ(memory.status, QRVL_OK);
            EXPECT_FALSE(memory.bytes.empty());
            // Pieces of one byte cut every control word and escape across reads, so the parser has
            // to keep its state from one read to the next. With 7, the cuts fall at shifting
            // places within the 35-byte lines of the long document.
            for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece));
                Converted stream = ViaStream(d.rtf, o, piece);
                EXPECT_EQ(stream.bytes, memory.bytes);
                ExpectSameResult(stream, memory);
            }
            Converted file = ViaFile(dir, d.rtf, o);
            EXPECT_EQ(file.bytes, memory.bytes);
            ExpectSameResult(file, memory);
        }
    }
}

TEST(ApiHtml5, TheOptionsReachTheProfile) {
    const std::string_view rtf = "{\\rtf1\\ansi Findable {\\b words}\\par}";
    Converted page = ViaMemory(rtf, Html5Options());
    Converted fragment = ViaMemory(rtf, Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT));
    Converted text = ViaMemory(rtf, Html5Options(QRVL_FORMAT_TEXT));
    // Null options must mean the same as the plain html5 options, which the comparison with
    // page.bytes checks below. The result pointer is null too, so only the returned status of this
    // one is filled in.
    Converted defaults;
    defaults.status = qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &defaults.bytes, nullptr, nullptr);
    for (const Converted* c : {&page, &fragment, &text, &defaults}) {
        EXPECT_EQ(c->status, QRVL_OK);
        // The word stands wholly before the bold group, so no tag can split it. "Findable words"
        // would not be a fit search for the HTML forms, since markup may come between the two
        // words.
        EXPECT_NE(c->bytes.find("Findable"), std::string::npos) << c->bytes;
    }
    EXPECT_EQ(defaults.bytes, page.bytes);
    EXPECT_NE(page.bytes.find("<html"), std::string::npos);
    EXPECT_EQ(fragment.bytes.find("<html"), std::string::npos);
    // The source text has no "<" of its own, so one in the output could only come from markup.
    EXPECT_EQ(text.bytes.find('<'), std::string::npos);
    EXPECT_EQ(page.bytes.find('\r'), std::string::npos); // LF line ends
}

TEST(ApiHtml5, ARepairedFaultIsCountedAndNamedAndStrictFailsWithIt) {
    TempDir dir;
    // Two groups are still open where the input ends, the outer one and the italic one.
    const std::string_view truncated = "{\\rtf1\\ansi kept text {\\i cut";
    Converted lenient = ViaMemory(truncated, Html5Options());
    EXPECT_EQ(lenient.status, QRVL_OK);
    EXPECT_EQ(lenient.result.status, QRVL_OK);
    // At least one, because the test does not settle whether two open groups count as one repair
    // or two.
    EXPECT_GE(lenient.result.repairs, 1u);
    EXPECT_EQ(lenient.result.first_fault, QRVL_UNMATCHED_BRACE);
    // The offset may equal the size, since a missing brace can be noticed at the very end of the
    // input.
    EXPECT_LE(lenient.result.first_fault_offset, truncated.size());
    ASSERT_NE(lenient.result.first_fault_message, nullptr);
    EXPECT_STRNE(lenient.result.first_fault_message, "");
    EXPECT_NE(lenient.bytes.find("kept text"), std::string::npos);

    // The same input now has to fail, and with the very code that the lenient run only recorded as
    // its first fault.
    qrvl_options strict = Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT);
    Converted memory = ViaMemory(truncated, strict);
    EXPECT_EQ(memory.status, QRVL_UNMATCHED_BRACE);
    EXPECT_EQ(memory.result.status, QRVL_UNMATCHED_BRACE);
    Converted file = ViaFile(dir, truncated, strict);
    EXPECT_EQ(file.status, QRVL_UNMATCHED_BRACE);
    EXPECT_FALSE(fs::exists(dir / "out.html"));

    // A clean document passes strict mode and is written.
    Converted clean = ViaFile(dir, "{\\rtf1 fine\\par}", strict);
    EXPECT_EQ(clean.status, QRVL_OK);
    EXPECT_EQ(clean.result.repairs, 0u);
    EXPECT_EQ(clean.result.first_fault, 0);
    EXPECT_TRUE(fs::exists(dir / "out.html"));
}

// Each case must end with no output file, with its input untouched and with the same code returned
// and recorded.
TEST(ApiHtml5, AFailedFileConversionLeavesNoOutputFile) {
    TempDir dir;
    struct Case {
        const char* label;
        std::string input;
        qrvl_options options;
        int want;
    };
    const Case cases[] = {
        {"not RTF (PDF)", "%PDF-1.4\n%binary\n", Html5Options(), QRVL_NOT_RTF},
        {"not RTF (no group)", std::string(2000, 'a'), Html5Options(), QRVL_NOT_RTF},
        {"strict, bad hex", "{\\rtf1 \\'zz text}", Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_STRICT), QRVL_INVALID_HEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path in = dir / "in.rtf";
        fs::path out = dir / "out.html";
        WriteFile(in, c.input);
        // A file already stands at the output path, so its absence afterwards shows more than that
        // nothing was created: a failed conversion does not leave an older page to be taken for
        // the new one.
        WriteFile(out, "an older page");
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_file(in.string().c_str(), out.string().c_str(), &c.options, &r), c.want);
        EXPECT_EQ(r.status, c.want);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(ReadFile(in), c.input);
    }
}

// Clearing away the output after a failure must stop at regular files. The input is not RTF, so
// the conversion fails with a device as its output path, and the device must still be there.
TEST(ApiHtml5, AFailureNeverRemovesADevice) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/null is a POSIX device; Windows has none by that name";
#endif
    const std::string_view pdf = "%PDF-1.4\n";
    TempDir dir;
    fs::path in = dir / "in.pdf";
    WriteFile(in, pdf);
    qrvl_options o = Html5Options();
    EXPECT_EQ(qrvl_convert_file(in.string().c_str(), "/dev/null", &o, nullptr), QRVL_NOT_RTF);
    struct stat info {};
    // A fatal check, because info holds nothing useful when stat fails.
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(ApiHtml5, FilePathStatuses) { ExpectFilePathStatuses(Html5Options()); }

struct Refuser {
    int calls = 0;
};

// Counts its calls and refuses every one by returning -1, so the count shows whether the converter
// tries again after a refusal.
int QRVL_LIB_CALL RefuseFirst(const char*, std::size_t, void* user) {
    ++static_cast<Refuser*>(user)->calls;
    return -1;
}

// The user pointer is a plain int counter here. The negative return reports the failure, and the
// buffer is left unwritten.
long long QRVL_LIB_CALL FailToRead(void*, std::size_t, void* user) {
    ++*static_cast<int*>(user);
    return -5;
}

// The long document gives plenty of output, so a converter that went on after the refusal would
// likely call the writer again. The same result record serves both calls, so the second must
// replace the write failure with the read failure.
TEST(ApiHtml5, CallbackFailuresEndTheConversion) {
    std::string rtf = LongDocument();
    qrvl_options o = Html5Options();
    Refuser refuser;
    qrvl_result r = QRVL_RESULT_INIT;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), RefuseFirst, &refuser, &o, &r), QRVL_WRITE_FAILED);
    EXPECT_EQ(r.status, QRVL_WRITE_FAILED);
    EXPECT_EQ(refuser.calls, 1);
    int reads = 0;
    std::string got;
    EXPECT_EQ(qrvl_convert_stream(FailToRead, &reads, AppendTo, &got, &o, &r), QRVL_READ_FAILED);
    EXPECT_EQ(r.status, QRVL_READ_FAILED);
    EXPECT_EQ(reads, 1);
}

// ---- the picture callback ----------------------------------------------------

struct SeenPicture {
    // Copies, so the log does not depend on the picture record once the callback has returned.
    std::string bytes, mime, extension;
    unsigned long long number = 0;
    // Starts at -1, which is neither of the values 0 and 1 that the test expects.
    int linked = -1;
};

// Both script and record of the callback: answers says what to return on each call, seen keeps
// what came in. The url member owns the returned string, so the log must outlive the conversion.
struct PictureLog {
    std::vector<SeenPicture> seen;
    std::vector<const char*> answers; // per call; past the end: null
    std::string url;
};

const char* QRVL_LIB_CALL LogPicture(const qrvl_picture* p, void* user) {
    auto& log = *static_cast<PictureLog*>(user);
    EXPECT_EQ(sizeof(qrvl_picture), p->size);
    SeenPicture s;
    // Taken by length, since picture data may contain zero bytes.
    s.bytes.assign(static_cast<const char*>(p->data), p->data_size);
    s.mime = p->mime_type;
    s.extension = p->extension;
    s.number = p->number;
    s.linked = p->linked;
    // Read before the push, so that the first call gets answers[0].
    const std::size_t i = log.seen.size();
    log.seen.push_back(s);
    if (i >= log.answers.size() || log.answers[i] == nullptr) return nullptr;
    log.url = log.answers[i]; // a string that changes with every call
    return log.url.c_str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    // The unsigned type matters: as a negative char, a byte such as 0xD8 would index before the
    // table. Here it gives digits[13] and digits[8], "d8".
    for (unsigned char c : bytes) (h += digits[c >> 4]) += digits[c & 15];
    return h;
}

TEST(ApiPictures, TheCallbackGetsEachPictureAndItsUrlIsLinked) {
    const std::string jpeg = "\xFF\xD8\xFF\xE0pic";
    // The length is given because the literal has zero bytes, at which a plain C string would end.
    const std::string wmf = std::string("\x01\x00\x09\x00\x00\x03", 6) + std::string(12, '\0');
    std::string dib(40, '\0');
    // A 40-byte bitmap header for one pixel by one at 24 bits. The row that follows is three
    // colour bytes and one of padding, as rows fill whole multiples of four bytes.
    dib[0] = 40, dib[4] = 1, dib[8] = 1, dib[12] = 1, dib[14] = 24;
    dib += std::string("\x01\x02\x03\x00", 4);
    // The first picture's goal size is in twips, 1440 to the inch. At 96 pixels to the inch that
    // is 15 twips a pixel, so 150 by 300 becomes the width 10 and height 20 expected below.
    const std::string rtf = "{\\rtf1{\\pict\\picwgoal150\\pichgoal300\\jpegblip " + Hex(jpeg) + "}{\\pict\\pngblip " +
                            Hex(jpeg) + "}{\\pict\\wmetafile8 " + Hex(wmf) + "}{\\pict\\dibitmap0 " + Hex(dib) +
                            "}{\\pict\\jpegblip " + Hex(jpeg) + "}\\par}";
    PictureLog log;
    // One answer per picture, in document order. Those named "never" go to pictures that cannot be
    // linked, so the word must not turn up in the output.
    log.answers = {"a b/\"1\".jpg", "never.png", "never.wmf", "x.bmp", nullptr};
    qrvl_options o = Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT);
    o.picture = LogPicture;
    o.picture_user = &log;
    const Converted c = ViaMemory(rtf, o);
    EXPECT_EQ(QRVL_OK, c.status);
    // Fatal, because the checks below index all five entries.
    ASSERT_EQ(5u, log.seen.size());
    struct Want {
        const char* mime;
        const char* extension;
        int linked;
    } want[] = {
        {"image/jpeg", "jpg", 1}, {"application/octet-stream", "bin", 0}, // JPEG bytes said to be PNG
        {"image/wmf", "wmf", 0},                                          // no browser shows it
        {"image/bmp", "bmp", 1},  {"image/jpeg", "jpg", 1},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i].mime, log.seen[i].mime) << i;
        EXPECT_EQ(want[i].extension, log.seen[i].extension) << i;
        EXPECT_EQ(want[i].linked, log.seen[i].linked) << i;
        EXPECT_EQ(i + 1, log.seen[i].number);
    }
    EXPECT_EQ(jpeg, log.seen[0].bytes);
    EXPECT_EQ(wmf, log.seen[2].bytes);
    // A bitmap comes as a .bmp file: its file header first.
    EXPECT_EQ("BM", log.seen[3].bytes.substr(0, 2));
    // The file header is 14 bytes long, and the bitmap must follow it unchanged.
    EXPECT_EQ(dib, log.seen[3].bytes.substr(14));
    // The URL as given, escaped; the ones of unlinked pictures unused; null: the placeholder.
    EXPECT_NE(std::string::npos,
              c.bytes.find("<img src=\"a b/&quot;1&quot;.jpg\" alt=\"\" width=\"10\" height=\"20\">"))
        << c.bytes;
    EXPECT_NE(std::string::npos, c.bytes.find("<img src=\"x.bmp\"")) << c.bytes;
    EXPECT_EQ(std::string::npos, c.bytes.find("never")) << c.bytes;
    // Placeholders stand for the second, third and fifth pictures: two that cannot be linked and
    // one whose answer was null.
    EXPECT_EQ(3u, CountOf(c.bytes, "data:image/svg+xml,")) << c.bytes;
    // With a callback set, even a picture answered with null is not embedded in the page.
    EXPECT_EQ(std::string::npos, c.bytes.find("base64")) << c.bytes;
}

TEST(ApiPictures, NoCallbackForTextAndNoneWithTheLegacyProfile) {
    const std::string rtf = "{\\rtf1 a{\\pict\\jpegblip ffd8ff00}b\\par}";
    PictureLog log;
    qrvl_options o = Html5Options(QRVL_FORMAT_TEXT);
    o.picture = LogPicture;
    o.picture_user = &log;
    const Converted text = ViaMemory(rtf, o);
    EXPECT_EQ(QRVL_OK, text.status);
    // The picture leaves no trace in text output, not even a space between the letters around it.
    EXPECT_EQ("ab\n", text.bytes);
    EXPECT_TRUE(log.seen.empty());
    qrvl_options legacy = QRVL_OPTIONS_INIT;
    legacy.profile = QRVL_PROFILE_LEGACY;
    legacy.picture = LogPicture;
    // Setting the callback with this profile is refused as a bad argument rather than ignored.
    EXPECT_EQ(QRVL_INVALID_ARGUMENT, ViaMemory(rtf, legacy).status);
    // A record as callers compiled it before the callback: what follows is not read.
    qrvl_options older = Html5Options(QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT);
    // The stated size ends right after flags, so the callback fields set below lie outside the
    // record as the library is told of it.
    older.size = offsetof(qrvl_options, flags) + sizeof(unsigned);
    older.picture = LogPicture;
    older.picture_user = &log;
    const Converted c = ViaMemory(rtf, older);
    EXPECT_EQ(QRVL_OK, c.status);
    EXPECT_TRUE(log.seen.empty());
    // Without a callback in effect, the picture is embedded in the page as base64 data.
    EXPECT_NE(std::string::npos, c.bytes.find("data:image/jpeg;base64,")) << c.bytes;
}

} // namespace
} // namespace qrvl::test
