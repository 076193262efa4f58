// RTFConvert on real files: opening, the same-file guard, the text-stream
// filters on disk, and the bundled example.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "qrvl0032.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

ConvertStatus ConvertPaths(const fs::path& in, const fs::path& out) {
    return ConvertFiles(in.string().c_str(), out.string().c_str());
}

TEST(ConvertFiles, WritesCrLfAndReadsThroughTheFilters) {
    TempDir dir;
    WriteFile(dir / "in.rtf", "{\\rtf1 a\r\n\\par b\r\\'0a\x1a junk}");
    ASSERT_EQ(ConvertStatus::UnmatchedBrace, ConvertPaths(dir / "in.rtf", dir / "out.html"));
    EXPECT_EQ("\r\n<HTML>\r\na<P>\r\nb\r\n", ReadFile(dir / "out.html"));
}

TEST(ConvertFiles, ExistingOutputIsEmptiedFirst) {
    TempDir dir;
    WriteFile(dir / "in.rtf", "x");
    WriteFile(dir / "out.html", std::string(1000, 'z'));
    ASSERT_EQ(ConvertStatus::Ok, ConvertPaths(dir / "in.rtf", dir / "out.html"));
    EXPECT_EQ("x", ReadFile(dir / "out.html"));
}

TEST(ConvertFiles, OutputKeepsWhatWasWrittenBeforeAStop) {
    TempDir dir;
    WriteFile(dir / "in.rtf", "ab\\'4g cd");
    EXPECT_EQ(ConvertStatus::InvalidHex, ConvertPaths(dir / "in.rtf", dir / "out.html"));
    EXPECT_EQ("ab", ReadFile(dir / "out.html"));
}

TEST(ConvertFiles, LargeInputAcrossManyBlocks) {
    TempDir dir;
    std::string rtf = "{\\rtf1 ";
    std::string expected = "\r\n<HTML>\r\n";
    for (int i = 0; i < 20000; ++i) {
        rtf += "{\\b word} <x>\\par\r\n";
        expected += "<B>word</B> &lt;x&gt;<P>\r\n";
    }
    rtf += "}";
    expected += "</BODY>\r\n</HTML>";
    WriteFile(dir / "in.rtf", rtf);
    ASSERT_EQ(ConvertStatus::Ok, ConvertPaths(dir / "in.rtf", dir / "out.html"));
    EXPECT_EQ(expected, ReadFile(dir / "out.html"));
}

struct OpenCase {
    const char* what;
    const char* input;  // relative to the temp folder; "" for the folder itself
    const char* output; // likewise
    ConvertStatus expected;
};

TEST(ConvertFiles, OpenFailures) {
    const OpenCase cases[] = {
        {"missing input", "missing.rtf", "out.html", ConvertStatus::InputOpenFailed},
        {"input is a folder", "", "out.html", ConvertStatus::InputOpenFailed},
        {"output in a missing folder", "in.rtf", "no/such/out.html", ConvertStatus::OutputOpenFailed},
        {"output is a folder", "in.rtf", "", ConvertStatus::OutputOpenFailed},
        {"output under a file", "in.rtf", "in.rtf/out.html", ConvertStatus::OutputOpenFailed},
        {"output is the input", "in.rtf", "in.rtf", ConvertStatus::OutputOpenFailed},
        {"output is the input, other spelling", "in.rtf", "./sub/../in.rtf", ConvertStatus::OutputOpenFailed},
#ifndef _WIN32 // symbolic links need a privilege on Windows
        {"output is a link to the input", "in.rtf", "link.rtf", ConvertStatus::OutputOpenFailed},
#endif
        {"output is a hard link to the input", "in.rtf", "hard.rtf", ConvertStatus::OutputOpenFailed},
    };
    for (const OpenCase& c : cases) {
        TempDir dir;
        WriteFile(dir / "in.rtf", "{\\rtf1 keep me}");
        fs::create_directory(dir / "sub");
#ifndef _WIN32
        fs::create_symlink(dir / "in.rtf", dir / "link.rtf");
#endif
        fs::create_hard_link(dir / "in.rtf", dir / "hard.rtf");
        fs::path in = *c.input ? dir / c.input : dir.path();
        fs::path out = *c.output ? dir / c.output : dir.path();
        EXPECT_EQ(c.expected, ConvertPaths(in, out)) << c.what;
        EXPECT_EQ("{\\rtf1 keep me}", ReadFile(dir / "in.rtf")) << c.what;
        if (c.expected == ConvertStatus::InputOpenFailed) {
            EXPECT_FALSE(fs::exists(dir / "out.html")) << c.what;
        }
    }
}

struct PathPair {
    std::string input, output;
};

int ConvertAsChild(const void* arg) {
    const auto* p = static_cast<const PathPair*>(arg);
    return static_cast<int>(ConvertFiles(p->input.c_str(), p->output.c_str()));
}

TEST(ConvertFiles, ReadOnlyOutputFails) {
    // Run as an ordinary user (see RunUnprivileged): root would write anyway.
    TempDir dir;
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    WriteFile(dir / "in.rtf", "x");
    WriteFile(dir / "out.html", "old");
    fs::permissions(dir / "out.html", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifdef _WIN32
    // Under wine run by root the read-only attribute does not hold either.
    if (std::FILE* probe = std::fopen((dir / "out.html").string().c_str(), "ab")) {
        std::fclose(probe);
        fs::permissions(dir / "out.html", fs::perms::owner_all);
        GTEST_SKIP() << "this user writes through read-only files";
    }
#endif
    PathPair readOnly{(dir / "in.rtf").string(), (dir / "out.html").string()};
    EXPECT_EQ(static_cast<int>(ConvertStatus::OutputOpenFailed), RunUnprivileged(ConvertAsChild, &readOnly));
    EXPECT_EQ("old", ReadFile(dir / "out.html"));
    // The same user can write where it may, so the failure above is the
    // permission's doing.
    PathPair writable{(dir / "in.rtf").string(), (dir / "open/out.html").string()};
    EXPECT_EQ(static_cast<int>(ConvertStatus::Ok), RunUnprivileged(ConvertAsChild, &writable));
    EXPECT_EQ("x", ReadFile(dir / "open/out.html"));
    fs::permissions(dir / "out.html", fs::perms::owner_all); // Windows removes no read-only file
}

#ifndef _WIN32 // Windows has no permission that denies reading to the owner
TEST(ConvertFiles, UnreadableInputFails) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    WriteFile(dir / "in.rtf", "x");
    fs::permissions(dir / "in.rtf", fs::perms::owner_write);
    PathPair unreadable{(dir / "in.rtf").string(), (dir / "out.html").string()};
    EXPECT_EQ(static_cast<int>(ConvertStatus::InputOpenFailed), RunUnprivileged(ConvertAsChild, &unreadable));
    EXPECT_FALSE(fs::exists(dir / "out.html"));
}
#endif

TEST(ConvertFiles, NullPaths) {
    EXPECT_EQ(ConvertStatus::InputOpenFailed, ConvertFiles(nullptr, "x"));
    EXPECT_EQ(ConvertStatus::OutputOpenFailed, ConvertFiles("/dev/null", nullptr));
}

TEST(ConvertFiles, BundledExampleMatchesItsExpectedHtml) {
    TempDir dir;
    fs::path root = QRVL_SOURCE_ROOT;
    ASSERT_EQ(ConvertStatus::Ok, ConvertPaths(root / "examples/example.rtf", dir / "example.html"));
    EXPECT_EQ(ReadFile(root / "examples/example.html"), ReadFile(dir / "example.html"));
}

} // namespace
} // namespace qrvl::test
