// The pieces pictures are made of: base64 and hex decoding (streamed, in
// pieces of every size), the signature checks and the BMP headers, and the
// shown size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html5/base64.h"
#include "html5/hex.h"
#include "html5/picture.h"
#include "html5/picture_type.h"
#include "html5/picture_writer.h"

namespace qrvl::html5::test {
namespace {

// A plain reference: six bits at a time.
std::string ReferenceBase64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, value = 0;
    for (unsigned char c : in) {
        value = (value << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(value >> bits) & 63];
        }
    }
    if (bits > 0) out += abc[(value << (6 - bits)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

std::string Encode(const std::string& in, std::size_t piece) {
    Base64Encoder enc;
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += piece) {
        const std::string part = in.substr(i, piece);
        Base64Append(enc, reinterpret_cast<const unsigned char*>(part.data()), part.size(), out);
    }
    Base64Finish(enc, out);
    return out;
}

TEST(PictureBase64, KnownVectors) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"The quick brown fox jumps over the lazy dog", "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
        {std::string("\xFB\xFF\xBF\x00\x10\x83\xFF\xFF\xFF\xFB\xEF\xBE", 12), "+/+/ABCD////++++"},
    };
    for (const Row& r : rows) {
        for (std::size_t piece : {1u, 2u, 5u, 64u}) EXPECT_EQ(r.out, Encode(r.in, piece)) << r.in << " / " << piece;
    }
}

// Every length mod 3, every byte value, cut into pieces of every size up to
// past the vector width: the same as the reference.
TEST(PictureBase64, MatchesTheReferenceForEveryLengthAndPiece) {
    std::string all;
    for (int i = 0; i < 300; ++i) all += static_cast<char>((i * 37 + 11) & 0xFF);
    for (std::size_t length = 0; length <= 100; ++length) {
        const std::string in = all.substr(length, length);
        const std::string expected = ReferenceBase64(in);
        for (std::size_t piece = 1; piece <= 30; ++piece)
            ASSERT_EQ(expected, Encode(in, piece)) << length << "/" << piece;
    }
}

std::string Decode(HexDecoder& dec, const std::string& text) {
    std::vector<unsigned char> out(text.size() / 2 + 1);
    const std::size_t n = HexDecode(dec, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(PictureHex, DecodesPiecesWithBlanksAndOddCounts) {
    struct Row {
        std::vector<std::string> pieces;
        std::string out;
        std::size_t bad;
    } rows[] = {
        {{"48656c6C6F"}, "Hello", 0},
        {{"4", "8656", "c6c6", "f"}, "Hello", 0}, // a byte's digits in two pieces
        {{"48 65\t6c\r\n6c\n6f"}, "Hello", 0},    // blanks and line ends between
        {{"4 8 6 5"}, "He", 0},                   // and inside a byte
        {{"486"}, "H", 0},                        // an odd digit waits, and is never a byte
        {{"48zz65"}, "He", 2},                    // other bytes are skipped and counted
        {{"4g8"}, "H", 1},                        // even between a byte's digits
        {{"", "", "41"}, "A", 0},
    };
    for (const Row& r : rows) {
        HexDecoder dec;
        std::string out;
        for (const std::string& p : r.pieces) out += Decode(dec, p);
        EXPECT_EQ(r.out, out) << r.pieces[0];
        EXPECT_EQ(r.bad, dec.bad) << r.pieces[0];
    }
}

// Long runs take the vector path; a break anywhere in them changes nothing.
TEST(PictureHex, LongRunsMatchByteByByte) {
    std::string bytes, hex;
    const char* digits = "0123456789abcdefABCDEF";
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 73 + 5) & 0xFF);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += (c & 1) ? static_cast<char>(std::toupper(digits[c & 15])) : digits[c & 15];
    }
    for (std::size_t cut = 0; cut < hex.size(); cut += 7) {
        for (const char* gap : {"", " ", "\r\n", "x"}) {
            HexDecoder dec;
            const std::string text = hex.substr(0, cut) + gap + hex.substr(cut);
            EXPECT_EQ(bytes, Decode(dec, text)) << cut << " '" << gap << "'";
            EXPECT_EQ(std::string(gap) == "x" ? 1u : 0u, dec.bad);
            EXPECT_FALSE(dec.pending);
        }
    }
}

