#include "legacy/converter/driver.h"

#include <cstdint>

#include "legacy/converter/html_output.h"
#include "legacy/converter/keywords.h"
#include "legacy/converter/route.h"
#include "legacy/converter/state.h"
#include "rtf/byte_class.h"
#include "rtf/byte_source.h"
#include "textio/crlf_stream.h"
#include "textio/file_open.h"

namespace qrvl {

namespace {

// One conversion runs at a time, so the stream buffers are process-wide.
unsigned char readBuffer[rtf::SourceBufferSize];
CrlfStream writer;

// Text written straight out stops before a byte the loop acts on and
// before a byte to escape, so one pass does both.
constexpr rtf::ByteSet DirectTextStops = rtf::MakeByteSet("\\{}\n\r\"&<>", 160);

bool HoldsText() { return listMode != ListMode::None || formattingState.inTable != 0; }

// The byte just read starts a run of document text: route it together with
// the following bytes of the block up to the next byte the loop acts on.
ConvertStatus RouteTextRun(rtf::ByteSource& in) {
    const unsigned char* start = in.cur - 1;
    if (formattingState.destination != DestinationMode::Normal || HoldsText()) {
        const unsigned char* end = rtf::FindInSet(rtf::SyntaxStops, in.cur, in.end);
        in.cur = end;
        return RouteRun(start, static_cast<std::size_t>(end - start), RunBytes::Any);
    }
    const unsigned char* p = start;
    for (;;) {
        const unsigned char* run = p;
        p = rtf::FindInSet(DirectTextStops, p, in.end);
        if (p > run) WritePlainRun(run, static_cast<std::size_t>(p - run));
        if (p == in.end || (rtf::ByteClasses[*p] & rtf::ClassSyntax) != 0) break;
        WriteEscaped(*p++);
    }
    in.cur = p;
    return ConvertStatus::Ok;
}

// The byte just read starts binary data: the countdown, then as much of the
// run as the block holds goes the way of any character. A count of 0 or
// less still takes exactly one byte.
ConvertStatus RouteBinaryRun(rtf::ByteSource& in) {
    const unsigned char* start = in.cur - 1;
    std::size_t available = static_cast<std::size_t>(in.end - start);
    std::size_t take = 1;
    if (binaryBytesLeft > 1)
        take = static_cast<std::size_t>(binaryBytesLeft) < available ? static_cast<std::size_t>(binaryBytesLeft)
                                                                     : available;
    in.cur = start + take;
    std::int64_t left = static_cast<std::int64_t>(binaryBytesLeft) - static_cast<std::int64_t>(take);
    binaryBytesLeft = left < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(left);
    if (binaryBytesLeft <= 0) formattingState.reader = ReaderMode::Normal;
    return RouteRun(start, take, RunBytes::Any);
}

} // namespace

ConvertStatus ParseInput(rtf::ByteSource& in) {
    int nibblesLeft = 2;
    int hexValue = 0;
    for (;;) {
        int c = rtf::ReadByte(in);
        // A hex byte whose digits were not complete is lost without a status.
        if (c < 0) return groupDepth > 0 ? ConvertStatus::UnmatchedBrace : ConvertStatus::Ok;
        ConvertStatus s = ConvertStatus::Ok;
        if (formattingState.reader == ReaderMode::Binary) {
            s = RouteBinaryRun(in);
        } else {
            switch (c) {
            case '\\': s = ParseControlWord(in); break;
            case '\n':
            case '\r': break;
            case '{': s = PushGroup(); break;
            case '}': s = PopGroup(); break;
            default:
                if (formattingState.reader == ReaderMode::Normal) {
                    s = RouteTextRun(in);
                } else if (formattingState.reader == ReaderMode::Hex) {
                    auto digit = static_cast<unsigned char>(c);
                    if ((rtf::ByteClasses[digit] & rtf::ClassHexDigit) == 0) return ConvertStatus::InvalidHex;
                    hexValue = hexValue * 16 + rtf::HexDigitValue(digit);
                    if (--nibblesLeft == 0) {
                        s = RouteChar(static_cast<unsigned char>(hexValue));
                        nibblesLeft = 2;
                        hexValue = 0;
                        formattingState.reader = ReaderMode::Normal;
                    }
                } else {
                    return ConvertStatus::BadReaderMode;
                }
                break;
            }
        }
        if (s != ConvertStatus::Ok) return s;
    }
}

ConvertStatus ConvertStreams(rtf::ByteSource& in, CrlfStream& out) {
    ResetConverterState();
    outputFile = &out;
    ConvertStatus s = ParseInput(in);
    WriterFlush(out);
    outputFile = nullptr;
    ReleaseGroupStack();
    return s;
}

ConvertStatus ConvertMemory(const void* data, std::size_t size, std::string& out, std::size_t chunkLimit) {
    rtf::ByteSource in;
    rtf::SourceOpenMemory(in, data, size, rtf::InputMode::LegacyText, readBuffer, sizeof readBuffer);
    in.chunkLimit = chunkLimit;
    WriterOpenMemory(writer, &out);
    return ConvertStreams(in, writer);
}

ConvertStatus ConvertFiles(const char* inputPath, const char* outputPath, PathEncoding encoding) {
    std::FILE* input = OpenInputFile(inputPath, encoding);
    if (input == nullptr) return ConvertStatus::InputOpenFailed;
    // Opening the output empties it: never do that to the input itself.
    if (outputPath == nullptr || IsSameFile(input, outputPath, encoding)) {
        std::fclose(input);
        return ConvertStatus::OutputOpenFailed;
    }
    std::FILE* output = OpenOutputFile(outputPath, encoding);
    if (output == nullptr) {
        std::fclose(input);
        return ConvertStatus::OutputOpenFailed;
    }
    rtf::ByteSource in;
    rtf::SourceOpenFile(in, input, rtf::InputMode::LegacyText, readBuffer, sizeof readBuffer);
    WriterOpenFile(writer, output);
    ConvertStatus s = ConvertStreams(in, writer);
    std::fclose(input);
    // Output that never reached the file (disk full, I/O error) must not
    // pass for a finished conversion.
    bool written = !writer.failed;
    if (std::fclose(output) != 0) written = false;
    if (s == ConvertStatus::Ok && !written) s = ConvertStatus::OutputOpenFailed;
    return s;
}

} // namespace qrvl
