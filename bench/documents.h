// Synthetic RTF documents for the benchmarks, one per construct, generated
// to a set size by repeating a small unit inside one {\rtf1 ...} group.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::bench {

struct Construct {
    std::string_view name;
    std::string_view summary;
};

// Every construct the generator knows, in report order.
std::span<const Construct> Constructs();

// A well-formed document of about `bytes` bytes (never less) made of the
// named construct; empty when the name is unknown.
std::string GenerateDocument(std::string_view construct, std::size_t bytes);

} // namespace qrvl::bench
