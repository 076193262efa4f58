// `qrvl convert --report`: the JSON line of each input, its strings escaped
// whatever bytes a path holds.
#include <gtest/gtest.h>

#include <string>

#include "report.h"

namespace qrvl::test {
namespace {

using namespace qrvl::cli;

// Checks the JSON report from the bottom up: JsonString alone on awkward bytes, then ReportLine,
// which joins a planned file and its result into one line. The second test keeps the file fixed
// and varies the result, and it compares whole lines, so the order of keys and the spacing count
// as well. The fault object is null for a plain success and is filled in for repairs and failures.
TEST(CliReport, StringsAreJsonWhateverTheirBytes) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"a.rtf", "\"a.rtf\""},
        {"say \"hi\"\\now", "\"say \\\"hi\\\"\\\\now\""},
        {std::string("tab\there\nnul\0end", 16), "\"tab\\u0009here\\u000anul\\u0000end\""},
        {"\x7f", "\"\\u007f\""},
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
        // Bytes that are not UTF-8 each become \udcXX, as Python's
        // surrogateescape reads them back.
        {"caf\xE9.rtf", "\"caf\\udce9.rtf\""},
        {"\xC3", "\"\\udcc3\""},                                  // cut short
        {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                       // overlong
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},            // a surrogate
        {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""}, // past U+10FFFF
        {"\xE4\xB8", "\"\\udce4\\udcb8\""},                       // three bytes cut short
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(CliReport, OneLinePerInputWithItsFirstFault) {
    PlannedFile file;
    file.input = "in/a.rtf";
    file.output = "out/a.html";
    struct Case {
        const char* label;
        FileResult result;
        std::string line;
    };
    FileResult repaired;
    repaired.repairs = 2;
    repaired.firstFault = QRVL_UNMATCHED_BRACE;
    repaired.firstFaultOffset = 14;
    repaired.message = "the input ended with groups still open";
    // Copied from the repaired result, so the fault and offset 14 stay while the status turns it
    // into a failure.
    FileResult strict = repaired;
    strict.status = QRVL_UNMATCHED_BRACE;
    strict.repairs = 0;
    FileResult refused;
    refused.status = QRVL_NOT_RTF;
    refused.firstFault = QRVL_NOT_RTF;
    refused.message = "a PDF document, not RTF";
    // No first fault is set here, only a status and a reason. The line still carries a fault
    // object, made from status 9 with the offset 0.
    FileResult reason;
    reason.status = QRVL_OUTPUT_OPEN_FAILED;
    reason.reason = "another input writes the same output";
    FileResult died;
    // The status is left at its default, yet the line says 70 and "Crashed": a signal outweighs
    // the status and adds a last key with its number.
    died.signal = 9;
    const std::string head = R"({"path":"in/a.rtf","output":"out/a.html",)";
    const Case cases[] = {
        {"converted", FileResult{}, head + R"("status":0,"name":"Ok","repairs":0,"first_fault":null})"},
        {"repaired", repaired,
         head + R"("status":0,"name":"Ok","repairs":2,"first_fault":{"code":3,"name":"UnmatchedBrace",)" +
             R"("text":"the input ended with groups still open","offset":14}})"},
        {"strict", strict,
         head + R"("status":3,"name":"UnmatchedBrace","repairs":0,"first_fault":{"code":3,)" +
             R"("name":"UnmatchedBrace","text":")" + qrvl_status_text(QRVL_UNMATCHED_BRACE) + R"(","offset":14}})"},
        {"refused", refused,
         head + R"("status":10,"name":"NotRtf","repairs":0,"first_fault":{"code":10,"name":"NotRtf",)" +
             R"("text":"a PDF document, not RTF","offset":0}})"},
        {"the tool's reason", reason,
         head + R"("status":9,"name":"OutputOpenFailed","repairs":0,"first_fault":{"code":9,)" +
             R"("name":"OutputOpenFailed","text":"another input writes the same output","offset":0}})"},
        {"died", died, head + R"("status":70,"name":"Crashed","repairs":0,"first_fault":null,"signal":9})"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportLine(file, c.result), c.line + "\n") << c.label;
}

} // namespace
} // namespace qrvl::test
