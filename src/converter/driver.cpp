#include "driver.h"

#include <cstring>

#include "../textio/file_open.h"
#include "../textio/text_reader.h"
#include "../textio/text_writer.h"
#include "byte_class.h"
#include "held_text.h"
#include "keywords.h"
#include "state.h"

namespace qrvl {

namespace {

// One conversion runs at a time, so the stream buffers are process-wide.
unsigned char readBuffer[ReaderBufferSize];
TextWriter writer;

bool HoldsText() { return listMode != ListMode::None || formattingState.inTable != 0; }

// Writes one character's escape; for a byte that needs none, the byte.
inline void PutEscape(TextWriter& w, unsigned char c) {
    const EscapeText& e = EscapeTable[c];
    if (c != '\n' && WriterBufferSize - w.used >= sizeof e.text) {
        // A fixed-size copy: only e.length of the bytes count.
        std::memcpy(w.buffer + w.used, e.text, sizeof e.text);
        w.used += e.length;
    } else {
        WriteBytes(w, e.text, e.length);
    }
}

// Writes a run of characters with the escaping of WriteEscaped.
void WriteEscapedRun(const unsigned char* p, std::size_t n) {
    TextWriter& w = *outputFile;
    const unsigned char* stop = p + n;
    while (p < stop) {
        const unsigned char* run = p;
        p = FindClass<ClassEscaped>(p, stop);
        if (p > run) WritePlainBytes(w, reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p < stop) PutEscape(w, *p++);
    }
}

// Routes n characters that arrive together, with the same effect as n calls
// of RouteChar in a reader mode other than Binary.
ConvertStatus RouteRun(const unsigned char* p, std::size_t n) {
    if (formattingState.destination != DestinationMode::Normal) return ConvertStatus::Ok;
    if (HoldsText()) return AppendHeldRun(p, n);
    WriteEscapedRun(p, n);
    return ConvertStatus::Ok;
}

// The byte just read starts a run of document text: route it together with
// the following bytes of the buffer up to the next byte the loop acts on.
ConvertStatus RouteTextRun(TextReader& in) {
    const unsigned char* start = in.cur - 1;
    if (formattingState.destination != DestinationMode::Normal || HoldsText()) {
        const unsigned char* end = FindClass<ClassSyntax>(in.cur, in.end);
        in.cur = end;
        return RouteRun(start, static_cast<std::size_t>(end - start));
    }
    // Straight to the output: one pass finds both the run's end and the
    // bytes to escape (LF ends the run, so none is written here).
    TextWriter& w = *outputFile;
    const unsigned char* p = start;
    for (;;) {
        const unsigned char* run = p;
        p = FindClass<ClassSyntax | ClassEscaped>(p, in.end);
        if (p > run) WritePlainBytes(w, reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == in.end || (ByteClasses[*p] & ClassSyntax) != 0) break;
        PutEscape(w, *p++);
    }
    in.cur = p;
    return ConvertStatus::Ok;
}

// The byte just read starts binary data: route as much of the run as the
// buffer holds. A count of 0 or less still takes exactly one byte.
ConvertStatus RouteBinaryRun(TextReader& in) {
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
    return RouteRun(start, take);
}

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

ConvertStatus EndOfInputStatus() {
    if (groupDepth < 0) return ConvertStatus::StackUnderflow;
    if (groupDepth > 0) return ConvertStatus::UnmatchedBrace;
    return ConvertStatus::Ok;
}

} // namespace

ConvertStatus ParseInput(TextReader& in) {
    int nibblesLeft = 2;
    std::int32_t hexValue = 0;
    for (;;) {
        int c = ReadByte(in);
        if (c < 0) return EndOfInputStatus();
        if (groupDepth < 0) return ConvertStatus::StackUnderflow;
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
                    int digit = HexDigitValue(c);
                    if (digit < 0) return ConvertStatus::InvalidHex;
                    hexValue = hexValue * 16 + digit;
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

ConvertStatus RouteChar(unsigned char c) {
    if (formattingState.reader == ReaderMode::Binary) {
        if (binaryBytesLeft > INT32_MIN) --binaryBytesLeft;
        if (binaryBytesLeft <= 0) formattingState.reader = ReaderMode::Normal;
    }
    if (formattingState.destination != DestinationMode::Normal) return ConvertStatus::Ok;
    if (HoldsText()) return AppendHeld(c);
    return WriteEscaped(c);
}

ConvertStatus WriteEscaped(unsigned char c) {
    PutEscape(*outputFile, c);
    return ConvertStatus::Ok;
}

ConvertStatus WriteText(const char* text) {
    // Markup is a few bytes: one pass beats measuring it and then copying.
    TextWriter& w = *outputFile;
    for (; *text != '\0'; ++text) PutByte(w, static_cast<unsigned char>(*text));
    return ConvertStatus::Ok;
}

void WriteHeldText() { WriteEscapedRun(HeldText.data, HeldText.size); }

ConvertStatus ConvertStreams(TextReader& in, TextWriter& out) {
    ResetConverterState();
    inputFile = &in;
    outputFile = &out;
    ConvertStatus s = ParseInput(in);
    WriterFlush(out);
    inputFile = nullptr;
    outputFile = nullptr;
    ReleaseGroupStack();
    return s;
}

ConvertStatus ConvertMemory(const void* data, std::size_t size, std::string& out, std::size_t chunkLimit) {
    TextReader in;
    ReaderOpenMemory(in, data, size, readBuffer);
    if (chunkLimit > 0) in.chunkLimit = chunkLimit;
    WriterOpenMemory(writer, &out);
    return ConvertStreams(in, writer);
}

ConvertStatus ConvertFiles(const char* inputPath, const char* outputPath) {
    std::FILE* input = OpenInputFile(inputPath);
    if (input == nullptr) return ConvertStatus::InputOpenFailed;
    // Opening the output empties it: never do that to the input itself.
    if (outputPath == nullptr || IsSameFile(input, outputPath)) {
        std::fclose(input);
        return ConvertStatus::OutputOpenFailed;
    }
    std::FILE* output = OpenOutputFile(outputPath);
    if (output == nullptr) {
        std::fclose(input);
        return ConvertStatus::OutputOpenFailed;
    }
    TextReader in;
    ReaderOpenFile(in, input, readBuffer);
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
