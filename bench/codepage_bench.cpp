// Throughput of the byte decoders (MB/s of input): a single-byte page, a
// double-byte page and UTF-8, on text typical of each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codepage/codepage.h"

namespace {

using namespace qrvl::rtf;

std::string Repeat(const std::string& piece, std::size_t size) {
    std::string s;
    while (s.size() < size) s += piece;
    s.resize(size - size % piece.size());
    return s;
}

void Decode(benchmark::State& state, int codePage, const std::string& text) {
    std::vector<char32_t> out(2 * text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state) {
        ByteDecoder d;
        DecoderReset(d, codePage);
        benchmark::DoNotOptimize(DecodeBytes(d, bytes, text.size(), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

constexpr std::size_t Size = 1 << 20;

void Cp1250(benchmark::State& state) {
    Decode(state, 1250, Repeat("P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2. ", Size));
}
void Cp932(benchmark::State& state) {
    Decode(state, 932, Repeat("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd ABC ", Size));
}
void Utf8(benchmark::State& state) {
    Decode(state, CodePageUtf8, Repeat("na\xc3\xafve \xe6\x97\xa5\xe6\x9c\xac text ", Size));
}

BENCHMARK(Cp1250);
BENCHMARK(Cp932);
BENCHMARK(Utf8);

} // namespace

BENCHMARK_MAIN();
