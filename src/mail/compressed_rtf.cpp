/*
 * Turns a compressed mail body back into RTF as the caller asks for it, in pieces that fit the
 * caller's buffer. One of the two open functions must come first: it gets hold of the header, and
 * StartDecoding reads the fields and seeds the ring. DecompressorRead then pulls input through
 * Refill and keeps its state in the Decompressor, so a call can stop inside a reference and the
 * next one goes on from there. Each chunk is counted into the CRC when it is left behind, and
 * Finish compares the totals with the header once the data ends.
 */
#include "mail/compressed_rtf.h"

#include <array>
#include <cstring>

namespace qrvl::mail {

// References may point into this text from the first token on, so changing a single character
// changes what is decoded. The assertion below guards the length only.
const char InitialDictionary[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript \\fdecor MS "
    "Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(sizeof(InitialDictionary) - 1 == InitialDictionaryLength);

namespace {

// Eight tables: the CRC goes eight bytes per step (each table is the
// first one advanced by one more byte of zeros).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        // Entry 128 shows the steps: seven shifts bring it down to 1, and the eighth drops that
        // bit and leaves 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        t[0][i] = r;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr CrcTables Crc = MakeCrcTables();

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 4C 5A 46
// 75 gives 0x75465A4C.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Counts the bytes of the finished chunk into the CRC (only those inside the
// data the size field announces) and moves past it.
void RetireChunk(Decompressor& d) {
    const unsigned long long length = static_cast<unsigned long long>(d.inEnd - d.chunkBegin);
    const unsigned long long crcBegin = CompressedHeaderSize;
    // The size field leaves out its own four bytes, hence the 4. A field of 30 puts the end at
    // position 34, so the CRC covers positions 16 to 33. The sum is made in 64 bits because a
    // field near the 32-bit limit would wrap.
    const unsigned long long crcEnd = static_cast<unsigned long long>(d.header.compressedSize) + 4;
    unsigned long long from = d.chunkStart > crcBegin ? d.chunkStart : crcBegin;
    unsigned long long to = d.chunkStart + length < crcEnd ? d.chunkStart + length : crcEnd;
    if (from < to && !d.raw)
        d.crc = CompressedCrc(d.crc, d.chunkBegin + (from - d.chunkStart), static_cast<std::size_t>(to - from));
    // What remains is an empty chunk, so retiring it again adds nothing. Finish relies on that:
    // Refill has already retired the last chunk of a callback source, but not the single chunk of
    // a memory source.
    d.chunkStart += length;
    d.chunkBegin = d.inEnd;
    d.in = d.inEnd;
}

// Reads the next chunk from the callback; false at the end of the source.
bool Refill(Decompressor& d) {
    if (d.sourceEnded) return false;
    // Must come before the read, which overwrites the bytes the CRC still has to take in.
    RetireChunk(d);
    long long n = d.read(d.inputBuffer.get(), d.chunkLimit, d.readUser);
    if (n <= 0) {
        if (n < 0) d.status = QRVL_READ_FAILED;
        d.sourceEnded = true;
        return false;
    }
    // A count above what was asked for is cut back, so inEnd stays within the requested bytes.
    if (static_cast<unsigned long long>(n) > d.chunkLimit) n = static_cast<long long>(d.chunkLimit);
    d.chunkBegin = d.in = d.inputBuffer.get();
    d.inEnd = d.in + n;
    return true;
}

int NextByte(Decompressor& d) {
    if (d.in == d.inEnd && !Refill(d)) return -1;
    return *d.in++;
}

void StartDecoding(Decompressor& d, const unsigned char* header) {
    d.header.compressedSize = Le32(header);
    d.header.rawSize = Le32(header + 4);
    d.header.compressionType = Le32(header + 8);
    d.header.crc = Le32(header + 12);
    // Any other type is decoded as the ring form; the magic is not checked again here.
    d.raw = d.header.compressionType == MagicUncompressed;
    std::memcpy(d.ring, InitialDictionary, InitialDictionaryLength);
    std::memset(d.ring + InitialDictionaryLength, 0, RingSize - InitialDictionaryLength);
    // The first decoded byte goes right behind the string, at 207, and the zeros after it are
    // overwritten as decoding goes on.
    d.writePos = InitialDictionaryLength;
    if (d.raw && d.header.crc != 0)
        ReportFault(d.faults, QRVL_COMPRESSED_HEADER, 0, "the CRC field of uncompressed RTF is not zero");
}

// The end of the data: reads what is left of the input for the CRC and the
// size, then compares them with the header.
void Finish(Decompressor& d) {
    d.finished = true;
    if (d.verified) return;
    d.verified = true;
    // Bytes after the end mark are still read, since the size field is compared with the whole
    // length of the input.
    while (Refill(d)) {}
    RetireChunk(d);
    d.inputTotal = d.chunkStart;
    // After a failed read the totals cover only part of the input, so comparing them would report
    // faults that say nothing about the data.
    if (d.status != QRVL_OK) return;
    if (static_cast<unsigned long long>(d.header.compressedSize) + 4 != d.inputTotal)
        ReportFault(d.faults, QRVL_COMPRESSED_SIZE, d.produced, "the compressed size field does not match the data");
    if (d.header.rawSize != d.produced)
        ReportFault(d.faults, QRVL_COMPRESSED_SIZE, d.produced,
                    "the raw size field does not match the decompressed RTF");
    if (!d.raw && d.crc != d.header.crc)
        ReportFault(d.faults, QRVL_COMPRESSED_CRC, d.produced,
                    "the CRC of the compressed data does not match its header");
}

// Ends decoding at a fault that leaves nothing sound to decode after it.
void Stop(Decompressor& d, int status, const char* message) {
    // The end checks are skipped on purpose: with decoding cut short, the raw size would no longer
    // match and one bad reference would be reported twice.
    ReportFault(d.faults, status, d.produced, message);
    d.finished = true;
    d.verified = true;
}

} // namespace

std::uint32_t CompressedCrc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    for (; size >= 8; size -= 8, data += 8) {
        // The running CRC goes into the first four bytes only. Byte 0 still has seven bytes behind
        // it and uses table 7, while byte 7 has none and uses table 0. The result does not depend
        // on how the data is split over calls.
        const std::uint32_t one = Le32(data) ^ crc, two = Le32(data + 4);
        crc = Crc[7][one & 0xFF] ^ Crc[6][(one >> 8) & 0xFF] ^ Crc[5][(one >> 16) & 0xFF] ^ Crc[4][one >> 24] ^
              Crc[3][two & 0xFF] ^ Crc[2][(two >> 8) & 0xFF] ^ Crc[1][(two >> 16) & 0xFF] ^ Crc[0][two >> 24];
    }
    for (; size != 0; --size, ++data) crc = Crc[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return crc;
}

bool LooksCompressed(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < 12) return false;
    const std::uint32_t type = Le32(data + 8);
    return type == MagicCompressed || type == MagicUncompressed;
}

int DecompressorOpenMemory(Decompressor& d, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr && size != 0) return d.status = QRVL_INVALID_ARGUMENT;
    d.chunkBegin = bytes;
    d.inEnd = bytes + size;
    d.sourceEnded = true;
    if (size < CompressedHeaderSize) {
        // With finished set, a later DecompressorRead returns 0 at once and does not touch the
        // input.
        d.finished = d.verified = true;
        return d.status = QRVL_COMPRESSED_HEADER;
    }
    StartDecoding(d, bytes);
    d.in = bytes + CompressedHeaderSize;
    return d.status;
}

