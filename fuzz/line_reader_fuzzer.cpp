// Fuzz target for the line reader: any file content, read through the real
// open/read/close path with buffer sizes and a refill size taken from the
// input. Every buffer is allocated at exactly its size, so a write past it
// is caught. Each call is checked against a plain model of a text stream
// read line by line: CRs dropped, the first byte 26 ends the file, LF ends
// a line and counts, a full buffer leaves the rest for the next call.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "legacy/linereader/line_stream.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "line_reader_fuzzer: %s\n", what);
    std::abort();
}

std::string scratchPath;

// What the text stream delivers of the raw file.
std::string Filtered(const std::vector<std::uint8_t>& raw) {
    std::string out;
    for (std::uint8_t b : raw) {
        if (b == 26) break;
        if (b != '\r') out += static_cast<char>(b);
    }
    return out;
}

struct Model {
    std::string text;
    std::size_t at = 0;
    bool atEnd = false;
};

// One call of the model: the count, and the line it stores (if any).
int ModelRead(Model& m, int size, std::string& line, bool& stores) {
    line.clear();
    stores = size >= 1;
    if (size < 1) return 0;
    int count = 0;
    while (!m.atEnd && static_cast<int>(line.size()) < size - 1) {
        if (m.at == m.text.size()) {
            m.atEnd = true;
            break;
        }
        char c = m.text[m.at++];
        ++count;
        if (c == '\n') break;
        line += c;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    scratchPath = std::string(dir) + "/qrvl-line-fuzz-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    auto chunk = input.ConsumeIntegralInRange<std::size_t>(1, qrvl::rtf::SourceBufferSize);
    std::vector<int> sizes;
    for (int n = input.ConsumeIntegralInRange(1, 8); n > 0; --n) sizes.push_back(input.ConsumeIntegralInRange(-2, 40));
    std::vector<std::uint8_t> raw = input.ConsumeRemainingBytes<std::uint8_t>();

    std::FILE* f = std::fopen(scratchPath.c_str(), "wb");
    if (f == nullptr) Fail("cannot write the scratch file");
    if (!raw.empty() && std::fwrite(raw.data(), 1, raw.size(), f) != raw.size()) Fail("short scratch write");
    std::fclose(f);

    qrvl::LineStream* stream = qrvl::OpenLineStream(scratchPath.c_str());
    if (stream == nullptr) Fail("open refused with no stream open");
    if (qrvl::OpenLineStream(scratchPath.c_str()) != nullptr) Fail("second open accepted");
    stream->reader.chunkLimit = chunk;

    Model model{Filtered(raw)};
    std::string expected;
    bool stores = false;
    // Enough calls to reach the end even one character at a time, then two more.
    std::size_t calls = model.text.size() + 2 * sizes.size() + 2;
    for (std::size_t i = 0; i < calls && i < 20000; ++i) {
        int bufferSize = sizes[i % sizes.size()];
        std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0);
        char* p = buffer.empty() ? nullptr : buffer.data();
        int got = qrvl::ReadLine(stream, p, bufferSize);
        int want = ModelRead(model, bufferSize, expected, stores);
        if (got != want) Fail("count differs from the model");
        if (stores && std::memcmp(p, expected.c_str(), expected.size() + 1) != 0) Fail("line differs from the model");
    }
    if (qrvl::ReadLine(nullptr, nullptr, 10) != -1) Fail("null stream did not give -1");
    qrvl::CloseLineStream(stream);
    if (qrvl::CurrentStream != nullptr) Fail("slot kept after close");
    return 0;
}
