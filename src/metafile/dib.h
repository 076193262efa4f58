// Device-independent bitmaps in metafile records, turned into image URLs.
#pragma once

#include <cstddef>
#include <string>

namespace qrvl::metafile {

struct DibInfo {
    std::size_t infoSize = 0;  // header, colour table and masks
    std::size_t bitsSize = 0;  // the pixel data that follows them
    int width = 0, height = 0; // pixels, height positive
};

// Reads the header of a bitmap whose header and colours take at most
// infoLimit bytes and whose pixel data is bitsLimit bytes long. False when
// the header is not one of a bitmap or the data is short.
bool ReadDibInfo(const unsigned char* info, std::size_t infoLimit, std::size_t bitsLimit, DibInfo& dib);

// The same for a packed bitmap: header, colours and bits in one block.
bool ReadPackedDib(const unsigned char* dib, std::size_t size, DibInfo& info);

// Appends "data:image/bmp;base64,..." (a BMP file: the file header, then
// info and bits), or a JPEG or PNG URL for bitmaps that hold one.
void AppendDibUrl(std::string& out, const unsigned char* info, const unsigned char* bits, const DibInfo& dib);

} // namespace qrvl::metafile
