// The line reader: reading rules, buffer sizes, and the one-stream slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "legacy/linereader/line_stream.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

struct Read {
    int size;
    int result;
    std::string line; // what the buffer holds before its NUL
};

struct LineCase {
    const char* what;
    std::string file;
    std::vector<Read> reads;
};

const LineCase LineCases[] = {
    {"empty file", "", {{16, 0, ""}, {16, 0, ""}}},
    {"no final LF", "a\nb", {{16, 2, "a"}, {16, 1, "b"}, {16, 0, ""}}},
    {"two LFs", "\n\n", {{16, 1, ""}, {16, 1, ""}, {16, 0, ""}}},
    {"CR LF ends", "ab\r\ncd\r\n", {{16, 3, "ab"}, {16, 3, "cd"}, {16, 0, ""}}},
    {"lone CR dropped", "a\rb\n", {{16, 3, "ab"}, {16, 0, ""}}},
    {"CRs only", "\r\r\r", {{16, 0, ""}}},
    {"byte 26 ends the file",
     "ab\x1a"
     "cd\n",
     {{16, 2, "ab"}, {16, 0, ""}}},
    {"byte 26 after a line",
     "ab\n\x1a"
     "cd\n",
     {{16, 3, "ab"}, {16, 0, ""}}},
    {"long line across calls", "abcdef\n", {{4, 3, "abc"}, {4, 3, "def"}, {4, 1, ""}, {4, 0, ""}}},
    {"line of size - 1", "abc\nd\n", {{4, 3, "abc"}, {4, 1, ""}, {4, 2, "d"}, {4, 0, ""}}},
    {"size 2 takes one at a time", "ab\n", {{2, 1, "a"}, {2, 1, "b"}, {2, 1, ""}, {2, 0, ""}}},
    {"size 1 takes nothing", "ab\n", {{1, 0, ""}, {1, 0, ""}, {16, 3, "ab"}}},
    {"NUL inside a line", std::string("a\0b\n", 4), {{16, 4, std::string("a\0b", 3)}, {16, 0, ""}}},
    {"high bytes unchanged", "\x80\xff\x1b\n", {{16, 4, "\x80\xff\x1b"}, {16, 0, ""}}},
    {"dropped CRs are not counted", "ab\r\r\n", {{3, 2, "ab"}, {3, 1, ""}, {3, 0, ""}}},
    {"size changes between calls", "abcdef\ngh\n", {{3, 2, "ab"}, {100, 5, "cdef"}, {2, 1, "g"}, {100, 2, "h"}}},
};

class LineReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(nullptr, CurrentStream); }
    void TearDown() override {
        if (CurrentStream != nullptr) CloseLineStream(CurrentStream);
        lineStreamAlloc = &std::malloc;
    }

    std::string Path(const char* name, std::string_view bytes) {
        auto p = dir / name;
        WriteFile(p, bytes);
        return p.string();
    }

    TempDir dir;
};

// Reads into a buffer prefilled with '#', so bytes written past the NUL show.
std::string ReadInto(LineStream* s, int size, int& result) {
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 8, '#');
    result = ReadLine(s, buffer.data(), size);
    std::string seen(buffer.data(), buffer.size());
    return seen;
}

TEST_F(LineReader, TableOfFiles) {
    // Each file is also read one byte per refill, so every refill boundary
    // meets every position in the cases.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, rtf::SourceBufferSize}) {
        for (const LineCase& c : LineCases) {
            SCOPED_TRACE(testing::Message() << c.what << ", chunk " << chunk);
            LineStream* s = OpenLineStream(Path("case.txt", c.file).c_str());
            ASSERT_NE(nullptr, s);
            s->reader.chunkLimit = chunk;
            for (std::size_t i = 0; i < c.reads.size(); ++i) {
                const Read& r = c.reads[i];
                SCOPED_TRACE(testing::Message() << "read " << i);
                int result = -2;
                std::string seen = ReadInto(s, r.size, result);
                EXPECT_EQ(r.result, result);
                EXPECT_EQ(r.result, s->count);
                std::string expected = r.line + '\0';
                expected.resize(seen.size(), '#');
                EXPECT_EQ(expected, seen);
            }
            CloseLineStream(s);
        }
    }
}

TEST_F(LineReader, SizeBelowOneStoresNothingAndTakesNothing) {
    LineStream* s = OpenLineStream(Path("a.txt", "xy\n").c_str());
    for (int size : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(size);
        int result = -2;
        EXPECT_EQ(std::string(8, '#'), ReadInto(s, size, result));
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, s->count);
    }
    int result = -2;
    ReadInto(s, 16, result);
    EXPECT_EQ(3, result);
    CloseLineStream(s);
}

TEST_F(LineReader, SizeOneLeavesTheEndFlagAsItWas) {
    LineStream* s = OpenLineStream(Path("empty.txt", "").c_str());
    int result = -2;
    ReadInto(s, 1, result);
    EXPECT_FALSE(s->atEnd);
    ReadInto(s, 2, result);
    EXPECT_TRUE(s->atEnd);
    CloseLineStream(s);
}

