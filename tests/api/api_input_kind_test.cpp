// What the input is, named before a conversion: RTF goes on, the files
// people mistake for RTF are refused with a sentence that says what they
// are, and the kind is in the result for the bindings.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "api_support.h"
#include "qrvl.h"

namespace qrvl::test {
namespace {

// A zip's local file header with its name and stored data (sizes and CRC
// left zero: only the names are read).
std::string ZipEntry(std::string_view name, std::string_view data = "") {
    std::string e("PK\x03\x04", 4);
    e += std::string(22, '\0');
    e += static_cast<char>(name.size() & 0xFF);
    e += static_cast<char>(name.size() >> 8);
    e += std::string(2, '\0'); // no extra field
    e += name;
    e += data;
    return e;
}

struct KindCase {
    const char* label;
    std::string input;
    int status;
    int kind;
    const char* message; // first_fault_message of a refusal; "" for none
};

const KindCase KindCases[] = {
    {"RTF", "{\\rtf1 Hello}", QRVL_OK, QRVL_INPUT_RTF, ""},
    {"RTF without its header", "{\\pard Hello\\par}", QRVL_OK, QRVL_INPUT_RTF, "the input does not start with {\\rtf"},
    {"no bytes", "", QRVL_NOT_RTF, QRVL_INPUT_EMPTY, "the input is empty"},
    {"blanks only", " \r\n\t", QRVL_NOT_RTF, QRVL_INPUT_EMPTY, "the input is empty"},
    {"plain text", "Dear Ann,\nthe minutes are below.\n", QRVL_NOT_RTF, QRVL_INPUT_TEXT,
     "the input is plain text, not RTF"},
    {"PDF", "%PDF-1.4 {\\rtf1 x}", QRVL_NOT_RTF, QRVL_INPUT_PDF, "the input is a PDF document, not RTF"},
    {"PNG", std::string("\x89PNG\r\n\x1A\n", 8) + "{\\rtf1}", QRVL_NOT_RTF, QRVL_INPUT_PNG,
     "the input is a PNG image, not RTF"},
    {"JPEG", "\xFF\xD8\xFF\xE0{\\rtf1}", QRVL_NOT_RTF, QRVL_INPUT_JPEG, "the input is a JPEG image, not RTF"},
    {"GIF", "GIF89a{\\rtf1}", QRVL_NOT_RTF, QRVL_INPUT_GIF, "the input is a GIF image, not RTF"},
    {"docx", ZipEntry("[Content_Types].xml", "<Types/>") + ZipEntry("_rels/.rels") + ZipEntry("word/document.xml"),
     QRVL_NOT_RTF, QRVL_INPUT_WORD, "the input is a Word document (.docx), not RTF"},
    {"xlsx", ZipEntry("[Content_Types].xml") + ZipEntry("xl/workbook.xml"), QRVL_NOT_RTF, QRVL_INPUT_OFFICE,
     "the input is a zip-based office document (such as .xlsx, .pptx or .odt), not RTF"},
    {"odt", ZipEntry("mimetype", "application/vnd.oasis.opendocument.text") + ZipEntry("content.xml"), QRVL_NOT_RTF,
     QRVL_INPUT_OFFICE, "the input is a zip-based office document (such as .xlsx, .pptx or .odt), not RTF"},
    {"zip", ZipEntry("notes.txt", "{\\rtf1 inside}"), QRVL_NOT_RTF, QRVL_INPUT_ZIP,
     "the input is a zip archive, not RTF"},
    {"zip cut inside its first header", std::string("PK\x03\x04", 4) + "{\\rtf1 x}", QRVL_NOT_RTF, QRVL_INPUT_ZIP,
     "the input is a zip archive, not RTF"},
    {"binary",
     std::string("\x7F"
                 "ELF\x02\x01\x01\0",
                 8),
     QRVL_NOT_RTF, QRVL_INPUT_BINARY, "the input is binary data, not RTF"},
    {"Compound File", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "{\\rtf1 x}" + std::string(600, '\0'),
     QRVL_COMPOUND_FILE, QRVL_INPUT_COMPOUND_FILE, nullptr},
    {"TNEF", std::string("\x78\x9F\x3E\x22", 4) + "{\\rtf1 x}", QRVL_TNEF, QRVL_INPUT_TNEF, nullptr},
};

TEST(ApiInputKind, EachInputIsNamedAndOnlyRtfIsConverted) {
    const qrvl_options o = Html5Options();
    for (const KindCase& c : KindCases) {
        for (std::size_t piece : {std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(c.label) + (piece != 0 ? ", read in pieces" : ", from memory"));
            std::string out;
            qrvl_result r = QRVL_RESULT_INIT;
            MemoryReader reader{c.input, piece};
            const int status = piece == 0 ? qrvl_convert_memory(c.input.data(), c.input.size(), AppendTo, &out, &o, &r)
                                          : qrvl_convert_stream(ReadPieces, &reader, AppendTo, &out, &o, &r);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(r.input_kind, c.kind);
            if (c.message != nullptr) {
                EXPECT_STREQ(r.first_fault_message, c.message);
            }
            if (c.status == QRVL_OK) {
                EXPECT_NE(out.find("Hello"), std::string::npos);
            } else {
                EXPECT_EQ(out, "");
                EXPECT_NE(std::string(r.first_fault_message), "");
            }
        }
    }
}

TEST(ApiInputKind, AResultRecordWithoutTheFieldStillWorksAndKeepsItsBytes) {
    const qrvl_options o = Html5Options();
    const std::string_view pdf = "%PDF-1.4\n";
    qrvl_result r = QRVL_RESULT_INIT;
    r.size = offsetof(qrvl_result, input_kind);
    r.input_kind = -7; // past the caller's record: never written
    std::string out;
    EXPECT_EQ(qrvl_convert_memory(pdf.data(), pdf.size(), AppendTo, &out, &o, &r), QRVL_NOT_RTF);
    EXPECT_EQ(r.status, QRVL_NOT_RTF);
    EXPECT_STREQ(r.first_fault_message, "the input is a PDF document, not RTF");
    EXPECT_EQ(r.input_kind, -7);
}

TEST(ApiInputKind, TheLegacyProfileDoesNotLookAtTheInput) {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.profile = QRVL_PROFILE_LEGACY;
    const std::string_view rtf = "{\\rtf1 Hello}";
    qrvl_result r = QRVL_RESULT_INIT;
    std::string out;
    EXPECT_EQ(qrvl_convert_memory(rtf.data(), rtf.size(), AppendTo, &out, &o, &r), QRVL_OK);
    EXPECT_EQ(r.input_kind, QRVL_INPUT_UNKNOWN);
}

} // namespace
} // namespace qrvl::test
