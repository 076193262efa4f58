#include "api_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace qrvl::test {

void ExpectFilePathStatuses(const qrvl_options& o) {
    TempDir dir;
    const std::filesystem::path in = dir / "in.rtf";
    WriteFile(in, "{\\rtf1 x}");
    struct Case {
        const char* label;
        std::filesystem::path in;
        std::filesystem::path out;
        int want;
    };
    const Case cases[] = {
        {"missing input", dir / "missing.rtf", dir / "a.html", QRVL_INPUT_OPEN_FAILED},
        {"input is a folder", dir.path(), dir / "b.html", QRVL_INPUT_OPEN_FAILED},
        {"empty input path", "", dir / "c.html", QRVL_INPUT_OPEN_FAILED},
        {"output in a missing folder", in, dir / "no" / "d.html", QRVL_OUTPUT_OPEN_FAILED},
        {"output is the input", in, in, QRVL_OUTPUT_OPEN_FAILED},
        {"output is the input by another spelling", in, dir / "." / "in.rtf", QRVL_OUTPUT_OPEN_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qrvl_result r = QRVL_RESULT_INIT;
        EXPECT_EQ(qrvl_convert_file(c.in.string().c_str(), c.out.string().c_str(), &o, &r), c.want);
        EXPECT_EQ(r.status, c.want);
    }
    EXPECT_EQ(ReadFile(in), "{\\rtf1 x}");
}

} // namespace qrvl::test