TEST_F(LineReader, ManyLinesAcrossBufferRefills) {
    std::string file;
    for (int i = 0; i < 20000; ++i) file += "line " + std::to_string(i) + "\r\n";
    LineStream* s = OpenLineStream(Path("big.txt", file).c_str());
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        std::string want = "line " + std::to_string(i);
        ASSERT_EQ(static_cast<int>(want.size()) + 1, ReadLine(s, buffer, sizeof buffer)) << i;
        ASSERT_EQ(want, buffer);
    }
    EXPECT_EQ(0, ReadLine(s, buffer, sizeof buffer));
    CloseLineStream(s);
}

TEST_F(LineReader, FilesThatCannotBeOpenedReadAsEmpty) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (dir / "missing.txt").string()},
        {"missing folder", (dir / "no" / "file.txt").string()},
        {"a folder", dir.path().string()},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineStream* s = OpenLineStream(c.path.c_str());
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(s, CurrentStream);
        EXPECT_TRUE(s->atEnd);
        int result = -2;
        EXPECT_EQ(std::string("\0#######", 8) + std::string(8, '#'), ReadInto(s, 8, result));
        EXPECT_EQ(0, result);
        // The slot is taken all the same.
        EXPECT_EQ(nullptr, OpenLineStream(Path("other.txt", "x\n").c_str()));
        CloseLineStream(s);
        EXPECT_EQ(nullptr, CurrentStream);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt")); // never created
}

TEST_F(LineReader, NullPathReadsAsEmpty) {
    LineStream* s = OpenLineStream(nullptr);
    ASSERT_NE(nullptr, s);
    char buffer[4] = "zz";
    EXPECT_EQ(0, ReadLine(s, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    CloseLineStream(s);
}

TEST_F(LineReader, SecondOpenIsRefusedAndTheOpenStreamReadsOn) {
    LineStream* s = OpenLineStream(Path("a.txt", "one\ntwo\n").c_str());
    char buffer[16];
    EXPECT_EQ(4, ReadLine(s, buffer, sizeof buffer));
    EXPECT_EQ(nullptr, OpenLineStream(Path("b.txt", "other\n").c_str()));
    EXPECT_EQ(nullptr, OpenLineStream(nullptr));
    EXPECT_EQ(s, CurrentStream);
    EXPECT_EQ(4, ReadLine(s, buffer, sizeof buffer));
    EXPECT_STREQ("two", buffer);
    CloseLineStream(s);
}

TEST_F(LineReader, CloseThenOpenReadsTheNewFile) {
    LineStream* first = OpenLineStream(Path("a.txt", "first\n").c_str());
    CloseLineStream(first);
    EXPECT_EQ(nullptr, CurrentStream);
    LineStream* second = OpenLineStream(Path("b.txt", "second\n").c_str());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second, CurrentStream);
    char buffer[16];
    EXPECT_EQ(7, ReadLine(second, buffer, sizeof buffer));
    EXPECT_STREQ("second", buffer);
    CloseLineStream(second);
}

TEST_F(LineReader, NullHandle) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(-1, ReadLine(nullptr, buffer, sizeof buffer));
    EXPECT_EQ(-1, ReadLine(nullptr, buffer, 0));
    EXPECT_EQ(std::string("abcd"), std::string(buffer, 4));

    // Closing null empties the slot; the stream it held still reads.
    LineStream* s = OpenLineStream(Path("a.txt", "x\n").c_str());
    CloseLineStream(nullptr);
    EXPECT_EQ(nullptr, CurrentStream);
    EXPECT_EQ(2, ReadLine(s, buffer, sizeof buffer));
    CloseLineStream(s);
}

TEST_F(LineReader, NoMemoryForTheStream) {
    lineStreamAlloc = [](std::size_t) -> void* { return nullptr; };
    EXPECT_EQ(nullptr, OpenLineStream(Path("a.txt", "x\n").c_str()));
    EXPECT_EQ(nullptr, CurrentStream);
    lineStreamAlloc = &std::malloc;
    LineStream* s = OpenLineStream(Path("a.txt", "x\n").c_str());
    EXPECT_NE(nullptr, s);
    CloseLineStream(s);
}

TEST_F(LineReader, OthersMayWriteTheOpenFileAndTheEndStaysTheEnd) {
    std::string path = Path("shared.txt", "a\n");
    LineStream* s = OpenLineStream(path.c_str());
    char buffer[16];
    EXPECT_EQ(2, ReadLine(s, buffer, sizeof buffer));
    EXPECT_EQ(0, ReadLine(s, buffer, sizeof buffer));

    std::FILE* writer = std::fopen(path.c_str(), "ab");
    ASSERT_NE(nullptr, writer) << "the open stream must not lock others out";
    EXPECT_EQ(3u, std::fwrite("bc\n", 1, 3, writer));
    EXPECT_EQ(0, std::fclose(writer));
    EXPECT_EQ("a\nbc\n", ReadFile(path));

    EXPECT_EQ(0, ReadLine(s, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    CloseLineStream(s);
}

} // namespace
} // namespace qrvl::test
