// Throughput of the converter in memory, in MB/s (10^6 bytes of RTF input
// per second), per construct and per file of the public corpus.
//
//   qrvl_bench [--size_mb=N] [--corpus=DIR] [Google Benchmark flags]
//
// --size_mb sets the size of each generated document (default 32);
// --corpus the folder whose *.rtf files are measured too (default: the
// repository's tests/corpus; "none" for no files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents.h"
#include "legacy/converter/driver.h"
#include "legacy/converter/status.h"

namespace {

void Convert(benchmark::State& state, const std::string& document) {
    std::string html;
    for (auto _ : state) {
        html.clear();
        qrvl::ConvertStatus status = qrvl::ConvertMemory(document.data(), document.size(), html);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(document.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["in_MB"] = static_cast<double>(document.size()) / 1e6;
    state.counters["out/in"] =
        document.empty() ? 0.0 : static_cast<double>(html.size()) / static_cast<double>(document.size());
}

// Documents live as long as the process: the benchmarks refer to them.
std::vector<std::string>& Documents() {
    static std::vector<std::string> documents;
    return documents;
}

void RegisterConstructs(std::size_t bytes) {
    auto& docs = Documents();
    docs.reserve(docs.size() + qrvl::bench::Constructs().size());
    for (const auto& c : qrvl::bench::Constructs()) {
        docs.push_back(qrvl::bench::GenerateDocument(c.name, bytes));
        const std::string& doc = docs.back();
        benchmark::RegisterBenchmark(("construct/" + std::string(c.name)).c_str(),
                                     [&doc](benchmark::State& s) { Convert(s, doc); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

void RegisterCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    auto& docs = Documents();
    docs.reserve(docs.size() + files.size() + 1);
    std::string all;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        docs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string& doc = docs.back();
        std::string name = "corpus/" + std::filesystem::relative(path, folder).generic_string();
        benchmark::RegisterBenchmark(name.c_str(), [&doc](benchmark::State& s) {
            Convert(s, doc);
        })->Unit(benchmark::kMicrosecond);
    }
    if (files.empty()) {
        std::fprintf(stderr, "qrvl_bench: no .rtf files under %s\n", folder.string().c_str());
    }
}

// Takes our own flags out of argv before Google Benchmark sees it.
bool TakeFlag(int& argc, char** argv, const char* flag, std::string& value) {
    std::size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=') {
            value = argv[i] + n + 1;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string sizeText = "32";
    std::string corpus = QRVL_BENCH_CORPUS;
    TakeFlag(argc, argv, "--size_mb", sizeText);
    TakeFlag(argc, argv, "--corpus", corpus);
    char* end = nullptr;
    double sizeMb = std::strtod(sizeText.c_str(), &end);
    if (end == sizeText.c_str() || *end != '\0' || !(sizeMb > 0)) {
        std::fprintf(stderr, "qrvl_bench: --size_mb wants a positive number, not '%s'\n", sizeText.c_str());
        return 64;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 64;
    RegisterConstructs(static_cast<std::size_t>(sizeMb * 1e6));
    if (corpus != "none") RegisterCorpus(corpus);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