std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

std::string DibHeader(std::int32_t size, std::int32_t width, std::int32_t height, int planes, int bits,
                      std::uint32_t compression) {
    std::string s(40, '\0');
    auto put = [&s](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(size), 4);
    put(4, static_cast<std::uint32_t>(width), 4);
    put(8, static_cast<std::uint32_t>(height), 4);
    put(12, static_cast<std::uint32_t>(planes), 2);
    put(14, static_cast<std::uint32_t>(bits), 2);
    put(16, compression, 4);
    return s;
}

TEST(PictureType, SignaturesAcceptTheirFormatOnly) {
    std::string emf(88, '\0');
    emf[0] = 1;
    emf[4] = 88;
    emf.replace(40, 4, " EMF");
    std::string placeable = Bytes({0xD7, 0xCD, 0xC6, 0x9A}) + std::string(40, '\0');
    const std::string wmf = Bytes({1, 0, 9, 0, 0, 3}) + std::string(12, '\0');
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string(8, '\0');
    const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0});
    struct Row {
        const char* label;
        PictureFormat format;
        std::string bytes;
        bool matches;
    } rows[] = {
        {"png", PictureFormat::Png, png, true},
        {"png cut short", PictureFormat::Png, png.substr(0, 7), false},
        {"jpeg", PictureFormat::Jpeg, jpeg, true},
        {"jpeg as png", PictureFormat::Png, jpeg, false},
        {"png as jpeg", PictureFormat::Jpeg, png, false},
        {"dib", PictureFormat::Dib, DibHeader(40, 10, -10, 1, 24, 0), true},
        {"dib v5", PictureFormat::Dib, DibHeader(124, 10, 10, 1, 32, 3) + std::string(84, '\0'), true},
        {"dib with its file header", PictureFormat::Dib, "BM" + std::string(12, '\0') + DibHeader(40, 1, 1, 1, 8, 0),
         true},
        {"dib of two planes", PictureFormat::Dib, DibHeader(40, 10, 10, 2, 24, 0), false},
        {"dib of 7 bits", PictureFormat::Dib, DibHeader(40, 10, 10, 1, 7, 0), false},
        {"dib of width 0", PictureFormat::Dib, DibHeader(40, 0, 10, 1, 24, 0), false},
        {"dib of height 2^31", PictureFormat::Dib, DibHeader(40, 1, INT32_MIN, 1, 24, 0), false},
        {"dib with a header size of 41", PictureFormat::Dib, DibHeader(41, 1, 1, 1, 24, 0), false},
        {"dib compressed unknown", PictureFormat::Dib, DibHeader(40, 1, 1, 1, 24, 9), false},
        {"emf", PictureFormat::Emf, emf, true},
        {"emf cut short", PictureFormat::Emf, emf.substr(0, 43), false},
        {"emf as wmf", PictureFormat::Wmf, emf, false},
        {"wmf", PictureFormat::Wmf, wmf, true},
        {"wmf placeable", PictureFormat::Wmf, placeable, true},
        {"wmf of version 2", PictureFormat::Wmf, Bytes({1, 0, 9, 0, 0, 2}) + std::string(12, '\0'), false},
        {"wmf as emf", PictureFormat::Emf, wmf + std::string(40, '\0'), false},
        {"no format", PictureFormat::None, png, false},
        {"ddb (no header to check)", PictureFormat::Ddb, "", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.matches,
                  SignatureMatches(r.format, reinterpret_cast<const unsigned char*>(r.bytes.data()), r.bytes.size()))
            << r.label;
}

