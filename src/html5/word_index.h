// A hash index over a constant table of control words, built at compile
// time from the table itself (open addressing, under a quarter full). A
// name that hashes to a slot is compared whole, so the index finds exactly
// the rows the table holds. The reader's keyword table and the look's use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qrvl::html5 {

// From the length, the first letter and the last two: cheap, and spread
// enough over the tables that a lookup rarely probes more than a slot or two
// (each table checks its longest probe).
constexpr std::uint32_t HashWord(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])); };
    std::uint32_t h = static_cast<std::uint32_t>(n);
    h = (h * 0x01000193u) ^ at(0);
    h = (h * 0x01000193u) ^ at(n >= 2 ? n - 2 : 0);
    return (h * 0x01000193u) ^ at(n - 1);
}

template <std::size_t Bits>
struct WordIndex {
    static constexpr std::size_t Size = std::size_t{1} << Bits;
    static constexpr std::size_t SlotOf(std::uint32_t hash) { return (hash * 0x9E3779B1u) >> (32 - Bits); }
    std::uint16_t slot[Size] = {}; // row + 1; 0: empty
};

// The index of rows (each with a std::string_view `name`).
template <std::size_t Bits, typename Row, std::size_t N>
constexpr WordIndex<Bits> BuildWordIndex(const Row (&rows)[N]) {
    static_assert(N * 4 < WordIndex<Bits>::Size, "the index stays under a quarter full");
    WordIndex<Bits> index;
    for (std::size_t row = 0; row < N; ++row) {
        std::size_t h = WordIndex<Bits>::SlotOf(HashWord(rows[row].name));
        while (index.slot[h] != 0) h = (h + 1) & (WordIndex<Bits>::Size - 1);
        index.slot[h] = static_cast<std::uint16_t>(row + 1);
    }
    return index;
}

// The row named name, or null.
template <std::size_t Bits, typename Row, std::size_t N>
constexpr const Row* FindWord(const WordIndex<Bits>& index, const Row (&rows)[N], std::string_view name) {
    for (std::size_t h = WordIndex<Bits>::SlotOf(HashWord(name));; h = (h + 1) & (WordIndex<Bits>::Size - 1)) {
        const unsigned slot = index.slot[h];
        if (slot == 0) return nullptr;
        const Row& row = rows[slot - 1];
        if (row.name.size() == name.size() && row.name == name) return &row;
    }
}

// The longest run of probes a word of the table takes.
template <std::size_t Bits, typename Row, std::size_t N>
constexpr std::size_t LongestProbe(const WordIndex<Bits>& index, const Row (&rows)[N]) {
    std::size_t longest = 0;
    for (std::size_t row = 0; row < N; ++row) {
        std::size_t probes = 1;
        for (std::size_t h = WordIndex<Bits>::SlotOf(HashWord(rows[row].name)); index.slot[h] != row + 1;
             h = (h + 1) & (WordIndex<Bits>::Size - 1))
            ++probes;
        longest = probes > longest ? probes : longest;
    }
    return longest;
}

} // namespace qrvl::html5
