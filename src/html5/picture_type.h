// Picture formats: their names, MIME types and file extensions, the check of
// a picture's first bytes against the format it claims, and the BMP file
// header that makes a device-independent bitmap a .bmp file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::html5 {

enum class PictureFormat : std::uint8_t {
    None, // no format word: the bytes are of no known kind
    Png,  // \pngblip
    Jpeg, // \jpegblip
    Dib,  // \dibitmap: a BITMAPINFO and its bits, no file header
    Ddb,  // \wbitmap: a device-dependent bitmap's bits alone
    Emf,  // \emfblip
    Wmf,  // \wmetafile
    Pict, // \macpict: QuickDraw, which no browser shows
    Other // \pmmetafile and other formats no browser shows
};

// "PNG", "JPEG", "BMP", "EMF", "WMF", "PICT"; "unknown" for the others.
const char* PictureFormatName(PictureFormat format);
// "image/png", ... ; "application/octet-stream" for the ones with no type.
const char* PictureMimeType(PictureFormat format);
// "png", "jpg", "bmp", "emf", "wmf", "pict"; "bin" for the others.
const char* PictureExtension(PictureFormat format);

// Whether a browser shows the format as it is (after a BMP file header for
// the bitmaps).
bool IsShownAsIs(PictureFormat format);
bool IsMetafile(PictureFormat format);

// The bytes of a picture's start that SignatureMatches looks at.
inline constexpr std::size_t SignatureSize = 64;

// Whether the first bytes of a picture (all of it when it is shorter than
// SignatureSize) are what its format says: the PNG signature, a JPEG start of
// image, a sane bitmap header, an EMF header record, a WMF header or its
// placeable key. A device-dependent bitmap has no header: it passes.
bool SignatureMatches(PictureFormat format, const unsigned char* head, std::size_t size);

// A device-independent bitmap may already start with its file header ("BM").
bool HasBmpFileHeader(const unsigned char* head, std::size_t size);

// The 14-byte file header for the device-independent bitmap whose header
// starts at dib (SignatureMatches is true for it).
void MakeBmpFileHeader(const unsigned char* dib, std::size_t size, unsigned char header[14]);

// The fields of a device-dependent bitmap (\picw, \pich, \wbmbitspixel,
// \wbmplanes, \wbmwidthbytes).
struct DdbFields {
    std::int32_t width = 0, height = 0, bitsPerPixel = 1, planes = 1, widthBytes = 0;
};

inline constexpr std::size_t MaxDdbHeaderSize = 14 + 40 + 8;

// The file and info headers (and palette) that make the bits of a
// device-dependent bitmap a .bmp file: 1-bit black and white, 24 or 32 bits,
// one plane, rows padded to four bytes. Returns the header's size, 0 when
// its fields allow none (another depth would need the device's palette).
std::size_t MakeDdbHeader(const DdbFields& fields, unsigned char header[MaxDdbHeaderSize]);

} // namespace qrvl::html5
