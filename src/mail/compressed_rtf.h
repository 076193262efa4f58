// Compressed RTF as mail stores keep message bodies: a 16-byte header
// (compressed size, raw size, "LZFu" or "MELA", CRC) and then either the
// RTF itself ("MELA") or an LZ77 stream over a 4096-byte ring that starts
// out holding a fixed string of common RTF ("LZFu").
//
// The decompressor is a pull source: the caller asks for the next bytes of
// RTF into its own buffer, so a document of any length goes through a flat
// 4 KB ring and a 64 KB input buffer. Faults in the compressed form are
// repaired, never fatal: a wrong CRC or size is reported and the RTF kept; a
// reference to bytes not written yet ends the RTF there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qrvl.h"
#include "status/faults.h"

namespace qrvl::mail {

inline constexpr std::size_t CompressedHeaderSize = 16;
inline constexpr std::uint32_t MagicCompressed = 0x75465A4C;   // "LZFu" as stored (little-endian)
inline constexpr std::uint32_t MagicUncompressed = 0x414C454D; // "MELA"
inline constexpr unsigned RingSize = 4096;
inline constexpr unsigned MaxReferenceLength = 17; // 4 bits of length, plus 2

// The string the ring holds before the first byte is decoded.
extern const char InitialDictionary[];
inline constexpr unsigned InitialDictionaryLength = 207;

// CRC-32 (polynomial 0xEDB88320) started at 0 and not inverted at the end.
std::uint32_t CompressedCrc(std::uint32_t crc, const unsigned char* data, std::size_t size);

struct CompressedHeaderFields {
    std::uint32_t compressedSize = 0; // bytes after this field: 12 + the data
    std::uint32_t rawSize = 0;        // bytes of RTF
    std::uint32_t compressionType = 0;
    std::uint32_t crc = 0;
};

// True when the first bytes are the header of compressed RTF: the type field
// (bytes 8 to 11) is "LZFu" or "MELA". Needs at least 12 bytes.
bool LooksCompressed(const unsigned char* data, std::size_t size);

using ReadCallback = long long (*)(void* buffer, std::size_t size, void* user);

inline constexpr std::size_t DecompressorInputSize = 64 * 1024;

struct Decompressor {
    CompressedHeaderFields header;
    int status = QRVL_OK;  // a fatal status: the header cut short, a read error
    Faults faults;         // repaired faults, offsets in the RTF
    bool finished = false; // no more RTF will come

    // The source: memory, or a read callback with an input buffer.
    const unsigned char* in = nullptr;
    const unsigned char* inEnd = nullptr;
    ReadCallback read = nullptr;
    void* readUser = nullptr;
    std::unique_ptr<unsigned char[]> inputBuffer;
    unsigned long long chunkStart = 0; // position in the whole input of the current chunk's first byte
    const unsigned char* chunkBegin = nullptr;
    bool sourceEnded = false;
    std::size_t chunkLimit = DecompressorInputSize; // bytes asked of the callback per refill (tests shrink it)

    // Decoding state.
    unsigned char ring[RingSize];
    unsigned writePos = 0;
    unsigned control = 0; // the current control byte, shifted as its bits are used
    unsigned bitsLeft = 0;
    unsigned copyFrom = 0; // a reference being copied out
    unsigned copyLeft = 0;
    unsigned long long produced = 0;
    unsigned long long inputTotal = 0; // bytes of input seen, once the source ended
    std::uint32_t crc = 0;
    bool endMark = false;  // the reference that ends the data was read
    bool raw = false;      // "MELA": the data is the RTF
    bool verified = false; // the end checks have run
};

// Starts decoding memory (the whole compressed body, header included).
// Returns the decompressor's status (QRVL_COMPRESSED_HEADER when the header
// is cut short).
int DecompressorOpenMemory(Decompressor& d, const void* data, std::size_t size);
// Starts decoding what the callback gives; prefix/prefixSize are bytes the
// caller already read from it (up to 16, to recognise the header).
int DecompressorOpenCallback(Decompressor& d, ReadCallback read, void* user, const void* prefix,
                             std::size_t prefixSize);

// Writes up to capacity bytes of RTF to out; returns how many. 0 means the
// end: d.status says whether it was an error, d.faults what was repaired.
std::size_t DecompressorRead(Decompressor& d, unsigned char* out, std::size_t capacity);

// A read callback over a Decompressor (user = the Decompressor): the RTF as
// an input source; -1 after a fatal status.
long long DecompressorReadCallback(void* buffer, std::size_t size, void* user);

// Decodes the whole of a memory body without keeping the RTF, to check it
// before any output: returns the fatal status and fills faults.
int CheckCompressedMemory(const void* data, std::size_t size, Faults& faults);

} // namespace qrvl::mail
