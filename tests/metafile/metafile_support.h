// Helpers for the metafile renderer's tests: small WMF and EMF writers, and
// a strict little XML reader that checks every SVG is well-formed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "metafile/svg.h"

namespace qrvl::metafile::test {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& out, unsigned value);
void Put32(Bytes& out, std::uint32_t value);

// A WMF built record by record. Parameters are 16-bit words in the order
// they are stored (WMF stores most of them last first).
class WmfWriter {
public:
    // With a placeable header when inch != 0 (box left, top, right, bottom).
    explicit WmfWriter(unsigned objects = 16, unsigned inch = 0, std::initializer_list<int> box = {});
    WmfWriter& Words(unsigned function, std::initializer_list<int> words);
    WmfWriter& Raw(unsigned function, const Bytes& payload);
    // A record whose size field is set by hand (it may lie).
    WmfWriter& Sized(std::uint32_t sizeInWords, unsigned function, const Bytes& payload);
    // Common records with their arguments in reading order.
    WmfWriter& Window(int x, int y, int width, int height);
    WmfWriter& Pen(unsigned style, int width, std::uint32_t color);
    WmfWriter& Brush(unsigned style, std::uint32_t color);
    WmfWriter& Font(int height, int weight, bool italic, unsigned charset, const std::string& face, int escapement = 0);
    WmfWriter& Select(unsigned index);
    WmfWriter& Rectangle(int left, int top, int right, int bottom);
    WmfWriter& TextOut(int x, int y, const std::string& text);
    Bytes Finish(bool endRecord = true) const;

private:
    Bytes records_;
    unsigned objects_;
    unsigned inch_;
    std::vector<int> box_;
};

// An EMF: the header (bounds and frame, a reference device of 1000 x 1000
// pixels on 250 x 250 mm: four pixels a millimetre), then records.
class EmfWriter {
public:
    explicit EmfWriter(std::initializer_list<int> frame = {0, 0, 2540, 2540}, unsigned handles = 16);
    // A record of the given type; payload after its type and size.
    EmfWriter& Record(std::uint32_t type, const Bytes& payload);
    EmfWriter& Sized(std::uint32_t type, std::uint32_t size, const Bytes& payload);
    EmfWriter& Ints(std::uint32_t type, std::initializer_list<std::int64_t> values);
    Bytes Finish(bool endRecord = true) const;

private:
    Bytes records_;
    std::vector<int> frame_;
    unsigned handles_;
    std::uint32_t count_ = 0;
};

// A bitmap: BITMAPINFOHEADER, then rows of 24-bit pixels (bottom row first).
Bytes Dib24(int width, int height, std::uint8_t seed);

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes; // values unescaped
    std::string text;                              // content, unescaped
};

// Reads an XML document strictly (one root, balanced, quoted attributes,
// known entities, valid UTF-8, no characters XML forbids). Returns false
// with a reason when it is not well-formed; elements in document order.
bool ReadXml(const std::string& xml, std::vector<Element>& elements, std::string& reason);

// Renders and checks: the SVG (when drawn) must be well-formed XML with an
// <svg> root. Fails the current test otherwise.
struct Rendered {
    SvgResult result;
    std::string svg;
    std::vector<Element> elements;
    // The elements named name, in order.
    std::vector<const Element*> All(const std::string& name) const;
    const Element* First(const std::string& name) const;
};
Rendered Render(Format format, const Bytes& data);

std::vector<unsigned char> DecodeBase64(const std::string& text);

} // namespace qrvl::metafile::test
