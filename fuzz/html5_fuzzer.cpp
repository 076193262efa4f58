// Fuzz target for the html5 profile, driven on memory.
//
// Besides "no crash, no leak, no undefined behaviour" it checks what every
// input must satisfy: the page is well-formed (every element closed and
// properly nested, nothing but escaped text between tags, UTF-8 a parser
// accepts), converting twice gives the same bytes, and reading the input
// through a callback in small pieces changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "html5/convert.h"
#include "wellformed.h"

namespace {

void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "html5_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

struct Source {
    const std::uint8_t* data;
    std::size_t size, at, piece;
};

long long Read(void* buffer, std::size_t size, void* user) {
    Source& s = *static_cast<Source*>(user);
    const std::size_t n = std::min(std::min(size, s.piece), s.size - s.at);
    if (n > 0) std::memcpy(buffer, s.data + s.at, n);
    s.at += n;
    return static_cast<long long>(n);
}

int Run(const qrvl::html5::Input& in, unsigned flags, int format, std::string& out, qrvl_result& result) {
    qrvl_options options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, format, flags, nullptr, nullptr};
    result = qrvl_result{sizeof(qrvl_result), 0, 0, 0, 0, nullptr, 0};
    return qrvl::html5::Convert(in, options, Append, &out, result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the flags, so that every mode is fuzzed.
    unsigned flags = 0;
    if (size > 0) {
        flags = data[0] & (QRVL_FLAG_FRAGMENT | QRVL_FLAG_KEEP_HEADERS | QRVL_FLAG_NO_STYLE);
        ++data;
        --size;
    }
    qrvl::html5::Input in;
    in.data = data;
    in.size = size;
    std::string page, again, streamed, text;
    qrvl_result r1, r2, r3, r4;
    const int status = Run(in, flags, QRVL_FORMAT_HTML, page, r1);
    if (status != QRVL_OK && status != QRVL_NOT_RTF && status != QRVL_COMPOUND_FILE && status != QRVL_TNEF)
        Fail("a status that repaired input never gives:", std::to_string(status));
    if (status == QRVL_OK) {
        const std::string problem = qrvl::html5::CheckWellFormed(page);
        if (!problem.empty()) Fail("page not well-formed:", problem);
    } else if (!page.empty()) {
        Fail("a refused input wrote output");
    }
    if (Run(in, flags, QRVL_FORMAT_HTML, again, r2) != status || again != page) Fail("two conversions differ");
    Source source{data, size, 0, 1 + size % 7};
    qrvl::html5::Input stream;
    stream.read = Read;
    stream.readUser = &source;
    if (Run(stream, flags, QRVL_FORMAT_HTML, streamed, r3) != status || streamed != page || r3.repairs != r1.repairs ||
        r3.first_fault != r1.first_fault) {
        std::size_t at = 0;
        while (at < page.size() && at < streamed.size() && page[at] == streamed[at]) ++at;
        Fail("a streamed conversion differs:",
             "repairs " + std::to_string(r1.repairs) + "/" + std::to_string(r3.repairs) + ", first fault " +
                 std::to_string(r1.first_fault) + "/" + std::to_string(r3.first_fault) + ", pages part at byte " +
                 std::to_string(at));
    }
    if (Run(in, flags, QRVL_FORMAT_TEXT, text, r4) != status) Fail("text output gives another status");
    return 0;
}