int DecompressorOpenCallback(Decompressor& d, ReadCallback read, void* user, const void* prefix,
                             std::size_t prefixSize) {
    if (read == nullptr || (prefix == nullptr && prefixSize != 0) || prefixSize > DecompressorInputSize)
        return d.status = QRVL_INVALID_ARGUMENT;
    d.read = read;
    d.readUser = user;
    d.inputBuffer.reset(new unsigned char[DecompressorInputSize]);
    unsigned char* buffer = d.inputBuffer.get();
    if (prefixSize != 0) std::memcpy(buffer, prefix, prefixSize);
    std::size_t have = prefixSize;
    // The header, then as much as one chunk holds.
    while (have < CompressedHeaderSize) {
        // The callback may give less than asked, so only the missing bytes are requested each
        // time: with a 12-byte prefix the first request is for 4.
        long long n = read(buffer + have, CompressedHeaderSize - have, user);
        if (n < 0) {
            d.finished = d.verified = true;
            return d.status = QRVL_READ_FAILED;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    // The header stays part of the first chunk although decoding starts behind it. Positions count
    // from its first byte, and RetireChunk keeps it out of the CRC.
    d.chunkBegin = buffer;
    d.inEnd = buffer + have;
    if (have < CompressedHeaderSize) {
        d.sourceEnded = true;
        d.finished = d.verified = true;
        return d.status = QRVL_COMPRESSED_HEADER;
    }
    StartDecoding(d, buffer);
    d.in = buffer + CompressedHeaderSize;
    return d.status;
}

std::size_t DecompressorRead(Decompressor& d, unsigned char* out, std::size_t capacity) {
    std::size_t n = 0;
    unsigned char* const ring = d.ring;
    // A local copy for speed in the loops; it has to be stored back before the function returns,
    // or the next call would write to the wrong place in the ring.
    unsigned w = d.writePos;
    while (n < capacity && !d.finished) {
        if (d.copyLeft != 0) {
            // A reference reads the ring as it writes it: a copy may repeat
            // the bytes it has just written.
            unsigned from = d.copyFrom;
            std::size_t count = d.copyLeft;
            // With room for 5 bytes and a reference of 7, five are copied now and copyLeft keeps 2
            // for the next call.
            if (count > capacity - n) count = capacity - n;
            for (std::size_t i = 0; i < count; ++i) {
                unsigned char b = ring[from];
                from = (from + 1) & (RingSize - 1);
                ring[w] = b;
                w = (w + 1) & (RingSize - 1);
                out[n++] = b;
            }
            d.copyFrom = from;
            d.copyLeft -= static_cast<unsigned>(count);
            d.produced += count;
            continue;
        }
        if (d.raw) {
            // This form has no end mark: the RTF ends where the source does, and the ring is not
            // used.
            if (d.in == d.inEnd && !Refill(d)) {
                d.writePos = w;
                Finish(d);
                break;
            }
            std::size_t count = static_cast<std::size_t>(d.inEnd - d.in);
            if (count > capacity - n) count = capacity - n;
            std::memcpy(out + n, d.in, count);
            d.in += count;
            n += count;
            d.produced += count;
            continue;
        }
        // A whole run of eight tokens when input and room allow it and the
        // ring has been filled once (no reference can point past the
        // written bytes): no checks per token.
        if (d.bitsLeft == 0 && d.inEnd - d.in >= 17 && capacity - n >= 8 * MaxReferenceLength &&
            d.produced + InitialDictionaryLength >= RingSize) {
            // The 17 input bytes are one control byte and eight references of two bytes each,
            // which write at most 8 * 17 = 136 bytes. The ring counts as filled from 3889 produced
            // bytes on, as 3889 + 207 = 4096.
            const unsigned char* p = d.in;
            unsigned control = *p++;
            int token = 0;
            for (; token < 8; ++token, control >>= 1) {
                if ((control & 1) == 0) {
                    unsigned char b = *p++;
                    ring[w] = b;
                    w = (w + 1) & (RingSize - 1);
                    out[n++] = b;
                    ++d.produced;
                    continue;
                }
                unsigned value = static_cast<unsigned>(p[0]) << 8 | p[1];
                p += 2;
                unsigned from = value >> 4;
                if (from == w) {
                    d.endMark = true;
                    break;
                }
                unsigned length = (value & 15) + 2;
                for (unsigned i = 0; i < length; ++i) {
                    unsigned char b = ring[from];
                    from = (from + 1) & (RingSize - 1);
                    ring[w] = b;
                    w = (w + 1) & (RingSize - 1);
                    out[n++] = b;
                }
                d.produced += length;
            }
            d.in = p;
            if (d.endMark) {
                d.writePos = w;
                Finish(d);
                break;
            }
            continue;
        }
        if (d.bitsLeft == 0) {
            int c = NextByte(d);
            if (c < 0) {
                d.writePos = w;
                // When the input stopped because of a read error, the status already says so and
                // no fault is added for the missing end mark.
                if (d.status == QRVL_OK)
                    ReportFault(d.faults, QRVL_COMPRESSED_SIZE, d.produced,
                                "the compressed data ends before its end mark");
                Finish(d);
                break;
            }
            d.control = static_cast<unsigned>(c);
            d.bitsLeft = 8;
        }
        // Bits are used lowest first: a control byte of 0x02 stands for a literal, then a
        // reference, then six literals.
        const bool reference = (d.control & 1) != 0;
        d.control >>= 1;
        --d.bitsLeft;
        if (!reference) {
            int c = NextByte(d);
            if (c < 0) {
                d.writePos = w;
                if (d.status == QRVL_OK)
                    ReportFault(d.faults, QRVL_COMPRESSED_SIZE, d.produced,
                                "the compressed data ends inside a literal");
                Finish(d);
                break;
            }
            ring[w] = static_cast<unsigned char>(c);
            w = (w + 1) & (RingSize - 1);
            out[n++] = static_cast<unsigned char>(c);
            ++d.produced;
            continue;
        }
        int hi = NextByte(d);
        int lo = hi < 0 ? -1 : NextByte(d);
        if (lo < 0) {
            d.writePos = w;
            if (d.status == QRVL_OK)
                ReportFault(d.faults, QRVL_COMPRESSED_SIZE, d.produced, "the compressed data ends inside a reference");
            Finish(d);
            break;
        }
        // The upper 12 bits are a ring position and the lower 4 the length less 2. The bytes 00 25
        // give position 2 and length 7, which at the start of the data copies "rtf1\an" out of the
        // initial string.
        const unsigned value = static_cast<unsigned>(hi) << 8 | static_cast<unsigned>(lo);
        const unsigned from = value >> 4;
        // A reference to the write position itself ends the data, whatever its length bits. Right
        // at the start, with w at 207, the bytes 0C F0 do this.
        if (from == w) {
            d.endMark = true;
            d.writePos = w;
            Finish(d);
            break;
        }
        // Until the ring has been filled once, w equals produced + 207, so a position above w has
        // not been written yet. Later every position holds decoded data or the initial string's
        // successor bytes.
        if (d.produced + InitialDictionaryLength < RingSize && from > w) {
            d.writePos = w;
            Stop(d, QRVL_COMPRESSED_REFERENCE, "a reference points past the bytes decoded so far");
            break;
        }
        // Nothing is copied here; the next round of the loop does it, within the room that is
        // left.
        d.copyFrom = from;
        d.copyLeft = (value & 15) + 2;
    }
    d.writePos = w;
    return n;
}

long long DecompressorReadCallback(void* buffer, std::size_t size, void* user) {
    auto& d = *static_cast<Decompressor*>(user);
    std::size_t n = DecompressorRead(d, static_cast<unsigned char*>(buffer), size);
    // Bytes decoded before a failure are handed over first, and the call after them returns -1.
    if (n == 0 && d.status != QRVL_OK) return -1;
    return static_cast<long long>(n);
}

int CheckCompressedMemory(const void* data, std::size_t size, Faults& faults) {
    auto d = std::make_unique<Decompressor>();
    int status = DecompressorOpenMemory(*d, data, size);
    if (status == QRVL_OK) {
        unsigned char scratch[4096];
        // Each round overwrites the last, since only the status and the faults are wanted.
        while (DecompressorRead(*d, scratch, sizeof scratch) != 0) {}
        status = d->status;
    }
    faults = d->faults;
    return status;
}

} // namespace qrvl::mail
