#include "metafile/dib.h"

#include <cstdint>
#include <vector>

#include "metafile/xml_out.h"

namespace qrvl::metafile {

namespace {

std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned U16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

enum : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

// The compression of a header of at least 40 bytes (0 for the short one).
std::uint32_t CompressionOf(const unsigned char* info) { return U32(info) >= 40 ? U32(info + 16) : Rgb; }

} // namespace

bool ReadDibInfo(const unsigned char* info, std::size_t infoLimit, std::size_t bitsLimit, DibInfo& dib) {
    if (infoLimit < 12) return false;
    std::uint32_t headerSize = U32(info);
    std::int64_t width = 0, height = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = Rgb, sizeImage = 0, colorsUsed = 0;
    std::size_t entrySize = 4;
    if (headerSize == 12) {
        width = U16(info + 4);
        height = U16(info + 6);
        bitCount = U16(info + 10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024 && headerSize <= infoLimit) {
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        bitCount = U16(info + 14);
        compression = U32(info + 16);
        sizeImage = U32(info + 20);
        colorsUsed = U32(info + 32);
    } else {
        return false;
    }
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0) return false;
    std::uint64_t colors = colorsUsed;
    if (colors == 0 && bitCount <= 8) colors = 1ull << bitCount;
    std::uint64_t infoSize = headerSize + colors * entrySize;
    if (headerSize == 40 && (compression == BitFields || compression == AlphaBitFields))
        infoSize += compression == BitFields ? 12 : 16;
    if (infoSize > infoLimit) return false;

    std::uint64_t bits = 0;
    switch (compression) {
    case Rgb:
    case BitFields:
    case AlphaBitFields: {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return false;
        std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
        bits = stride * static_cast<std::uint64_t>(height);
        break;
    }
    case Rle8:
    case Rle4:
    case Jpeg:
    case Png: bits = sizeImage != 0 && sizeImage <= bitsLimit ? sizeImage : bitsLimit; break;
    default: return false;
    }
    if (bits == 0 || bits > bitsLimit) return false;
    dib.infoSize = static_cast<std::size_t>(infoSize);
    dib.bitsSize = static_cast<std::size_t>(bits);
    dib.width = static_cast<int>(width > 0x7FFFFFFF ? 0x7FFFFFFF : width);
    dib.height = static_cast<int>(height > 0x7FFFFFFF ? 0x7FFFFFFF : height);
    return true;
}

bool ReadPackedDib(const unsigned char* dib, std::size_t size, DibInfo& info) {
    DibInfo first;
    if (!ReadDibInfo(dib, size, SIZE_MAX, first)) return false;
    return ReadDibInfo(dib, size, size - first.infoSize, info);
}

void AppendDibUrl(std::string& out, const unsigned char* info, const unsigned char* bits, const DibInfo& dib) {
    std::uint32_t compression = CompressionOf(info);
    if (compression == Jpeg || compression == Png) {
        out += compression == Jpeg ? "data:image/jpeg;base64," : "data:image/png;base64,";
        AppendBase64(out, bits, dib.bitsSize);
        return;
    }
    // A BMP file is the 14-byte file header, then the bitmap as it is.
    std::size_t offset = 14 + dib.infoSize;
    std::uint64_t total = static_cast<std::uint64_t>(offset) + dib.bitsSize;
    std::uint32_t fileSize = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    std::vector<unsigned char> file;
    file.reserve(static_cast<std::size_t>(total));
    auto put32 = [&file](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<unsigned char>(v >> shift));
    };
    file.push_back('B');
    file.push_back('M');
    put32(fileSize);
    put32(0);
    put32(static_cast<std::uint32_t>(offset));
    file.insert(file.end(), info, info + dib.infoSize);
    file.insert(file.end(), bits, bits + dib.bitsSize);
    out += "data:image/bmp;base64,";
    AppendBase64(out, file.data(), file.size());
}

} // namespace qrvl::metafile
