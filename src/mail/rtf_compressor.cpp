#include "mail/rtf_compressor.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mail/compressed_rtf.h"

namespace qrvl::mail {

namespace {

constexpr unsigned RingMask = RingSize - 1;
constexpr unsigned HashBits = 12;
constexpr unsigned ChainDepth = 24;
constexpr std::uint16_t NoPosition = 0xFFFF;

void PutLe32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

unsigned Hash3(unsigned char a, unsigned char b, unsigned char c) {
    return ((static_cast<unsigned>(a) << 10) ^ (static_cast<unsigned>(b) << 5) ^ c) & ((1u << HashBits) - 1);
}

struct Matcher {
    unsigned char ring[RingSize];
    std::uint16_t head[1u << HashBits];
    std::uint16_t prev[RingSize];
    unsigned writePos = 0;
    unsigned long long written = 0; // bytes ever written to the ring, the initial string included
    unsigned indexed = 0;           // ring positions up to here (mod ring) are in the chains

    // Adds the ring position p to its chain (its three bytes are written).
    void Index(unsigned p) {
        unsigned h = Hash3(ring[p], ring[(p + 1) & RingMask], ring[(p + 2) & RingMask]);
        prev[p] = head[h];
        head[h] = static_cast<std::uint16_t>(p);
    }

    void Put(unsigned char b) {
        ring[writePos] = b;
        writePos = (writePos + 1) & RingMask;
        ++written;
        if (written >= 3) Index((writePos - 3) & RingMask);
    }
};

// Length of the match at ring position from for input[at...], as the
// decoder would copy it (reading bytes this very copy writes).
unsigned MatchLength(const Matcher& m, unsigned from, const unsigned char* input, std::size_t at, std::size_t size) {
    unsigned limit = MaxReferenceLength;
    if (size - at < limit) limit = static_cast<unsigned>(size - at);
    unsigned length = 0;
    for (; length < limit; ++length) {
        unsigned pos = (from + length) & RingMask;
        unsigned ahead = (pos - m.writePos) & RingMask; // positions this copy has written already
        unsigned char b = ahead < length ? input[at + ahead] : m.ring[pos];
        if (b != input[at + length]) break;
    }
    return length;
}

} // namespace

std::string CompressRtf(std::string_view rtf, bool compress) {
    std::string out(CompressedHeaderSize, '\0');
    if (!compress) {
        out.append(rtf);
        PutLe32(out, 0, static_cast<std::uint32_t>(out.size() - 4));
        PutLe32(out, 4, static_cast<std::uint32_t>(rtf.size()));
        PutLe32(out, 8, MagicUncompressed);
        PutLe32(out, 12, 0);
        return out;
    }
    auto m = std::make_unique<Matcher>();
    std::memset(m->head, 0xFF, sizeof m->head);
    std::memset(m->prev, 0xFF, sizeof m->prev);
    std::memset(m->ring, 0, sizeof m->ring);
    for (unsigned i = 0; i < InitialDictionaryLength; ++i) m->Put(static_cast<unsigned char>(InitialDictionary[i]));

    const auto* input = reinterpret_cast<const unsigned char*>(rtf.data());
    const std::size_t size = rtf.size();
    std::size_t at = 0;
    std::size_t controlAt = 0;
    unsigned bit = 8;
    auto startToken = [&](bool reference) {
        if (bit == 8) {
            controlAt = out.size();
            out.push_back('\0');
            bit = 0;
        }
        if (reference) out[controlAt] = static_cast<char>(static_cast<unsigned char>(out[controlAt]) | (1u << bit));
        ++bit;
    };
    while (at < size) {
        unsigned bestLength = 0, bestFrom = 0;
        if (size - at >= 3) {
            unsigned h = Hash3(input[at], input[at + 1], input[at + 2]);
            std::uint16_t p = m->head[h];
            for (unsigned depth = 0; p != NoPosition && depth < ChainDepth; ++depth, p = m->prev[p]) {
                // The ring position that ends the data, and positions never written, are out.
                if (p == m->writePos) continue;
                if (m->written < RingSize && p >= m->writePos) continue;
                unsigned length = MatchLength(*m, p, input, at, size);
                if (length > bestLength) {
                    bestLength = length;
                    bestFrom = p;
                    if (length == MaxReferenceLength) break;
                }
            }
        }
        if (bestLength >= 3) {
            startToken(true);
            unsigned value = bestFrom << 4 | (bestLength - 2);
            out.push_back(static_cast<char>(value >> 8));
            out.push_back(static_cast<char>(value & 0xFF));
            for (unsigned i = 0; i < bestLength; ++i) m->Put(input[at + i]);
            at += bestLength;
        } else {
            startToken(false);
            out.push_back(static_cast<char>(input[at]));
            m->Put(input[at]);
            ++at;
        }
    }
    // The end mark: a reference to the write position.
    startToken(true);
    unsigned value = m->writePos << 4;
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));

    const auto* data = reinterpret_cast<const unsigned char*>(out.data());
    PutLe32(out, 0, static_cast<std::uint32_t>(out.size() - 4));
    PutLe32(out, 4, static_cast<std::uint32_t>(size));
    PutLe32(out, 8, MagicCompressed);
    PutLe32(out, 12, CompressedCrc(0, data + CompressedHeaderSize, out.size() - CompressedHeaderSize));
    return out;
}

} // namespace qrvl::mail
