// A hash index over a constant table of control words, built at compile
// time from the table itself (open addressing, under a quarter full). A
// name that hashes to a slot is compared whole (or by its 16-byte key, for
// a name as the scanner holds it), so the index finds exactly the rows the
// table holds. The reader's keyword table, the look's and mail's use it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The first 16 letters of a name as two little-endian words, zero past its
// end: two compares tell a short name from another.
struct WordKey {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};

constexpr WordKey KeyOfWord(std::string_view name) {
    WordKey key;
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) {
        const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * (i % 8));
        (i < 8 ? key.lo : key.hi) |= byte;
    }
    return key;
}

template <std::size_t Bits>
struct WordIndex {
    static constexpr std::size_t Size = std::size_t{1} << Bits;
    static constexpr std::size_t SlotOf(std::uint32_t hash) { return (hash * 0x9E3779B1u) >> (32 - Bits); }
    std::uint16_t slot[Size] = {}; // row + 1; 0: empty
};

// The keys of the index's slots, for a table whose words come from the
// scanner (FindPaddedWord).
template <std::size_t Bits>
struct WordKeys {
    WordKey key[WordIndex<Bits>::Size] = {};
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

template <std::size_t Bits, typename Row, std::size_t N>
constexpr WordKeys<Bits> BuildWordKeys(const WordIndex<Bits>& index, const Row (&rows)[N]) {
    WordKeys<Bits> keys;
    for (std::size_t h = 0; h < WordIndex<Bits>::Size; ++h)
        if (index.slot[h] != 0) keys.key[h] = KeyOfWord(rows[index.slot[h] - 1].name);
    return keys;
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

// The same for a name the scanner holds: padded points at its letters
// followed by zeros, 16 bytes readable. A name of up to 16 letters is found
// by its key and length alone (letters are never zero).
template <std::size_t Bits, typename Row, std::size_t N>
const Row* FindPaddedWord(const WordIndex<Bits>& index, const WordKeys<Bits>& keys, const Row (&rows)[N],
                          const char* padded, std::size_t n) {
    if (n > 16 || std::endian::native != std::endian::little) return FindWord(index, rows, std::string_view(padded, n));
    WordKey key;
    std::memcpy(&key.lo, padded, 8);
    std::memcpy(&key.hi, padded + 8, 8);
    for (std::size_t h = WordIndex<Bits>::SlotOf(HashWord(std::string_view(padded, n)));;
         h = (h + 1) & (WordIndex<Bits>::Size - 1)) {
        const unsigned slot = index.slot[h];
        if (slot == 0) return nullptr;
        if (keys.key[h].lo == key.lo && keys.key[h].hi == key.hi && rows[slot - 1].name.size() == n)
            return &rows[slot - 1];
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
