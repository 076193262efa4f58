// Compressed RTF: the published example, round trips through our own
// compressor in every reading pattern, and hand-made bytes for each fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mail/compressed_rtf.h"
#include "mail/rtf_compressor.h"

namespace qrvl::mail {
namespace {

// The example of the format's description: 43 bytes of RTF, 49 bytes compressed.
const unsigned char ExampleBody[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1,
                                     0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32,
                                     0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62,
                                     0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
const char ExampleRtf[] = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";

std::string Example() { return std::string(reinterpret_cast<const char*>(ExampleBody), sizeof ExampleBody); }

struct Decoded {
    int status = QRVL_OK;
    std::string rtf;
    Faults faults;
};

// Decodes memory, capacity bytes asked per call.
Decoded DecodeMemory(const std::string& body, std::size_t capacity = 4096) {
    Decoded r;
    auto d = std::make_unique<Decompressor>();
    r.status = DecompressorOpenMemory(*d, body.data(), body.size());
    std::vector<unsigned char> buffer(capacity);
    while (std::size_t n = DecompressorRead(*d, buffer.data(), capacity))
        r.rtf.append(reinterpret_cast<const char*>(buffer.data()), n);
    if (r.status == QRVL_OK) r.status = d->status;
    r.faults = d->faults;
    EXPECT_TRUE(d->finished);
    return r;
}

struct Source {
    const std::string* body;
    std::size_t at = 0;
    std::size_t chunk = 1;
    long long failAt = -1; // position at which the read reports an error
};

long long ReadSource(void* buffer, std::size_t size, void* user) {
    auto& s = *static_cast<Source*>(user);
    if (s.failAt >= 0 && s.at >= static_cast<std::size_t>(s.failAt)) return -1;
    std::size_t n = std::min({size, s.chunk, s.body->size() - s.at});
    std::memcpy(buffer, s.body->data() + s.at, n);
    s.at += n;
    return static_cast<long long>(n);
}

// Decodes through the read callback, the first prefix bytes handed over
// already read (as a caller that looked at the header does).
Decoded DecodeCallback(const std::string& body, std::size_t chunk, std::size_t prefix, std::size_t capacity,
                       long long failAt = -1) {
    Decoded r;
    prefix = std::min(prefix, body.size());
    Source s{&body, prefix, chunk, failAt};
    auto d = std::make_unique<Decompressor>();
    d->chunkLimit = chunk;
    r.status = DecompressorOpenCallback(*d, ReadSource, &s, body.data(), prefix);
    std::vector<unsigned char> buffer(capacity);
    while (std::size_t n = DecompressorRead(*d, buffer.data(), capacity))
        r.rtf.append(reinterpret_cast<const char*>(buffer.data()), n);
    if (r.status == QRVL_OK) r.status = d->status;
    r.faults = d->faults;
    return r;
}

TEST(CompressedRtfExample, DecodesToThePublishedRtf) {
    Decoded r = DecodeMemory(Example());
    EXPECT_EQ(r.status, QRVL_OK);
    EXPECT_EQ(r.rtf, ExampleRtf);
    EXPECT_EQ(r.faults.count, 0u);
}

TEST(CompressedRtfExample, CrcOfTheDataIsTheHeaderValue) {
    EXPECT_EQ(CompressedCrc(0, ExampleBody + 16, sizeof ExampleBody - 16), 0xA7C7C5F1u);
}

TEST(CompressedRtfExample, InitialDictionaryHoldsTheStringsTheExampleReferences) {
    // The example copies "{\rtf1\ansi\" from 0, "ansi" from 7, "\pard" from
    // 175, "lo" from 144, "or" from 91 and CR LF from 168.
    const std::string dict(InitialDictionary, InitialDictionaryLength);
    EXPECT_EQ(dict.substr(0, 12), "{\\rtf1\\ansi\\");
    EXPECT_EQ(dict.substr(175, 5), "\\pard");
    EXPECT_EQ(dict.substr(144, 2), "lo");
    EXPECT_EQ(dict.substr(91, 2), "or");
    EXPECT_EQ(dict.substr(168, 2), "\r\n");
}

TEST(CompressedRtfExample, EveryReadingPatternGivesTheSameRtf) {
    const std::string body = Example();
    for (std::size_t capacity : {1u, 2u, 5u, 17u, 4096u}) EXPECT_EQ(DecodeMemory(body, capacity).rtf, ExampleRtf);
    for (std::size_t chunk : {1u, 2u, 3u, 16u, 64u * 1024u})
        for (std::size_t prefix : {0u, 12u, 16u}) {
            Decoded r = DecodeCallback(body, chunk, prefix, 3);
            EXPECT_EQ(r.rtf, ExampleRtf) << "chunk " << chunk << " prefix " << prefix;
            EXPECT_EQ(r.faults.count, 0u) << "chunk " << chunk << " prefix " << prefix;
        }
}

std::string RandomBytes(std::size_t size, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() % static_cast<unsigned>(alphabet));
    return s;
}

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

struct RoundTripCase {
    const char* name;
    std::string rtf;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    return {
        {"empty", ""},
        {"one byte", "{"},
        {"example", ExampleRtf},
        {"dictionary text", std::string(InitialDictionary, InitialDictionaryLength)},
        {"run of one byte (copies overlap what they write)", std::string(10000, 'a')},
        {"repeated paragraph past the ring", Repeat("{\\pard\\plain Hello, world \\par}\r\n", 400)},
        {"every byte value", Repeat(allBytes, 20)},
        {"random text", RandomBytes(50000, 7, 40)},
        {"random binary", RandomBytes(20000, 11, 256)},
        {"half a ring then repeats", RandomBytes(2000, 3, 26) + RandomBytes(2000, 3, 26) + RandomBytes(5000, 3, 26)},
    };
}

TEST(CompressedRtfRoundTrip, CompressedAndStoredFormsGiveBackTheRtf) {
    for (const auto& c : RoundTripCases()) {
        for (bool compress : {true, false}) {
            const std::string body = CompressRtf(c.rtf, compress);
            ASSERT_TRUE(LooksCompressed(reinterpret_cast<const unsigned char*>(body.data()), body.size())) << c.name;
            for (std::size_t capacity : {1u, 13u, 65536u}) {
                Decoded r = DecodeMemory(body, capacity);
                EXPECT_EQ(r.status, QRVL_OK) << c.name;
                EXPECT_TRUE(r.rtf == c.rtf) << c.name << " compress " << compress << " capacity " << capacity;
                EXPECT_EQ(r.faults.count, 0u) << c.name << ": " << (r.faults.firstMessage ? r.faults.firstMessage : "");
            }
            for (std::size_t chunk : {1u, 7u, 65536u}) {
                Decoded r = DecodeCallback(body, chunk, 16, 1000);
                EXPECT_TRUE(r.rtf == c.rtf) << c.name << " compress " << compress << " chunk " << chunk;
                EXPECT_EQ(r.faults.count, 0u) << c.name << " chunk " << chunk;
            }
            Faults log;
            EXPECT_EQ(CheckCompressedMemory(body.data(), body.size(), log), QRVL_OK) << c.name;
            EXPECT_EQ(log.count, 0u) << c.name;
        }
    }
}

TEST(CompressedRtfRoundTrip, CompressorShrinksRepetitiveRtf) {
    const std::string rtf = Repeat("{\\pard\\plain Hello, world \\par}\r\n", 400);
    EXPECT_LT(CompressRtf(rtf).size() * 4, rtf.size());
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A body of hand-made data bytes; the header fields right unless changed.
std::string HandMade(const std::vector<unsigned char>& data, std::uint32_t rawSize) {
    std::string body(16, '\0');
    body.append(reinterpret_cast<const char*>(data.data()), data.size());
    PutLe32(body, 0, static_cast<std::uint32_t>(body.size() - 4));
    PutLe32(body, 4, rawSize);
    PutLe32(body, 8, MagicCompressed);
    PutLe32(body, 12, CompressedCrc(0, data.data(), data.size()));
    return body;
}

struct FaultCase {
    const char* name;
    std::string body;
    int status;      // fatal status
    int fault;       // first repaired fault, 0 if none
    std::string rtf; // what is kept
    unsigned long long offset;
};

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    const std::string example = Example();
    std::string badCrc = example;
    badCrc[12] = static_cast<char>(badCrc[12] ^ 1);
    cases.push_back({"CRC field wrong", badCrc, QRVL_OK, QRVL_COMPRESSED_CRC, ExampleRtf, 43});
    std::string badData = example;
    badData[24] = 'X'; // the literal '1' of "cpg1252" (the CRC is computed over the data)
    cases.push_back({"data byte changed", badData, QRVL_OK, QRVL_COMPRESSED_CRC,
                     "{\\rtf1\\ansi\\ansicpgX252\\pard hello world}\r\n", 43});
    std::string bigCompSize = example;
    PutLe32(bigCompSize, 0, 0x2e);
    cases.push_back({"compressed size one too big", bigCompSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string smallCompSize = example;
    PutLe32(smallCompSize, 0, 0x2c);
    // The CRC then covers one byte less: the size is the first fault, the CRC the second.
    cases.push_back({"compressed size one too small", smallCompSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string tinyCompSize = example;
    PutLe32(tinyCompSize, 0, 0);
    cases.push_back({"compressed size zero", tinyCompSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string hugeCompSize = example;
    PutLe32(hugeCompSize, 0, 0xFFFFFFFF);
    cases.push_back({"compressed size 4 GB", hugeCompSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string badRawSize = example;
    PutLe32(badRawSize, 4, 44);
    cases.push_back({"raw size one too big", badRawSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string zeroRawSize = example;
    PutLe32(zeroRawSize, 4, 0);
    cases.push_back({"raw size zero", zeroRawSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string padded = example + std::string(3, '\0');
    PutLe32(padded, 0, static_cast<std::uint32_t>(padded.size() - 4));
    PutLe32(padded, 12,
            CompressedCrc(0, reinterpret_cast<const unsigned char*>(padded.data()) + 16, padded.size() - 16));
    cases.push_back({"padding after the end mark", padded, QRVL_OK, 0, ExampleRtf, 0});
    std::string trailing = example + "junk";
    cases.push_back({"bytes after the announced size", trailing, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    std::string cut = example.substr(0, example.size() - 2);
    cases.push_back({"data cut before the end mark", cut, QRVL_OK, QRVL_COMPRESSED_SIZE,
                     "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n", 43});
    std::string cutInRun = example.substr(0, 30);
    cases.push_back(
        {"data cut inside a reference", cutInRun, QRVL_OK, QRVL_COMPRESSED_SIZE, "{\\rtf1\\ansi\\ansicpg1252", 23});
    // Literal "{", then a reference to ring position 0x300: never written (the ring holds 208 bytes).
    cases.push_back({"reference past the written bytes", HandMade({0x02, '{', 0x30, 0x00, 0x0d, 0x00}, 1), QRVL_OK,
                     QRVL_COMPRESSED_REFERENCE, "{", 1});
    // A reference to the byte just after the write position (208 = 0x0d0 after one literal is 0x0d1).
    cases.push_back({"reference one past the write position", HandMade({0x02, 'a', 0x0d, 0x10, 0x0d, 0x10}, 1), QRVL_OK,
                     QRVL_COMPRESSED_REFERENCE, "a", 1});
    // Length 17 from position 200: "\tab\tx" and then the bytes it writes itself.
    cases.push_back({"reference running into its own output", HandMade({0x03, 0x0c, 0x8f, 0x0e, 0x00}, 17), QRVL_OK, 0,
                     "\\tab\\tx\\tab\\tx\\ta", 0});
    cases.push_back({"no data at all", HandMade({}, 0), QRVL_OK, QRVL_COMPRESSED_SIZE, "", 0});
    cases.push_back({"header cut short", example.substr(0, 15), QRVL_COMPRESSED_HEADER, 0, "", 0});
    cases.push_back({"header of 12 bytes", example.substr(0, 12), QRVL_COMPRESSED_HEADER, 0, "", 0});
    std::string melaCrc = CompressRtf(ExampleRtf, false);
    PutLe32(melaCrc, 12, 1);
    cases.push_back({"stored form with a CRC", melaCrc, QRVL_OK, QRVL_COMPRESSED_HEADER, ExampleRtf, 0});
    std::string melaSize = CompressRtf(ExampleRtf, false);
    PutLe32(melaSize, 4, 10);
    cases.push_back({"stored form with a wrong raw size", melaSize, QRVL_OK, QRVL_COMPRESSED_SIZE, ExampleRtf, 43});
    return cases;
}

TEST(CompressedRtfFaults, EachFaultIsReportedAndTheRtfKept) {
    for (const auto& c : FaultCases()) {
        for (int how = 0; how < 3; ++how) {
            Decoded r = how == 0 ? DecodeMemory(c.body) : DecodeCallback(c.body, how == 1 ? 1 : 4096, 16, 5);
            SCOPED_TRACE(std::string(c.name) + (how == 0 ? " (memory)" : " (callback)"));
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.faults.first, c.fault);
            EXPECT_EQ(r.faults.count == 0, c.fault == 0);
            if (c.fault != 0) {
                EXPECT_EQ(r.faults.firstOffset, c.offset);
                EXPECT_NE(r.faults.firstMessage, nullptr);
            }
            EXPECT_EQ(r.rtf, c.rtf);
        }
        Faults log;
        int status = CheckCompressedMemory(c.body.data(), c.body.size(), log);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(log.first, c.fault) << c.name;
    }
}

TEST(CompressedRtfFaults, SmallCompressedSizeAlsoCountsTheCrc) {
    std::string body = Example();
    PutLe32(body, 0, 0x2c);
    Decoded r = DecodeMemory(body);
    EXPECT_EQ(r.faults.count, 2u);
    EXPECT_EQ(r.faults.first, QRVL_COMPRESSED_SIZE);
}

TEST(CompressedRtfFaults, ReadErrorIsFatal) {
    const std::string body = CompressRtf(Repeat("{\\rtf1 some text}", 500));
    for (long long failAt : {0LL, 10LL, 16LL, 100LL}) {
        Decoded r = DecodeCallback(body, 7, 0, 64, failAt);
        EXPECT_EQ(r.status, QRVL_READ_FAILED) << failAt;
    }
}

TEST(CompressedRtfFaults, ReadCallbackOverTheDecompressorSignalsErrors) {
    auto d = std::make_unique<Decompressor>();
    const std::string body = Example();
    ASSERT_EQ(DecompressorOpenMemory(*d, body.data(), body.size()), QRVL_OK);
    std::string rtf;
    char buffer[10];
    long long n;
    while ((n = DecompressorReadCallback(buffer, sizeof buffer, d.get())) > 0)
        rtf.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rtf, ExampleRtf);
    auto bad = std::make_unique<Decompressor>();
    EXPECT_EQ(DecompressorOpenMemory(*bad, body.data(), 13), QRVL_COMPRESSED_HEADER);
    EXPECT_EQ(DecompressorReadCallback(buffer, sizeof buffer, bad.get()), -1);
}

TEST(CompressedRtfRecognition, TypeFieldDecides) {
    struct Case {
        std::string bytes;
        bool compressed;
    } cases[] = {
        {Example(), true},
        {Example().substr(0, 12), true},
        {Example().substr(0, 11), false},
        {CompressRtf("{\\rtf1}", false), true},
        {std::string("{\\rtf1\\ansi hello}"), false},
        {std::string(16, '\0'), false},
        {std::string("\0\0\0\0\0\0\0\0lzfu\0\0\0\0", 16), false},
        {std::string("\0\0\0\0\0\0\0\0LZFU\0\0\0\0", 16), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksCompressed(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.compressed)
            << c.bytes.size();
    EXPECT_FALSE(LooksCompressed(nullptr, 16));
}

} // namespace
} // namespace qrvl::mail
