// The text-stream reader and writer.
#include <gtest/gtest.h>

#include <string>

#include "rtf/byte_source.h"
#include "test_support.h"
#include "textio/crlf_stream.h"

namespace qrvl::test {
namespace {

std::string ReadAll(std::string_view raw, std::size_t chunk) {
    static unsigned char buffer[rtf::SourceBufferSize];
    rtf::ByteSource r;
    rtf::SourceOpenMemory(r, raw.data(), raw.size(), rtf::InputMode::LegacyText, buffer, sizeof buffer);
    r.chunkLimit = chunk;
    std::string out;
    // The int matters: byte 0xFF arrives as 255 and stays distinct from the -1 that marks the end.
    for (int c; (c = rtf::ReadByte(r)) >= 0;) out += static_cast<char>(c);
    EXPECT_EQ(-1, rtf::ReadByte(r)); // stays ended
    return out;
}

struct ReadCase {
    std::string raw;
    std::string delivered;
};

TEST(TextReader, DropsCrAndEndsAtByte26) {
    // The literal with byte 26 is split in two because a hex escape swallows every hex digit after
    // it, and "cd" would join it. The string with a zero byte needs its explicit length of 3, or
    // it would stop after "a".
    const ReadCase cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "ab"},
        {"\r\r\r", ""},
        {"\r\r\rx", "x"},
        {"ab\x1a"
         "cd",
         "ab"},
        {"\x1a", ""},
        {"a\r\x1a\rb", "a"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\x80\xff\xfe\x1b\x19", "\x80\xff\xfe\x1b\x19"},
    };
    for (const ReadCase& c : cases) {
        // Small limits move the block ends, so a CR or byte 26 falls first, last or alone in a
        // block; the result must not change.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, rtf::SourceBufferSize}) {
            EXPECT_EQ(c.delivered, ReadAll(c.raw, chunk)) << "chunk " << chunk;
        }
    }
}

TEST(TextReader, LongInputWithCrsAcrossBlocks) {
    std::string raw, expected;
    for (int i = 0; i < 200000; ++i) {
        raw += static_cast<char>('a' + i % 26);
        expected += static_cast<char>('a' + i % 26);
        // A CR follows letters 0, 7, 14 and so on, 28572 in all, and none may reach the output.
        if (i % 7 == 0) raw += '\r';
    }
    EXPECT_EQ(expected, ReadAll(raw, rtf::SourceBufferSize));
    EXPECT_EQ(expected, ReadAll(raw, 1000));
}

TEST(TextReader, PushBackGivesTheSameByteAgain) {
    static unsigned char buffer[rtf::SourceBufferSize];
    for (std::size_t chunk : {std::size_t{1}, rtf::SourceBufferSize}) {
        rtf::ByteSource r;
        // The second read has to pass over the CR to reach 'b'. Pushing back must then return to
        // 'b' and not to the CR, even when the limit is 1. Pushing back 'c' shows that the last
        // byte can also be read again before the end is reported.
        rtf::SourceOpenMemory(r, "a\rbc", 4, rtf::InputMode::LegacyText, buffer, sizeof buffer);
        r.chunkLimit = chunk;
        EXPECT_EQ('a', rtf::ReadByte(r));
        EXPECT_EQ('b', rtf::ReadByte(r));
        rtf::UnreadByte(r);
        EXPECT_EQ('b', rtf::ReadByte(r));
        EXPECT_EQ('c', rtf::ReadByte(r));
        rtf::UnreadByte(r);
        EXPECT_EQ('c', rtf::ReadByte(r));
        EXPECT_EQ(-1, rtf::ReadByte(r));
    }
}

TEST(CrlfStream, LineFeedsBecomeCrLf) {
    std::string out;
    CrlfStream w;
    WriterOpenMemory(w, &out);
    WriteBytes(w, "a\nb\n\n", 5);
    PutByte(w, '\n');
    PutByte(w, '\r');
    PutByte(w, 0);
    WritePlainBytes(w, "xyz", 3);
    WriterFlush(w);
    // Each of the four LFs gains a CR, while the lone CR and the zero byte pass unchanged. The
    // length of 15 is given because the zero byte would otherwise cut the expected string short.
    EXPECT_EQ(std::string("a\r\nb\r\n\r\n\r\n\r\0xyz", 15), out);
}

TEST(CrlfStream, FlushesAcrossTheBuffer) {
    // Three full buffers and 17 bytes more force the writer to empty its buffer midway and leave a
    // partial one for the last flush. The added CRs also shift where each buffer fills.
    std::string out, text(3 * WriterBufferSize + 17, 'q'), expected;
    for (std::size_t i = 0; i < text.size(); i += 1000) text[i] = '\n';
    for (char c : text) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    CrlfStream w;
    WriterOpenMemory(w, &out);
    WriteBytes(w, text.data(), text.size());
    WriterFlush(w);
    EXPECT_EQ(expected, out);
}

} // namespace
} // namespace qrvl::test
