// Decompression of compressed RTF in memory, in MB/s of RTF out (10^6
// bytes per second of wall time): a 24 MB document (the generator's
// realistic mix) compressed by our own compressor, and the same document in
// the stored ("MELA") form.
//
//   qrvl_mail_bench [--size_mb=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "documents.h"
#include "mail/compressed_rtf.h"
#include "mail/rtf_compressor.h"

namespace {

void Decompress(benchmark::State& state, const std::string& body, std::size_t rtfSize) {
    std::vector<unsigned char> buffer(64 * 1024);
    unsigned long long produced = 0;
    for (auto _ : state) {
        auto d = std::make_unique<qrvl::mail::Decompressor>();
        qrvl::mail::DecompressorOpenMemory(*d, body.data(), body.size());
        produced = 0;
        while (std::size_t n = qrvl::mail::DecompressorRead(*d, buffer.data(), buffer.size())) produced += n;
        if (d->faults.count != 0 || produced != rtfSize) state.SkipWithError("the body did not decode cleanly");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtfSize));
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(rtfSize) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rtf_MB"] = static_cast<double>(rtfSize) / 1e6;
    state.counters["ratio"] = static_cast<double>(body.size()) / static_cast<double>(rtfSize);
}

} // namespace

int main(int argc, char** argv) {
    std::size_t sizeMb = 24;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size_mb=", 10) == 0)
            sizeMb = static_cast<std::size_t>(std::strtoul(argv[i] + 10, nullptr, 10));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    static const std::string rtf = qrvl::bench::GenerateDocument("mix", sizeMb * 1000 * 1000);
    static const std::string compressed = qrvl::mail::CompressRtf(rtf);
    static const std::string stored = qrvl::mail::CompressRtf(rtf, false);
    benchmark::RegisterBenchmark("decompress/LZFu", Decompress, compressed, rtf.size())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("decompress/MELA", Decompress, stored, rtf.size())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
