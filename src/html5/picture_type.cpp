#include "html5/picture_type.h"

#include <cstring>

namespace qrvl::html5 {
namespace {

std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

void Put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Bitmaps wider or taller than this are not what a document holds.
constexpr std::int64_t MaxBitmapSide = 1 << 16;

bool IsBitDepth(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A BITMAPCOREHEADER or BITMAPINFOHEADER (and its later versions) at p.
bool IsDibHeader(const unsigned char* p, std::size_t size) {
    if (size < 4) return false;
    const std::uint32_t headerSize = U32(p);
    if (headerSize == 12) {
        if (size < 12) return false;
        const std::uint32_t bits = U16(p + 10);
        return U16(p + 4) > 0 && U16(p + 6) > 0 && U16(p + 8) == 1 &&
               (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    }
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 && headerSize != 108 &&
        headerSize != 124)
        return false;
    if (size < 40) return false;
    const std::int64_t width = I32(p + 4), height = I32(p + 8);
    const std::uint32_t compression = U32(p + 16);
    return width > 0 && width <= MaxBitmapSide && height != 0 && height >= -MaxBitmapSide && height <= MaxBitmapSide &&
           U16(p + 12) == 1 && IsBitDepth(U16(p + 14)) && (compression <= 3 || compression == 6);
}

} // namespace

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Dib:
    case PictureFormat::Ddb: return "BMP";
    case PictureFormat::Emf: return "EMF";
    case PictureFormat::Wmf: return "WMF";
    case PictureFormat::Pict: return "PICT";
    default: return "unknown";
    }
}

const char* PictureMimeType(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png: return "image/png";
    case PictureFormat::Jpeg: return "image/jpeg";
    case PictureFormat::Dib:
    case PictureFormat::Ddb: return "image/bmp";
    case PictureFormat::Emf: return "image/emf";
    case PictureFormat::Wmf: return "image/wmf";
    case PictureFormat::Pict: return "image/x-pict";
    default: return "application/octet-stream";
    }
}

const char* PictureExtension(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png: return "png";
    case PictureFormat::Jpeg: return "jpg";
    case PictureFormat::Dib:
    case PictureFormat::Ddb: return "bmp";
    case PictureFormat::Emf: return "emf";
    case PictureFormat::Wmf: return "wmf";
    case PictureFormat::Pict: return "pict";
    default: return "bin";
    }
}

bool IsShownAsIs(PictureFormat format) {
    return format == PictureFormat::Png || format == PictureFormat::Jpeg || format == PictureFormat::Dib ||
           format == PictureFormat::Ddb;
}

bool IsMetafile(PictureFormat format) { return format == PictureFormat::Emf || format == PictureFormat::Wmf; }

bool HasBmpFileHeader(const unsigned char* head, std::size_t size) {
    return size >= 18 && head[0] == 'B' && head[1] == 'M' && IsDibHeader(head + 14, size - 14);
}

bool SignatureMatches(PictureFormat format, const unsigned char* head, std::size_t size) {
    switch (format) {
    case PictureFormat::Png: return size >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0;
    case PictureFormat::Jpeg: return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    case PictureFormat::Dib: return IsDibHeader(head, size) || HasBmpFileHeader(head, size);
    case PictureFormat::Ddb: return true;
    case PictureFormat::Emf:
        // The header record (type 1) with " EMF" at byte 40.
        return size >= 44 && U32(head) == 1 && U32(head + 4) >= 88 && std::memcmp(head + 40, " EMF", 4) == 0;
    case PictureFormat::Wmf: {
        if (size >= 4 && U32(head) == 0x9AC6CDD7u) return size >= 22 + 18;
        if (size < 18) return false;
        const std::uint32_t type = U16(head), words = U16(head + 2), version = U16(head + 4);
        return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
    }
    case PictureFormat::Pict:
        // The picture's size and frame, then the version opcode: 1101 or 0011 02FF.
        return size >= 14 && ((head[10] == 0x11 && head[11] == 0x01) ||
                              (head[10] == 0 && head[11] == 0x11 && head[12] == 0x02 && head[13] == 0xFF));
    default: return false;
    }
}

void MakeBmpFileHeader(const unsigned char* dib, std::size_t size, unsigned char header[14]) {
    std::uint64_t infoSize = 0, bits = 0, pixels = 0;
    const std::uint32_t headerSize = size >= 4 ? U32(dib) : 40;
    std::uint64_t width = 0, height = 0, depth = 24;
    if (headerSize == 12 && size >= 12) {
        width = U16(dib + 4);
        height = U16(dib + 6);
        depth = U16(dib + 10);
        infoSize = 12 + (depth <= 8 ? (std::uint64_t{1} << depth) * 3 : 0);
    } else if (size >= 40) {
        width = static_cast<std::uint64_t>(I32(dib + 4));
        const std::int64_t h = I32(dib + 8);
        height = static_cast<std::uint64_t>(h < 0 ? -h : h);
        depth = U16(dib + 14);
        const std::uint32_t used = U32(dib + 32), compression = U32(dib + 16);
        const std::uint64_t colours = used != 0 ? used : depth <= 8 ? std::uint64_t{1} << depth : 0;
        infoSize = headerSize + colours * 4;
        if (headerSize == 40 && compression == 3) infoSize += 12; // the three masks
        if (headerSize == 40 && compression == 6) infoSize += 16;
        pixels = U32(dib + 20); // the image's size, 0 for uncompressed bitmaps
    }
    if (pixels == 0) pixels = (width * depth + 31) / 32 * 4 * height;
    bits = 14 + infoSize;
    const std::uint64_t total = bits + pixels;
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, total > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(total));
    Put32(header + 6, 0);
    Put32(header + 10, bits > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(bits));
}

std::size_t MakeDdbHeader(const DdbFields& f, unsigned char header[MaxDdbHeaderSize]) {
    if (f.width <= 0 || f.height <= 0 || f.width > MaxBitmapSide || f.height > MaxBitmapSide || f.planes != 1) return 0;
    if (f.bitsPerPixel != 1 && f.bitsPerPixel != 24 && f.bitsPerPixel != 32) return 0;
    const std::uint64_t row =
        (static_cast<std::uint64_t>(f.width) * static_cast<std::uint64_t>(f.bitsPerPixel) + 31) / 32 * 4;
    // The bits' rows are as wide as \wbmwidthbytes says; a .bmp row must be
    // padded to four bytes, so the two must agree.
    if (f.widthBytes <= 0 || static_cast<std::uint64_t>(f.widthBytes) != row) return 0;
    const std::uint32_t palette = f.bitsPerPixel == 1 ? 8 : 0;
    const std::uint32_t offset = 14 + 40 + palette;
    const std::uint64_t pixels = row * static_cast<std::uint64_t>(f.height);
    std::memset(header, 0, MaxDdbHeaderSize);
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<std::uint32_t>(offset + pixels));
    Put32(header + 10, offset);
    unsigned char* info = header + 14;
    Put32(info, 40);
    Put32(info + 4, static_cast<std::uint32_t>(f.width));
    // The rows of a device-dependent bitmap run from the top.
    Put32(info + 8, static_cast<std::uint32_t>(-f.height));
    Put16(info + 12, 1);
    Put16(info + 14, static_cast<std::uint32_t>(f.bitsPerPixel));
    Put32(info + 20, static_cast<std::uint32_t>(pixels));
    if (palette != 0) {
        // Black for 0, white for 1.
        unsigned char* white = header + 14 + 40 + 4;
        white[0] = white[1] = white[2] = 0xFF;
    }
    return offset;
}

} // namespace qrvl::html5