TEST(PictureType, BmpFileHeaderCountsThePaletteAndThePixels) {
    struct Row {
        std::string dib;
        std::uint32_t fileSize, bitsOffset;
    } rows[] = {
        {DibHeader(40, 1, 1, 1, 24, 0), 14 + 40 + 4, 14 + 40},               // one row of 3 bytes padded to 4
        {DibHeader(40, 3, -2, 1, 8, 0), 14 + 40 + 1024 + 8, 14 + 40 + 1024}, // 256 colours; top-down
        {DibHeader(40, 32, 1, 1, 1, 0), 14 + 40 + 8 + 4, 14 + 40 + 8},       // 2 colours
        {DibHeader(40, 1, 1, 1, 32, 3), 14 + 40 + 12 + 4, 14 + 40 + 12},     // three masks
    };
    for (const Row& r : rows) {
        unsigned char h[14];
        MakeBmpFileHeader(reinterpret_cast<const unsigned char*>(r.dib.data()), r.dib.size(), h);
        EXPECT_EQ('B', h[0]);
        EXPECT_EQ('M', h[1]);
        EXPECT_EQ(r.fileSize, static_cast<std::uint32_t>(h[2] | h[3] << 8 | h[4] << 16 | h[5] << 24));
        EXPECT_EQ(r.bitsOffset, static_cast<std::uint32_t>(h[10] | h[11] << 8 | h[12] << 16 | h[13] << 24));
    }
}

TEST(PictureType, DdbHeaderOnlyWhereItsFieldsAllowOne) {
    struct Row {
        DdbFields f;
        std::size_t size;
    } rows[] = {
        {{2, 2, 1, 1, 4}, 62},   // 1 bit: black and white
        {{1, 1, 24, 1, 4}, 54},  // 24 bits: no palette
        {{3, 1, 32, 1, 12}, 54}, // 32 bits
        {{2, 2, 1, 1, 2}, 0},    // rows of 2 bytes are no BMP rows
        {{2, 2, 8, 1, 4}, 0},    // 8 bits need the device's palette
        {{2, 2, 1, 2, 4}, 0},    // two planes
        {{0, 2, 1, 1, 4}, 0},    // no width
        {{2, -2, 1, 1, 4}, 0},   // a negative height
        {{INT32_MAX, 1, 32, 1, 4}, 0},
    };
    for (const Row& r : rows) {
        unsigned char h[MaxDdbHeaderSize];
        EXPECT_EQ(r.size, MakeDdbHeader(r.f, h)) << r.f.width << "x" << r.f.height << "x" << r.f.bitsPerPixel;
    }
}

TEST(PictureSize, GoalScaledElseNaturalElseNone) {
    struct Row {
        PictureFormat format;
        std::int32_t w, h, goalW, goalH, scaleX, scaleY;
        std::uint32_t width, height;
    } rows[] = {
        {PictureFormat::Png, 10, 10, 1440, 720, 100, 100, 96, 48},     // an inch is 96 pixels
        {PictureFormat::Png, 10, 10, 1440, 720, 50, 200, 48, 96},      // scaled
        {PictureFormat::Png, 10, 20, 0, 0, 100, 100, 10, 20},          // pixels
        {PictureFormat::Wmf, 2540, 1270, 0, 0, 100, 100, 96, 48},      // hundredths of a millimetre
        {PictureFormat::Png, 10, 10, 1440, 720, 0, -5, 96, 48},        // a scale of none counts as 100
        {PictureFormat::Png, 0, 0, 0, 0, 100, 100, 0, 0},              // no size at all
        {PictureFormat::Png, 10, 10, INT32_MIN, 720, 100, 100, 0, 0},  // 2^31 wrapped
        {PictureFormat::Png, 10, 10, INT32_MAX, 720, 100, 100, 0, 0},  // too large to show
        {PictureFormat::Png, 10, 10, 1440, 720, INT32_MAX, 100, 0, 0}, // scaled too large
        {PictureFormat::Png, 10, 10, 1, 1, 100, 100, 1, 1},            // never below a pixel
    };
    for (const Row& r : rows) {
        PictureProps p;
        p.format = r.format;
        p.width = r.w;
        p.height = r.h;
        p.goalWidth = r.goalW;
        p.goalHeight = r.goalH;
        p.scaleX = r.scaleX;
        p.scaleY = r.scaleY;
        std::uint32_t width = 7, height = 7;
        ShownSize(p, width, height);
        EXPECT_EQ(r.width, width) << r.goalW << " " << r.scaleX;
        EXPECT_EQ(r.height, height) << r.goalH << " " << r.scaleY;
    }
}

} // namespace
} // namespace qrvl::html5::test
