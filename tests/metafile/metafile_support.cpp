#include "metafile_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qrvl::metafile::test {

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

WmfWriter::WmfWriter(unsigned objects, unsigned inch, std::initializer_list<int> box)
    : objects_(objects), inch_(inch), box_(box) {}

WmfWriter& WmfWriter::Words(unsigned function, std::initializer_list<int> words) {
    Bytes payload;
    for (int w : words) Put16(payload, static_cast<unsigned>(w) & 0xFFFF);
    return Raw(function, payload);
}

WmfWriter& WmfWriter::Raw(unsigned function, const Bytes& payload) {
    Bytes padded = payload;
    if (padded.size() % 2) padded.push_back(0);
    return Sized(static_cast<std::uint32_t>(3 + padded.size() / 2), function, padded);
}

WmfWriter& WmfWriter::Sized(std::uint32_t sizeInWords, unsigned function, const Bytes& payload) {
    Put32(records_, sizeInWords);
    Put16(records_, function);
    records_.insert(records_.end(), payload.begin(), payload.end());
    return *this;
}

WmfWriter& WmfWriter::Window(int x, int y, int width, int height) {
    Words(0x020B, {y, x});
    return Words(0x020C, {height, width});
}

WmfWriter& WmfWriter::Pen(unsigned style, int width, std::uint32_t color) {
    return Words(0x02FA,
                 {static_cast<int>(style), width, 0, static_cast<int>(color & 0xFFFF), static_cast<int>(color >> 16)});
}

WmfWriter& WmfWriter::Brush(unsigned style, std::uint32_t color) {
    return Words(0x02FC, {static_cast<int>(style), static_cast<int>(color & 0xFFFF), static_cast<int>(color >> 16), 0});
}

WmfWriter& WmfWriter::Font(int height, int weight, bool italic, unsigned charset, const std::string& face,
                           int escapement) {
    Bytes payload;
    Put16(payload, static_cast<unsigned>(height) & 0xFFFF);
    Put16(payload, 0);
    Put16(payload, static_cast<unsigned>(escapement) & 0xFFFF);
    Put16(payload, 0);
    Put16(payload, static_cast<unsigned>(weight));
    payload.push_back(italic ? 1 : 0);
    payload.push_back(0);
    payload.push_back(0);
    payload.push_back(static_cast<unsigned char>(charset));
    payload.insert(payload.end(), {0, 0, 0, 0x20}); // precisions, quality, a swiss family
    payload.insert(payload.end(), face.begin(), face.end());
    payload.push_back(0);
    return Raw(0x02FB, payload);
}

WmfWriter& WmfWriter::Select(unsigned index) { return Words(0x012D, {static_cast<int>(index)}); }

WmfWriter& WmfWriter::Rectangle(int left, int top, int right, int bottom) {
    return Words(0x041B, {bottom, right, top, left});
}

WmfWriter& WmfWriter::TextOut(int x, int y, const std::string& text) {
    Bytes payload;
    Put16(payload, static_cast<unsigned>(text.size()));
    payload.insert(payload.end(), text.begin(), text.end());
    if (text.size() % 2) payload.push_back(0);
    Put16(payload, static_cast<unsigned>(y) & 0xFFFF);
    Put16(payload, static_cast<unsigned>(x) & 0xFFFF);
    return Raw(0x0521, payload);
}

Bytes WmfWriter::Finish(bool endRecord) const {
    Bytes out;
    if (inch_ != 0) {
        Put32(out, 0x9AC6CDD7u);
        Put16(out, 0);
        for (int v : box_) Put16(out, static_cast<unsigned>(v) & 0xFFFF);
        Put16(out, inch_);
        Put32(out, 0);
        Put16(out, 0); // checksum, not checked
    }
    Bytes records = records_;
    if (endRecord) {
        Put32(records, 3);
        Put16(records, 0);
    }
    Put16(out, 1); // in memory
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, static_cast<std::uint32_t>((18 + records.size()) / 2));
    Put16(out, objects_);
    Put32(out, 0);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

EmfWriter::EmfWriter(std::initializer_list<int> frame, unsigned handles) : frame_(frame), handles_(handles) {}

EmfWriter& EmfWriter::Record(std::uint32_t type, const Bytes& payload) {
    Bytes padded = payload;
    while (padded.size() % 4) padded.push_back(0);
    return Sized(type, static_cast<std::uint32_t>(8 + padded.size()), padded);
}

EmfWriter& EmfWriter::Sized(std::uint32_t type, std::uint32_t size, const Bytes& payload) {
    Put32(records_, type);
    Put32(records_, size);
    records_.insert(records_.end(), payload.begin(), payload.end());
    ++count_;
    return *this;
}

EmfWriter& EmfWriter::Ints(std::uint32_t type, std::initializer_list<std::int64_t> values) {
    Bytes payload;
    for (std::int64_t v : values) Put32(payload, static_cast<std::uint32_t>(v));
    return Record(type, payload);
}

Bytes EmfWriter::Finish(bool endRecord) const {
    Bytes records = records_;
    if (endRecord) {
        Put32(records, 14);
        Put32(records, 20);
        Put32(records, 0);
        Put32(records, 0);
        Put32(records, 20);
    }
    Bytes out;
    Put32(out, 1);
    Put32(out, 88);
    // Bounds in device pixels: the frame at four pixels a millimetre.
    for (int v : frame_) Put32(out, static_cast<std::uint32_t>(v * 4 / 100));
    for (int v : frame_) Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, 0x464D4520u);
    Put32(out, 0x10000);
    Put32(out, static_cast<std::uint32_t>(88 + records.size()));
    Put32(out, count_ + 2);
    Put16(out, handles_);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 1000);
    Put32(out, 1000);
    Put32(out, 250);
    Put32(out, 250);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes Dib24(int width, int height, std::uint8_t seed) {
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, static_cast<std::uint32_t>(width));
    Put32(dib, static_cast<std::uint32_t>(height));
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    for (std::size_t i = 0; i < stride * static_cast<std::size_t>(height); ++i)
        dib.push_back(static_cast<unsigned char>(seed + i));
    return dib;
}

namespace {

struct XmlReader {
    const std::string& s;
    std::size_t i = 0;
    std::string reason;

    bool Fail(const std::string& why) {
        if (reason.empty()) reason = why + " at byte " + std::to_string(i);
        return false;
    }
    static bool NameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
               c == '_' || c == '.';
    }
    bool Name(std::string& name) {
        std::size_t start = i;
        while (i < s.size() && NameChar(s[i])) ++i;
        name = s.substr(start, i - start);
        if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
            return Fail("bad name");
        return true;
    }
    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) ++i;
    }
    // Characters up to `stop`, entities decoded, checked for XML's rules.
    bool Chars(char stop, std::string& out) {
        while (i < s.size() && s[i] != stop) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '<') return stop == '<' ? true : Fail("< in an attribute");
            if (c == '&') {
                std::size_t end = s.find(';', i);
                if (end == std::string::npos || end - i > 10) return Fail("bad entity");
                std::string entity = s.substr(i + 1, end - i - 1);
                if (entity == "amp")
                    out += '&';
                else if (entity == "lt")
                    out += '<';
                else if (entity == "gt")
                    out += '>';
                else if (entity == "quot")
                    out += '"';
                else if (entity == "apos")
                    out += '\'';
                else
                    return Fail("unknown entity &" + entity + ";");
                i = end + 1;
                continue;
            }
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return Fail("control character");
            int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0))
                return Fail("bad UTF-8");
            char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                unsigned char t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                if ((t & 0xC0) != 0x80) return Fail("bad UTF-8");
                cp = (cp << 6) | (t & 0x3F);
            }
            if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
                (cp >= 0xD800 && cp < 0xE000) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF)
                return Fail("character XML cannot hold");
            out.append(s, i, static_cast<std::size_t>(extra) + 1);
            i += static_cast<std::size_t>(extra) + 1;
        }
        return true;
    }
    bool Document(std::vector<Element>& elements) {
        std::vector<std::string> open;
        std::vector<std::size_t> openIndex;
        bool rootDone = false;
        Space();
        while (i < s.size()) {
            if (s[i] != '<') {
                std::string text;
                if (!Chars('<', text)) return false;
                if (open.empty()) {
                    for (char c : text)
                        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return Fail("text outside the root");
                } else {
                    elements[openIndex.back()].text += text;
                }
                continue;
            }
            ++i;
            if (i < s.size() && s[i] == '/') {
                ++i;
                std::string name;
                if (!Name(name)) return false;
                Space();
                if (i >= s.size() || s[i] != '>') return Fail("bad end tag");
                ++i;
                if (open.empty() || open.back() != name) return Fail("unbalanced </" + name + ">");
                open.pop_back();
                openIndex.pop_back();
                if (open.empty()) rootDone = true;
                continue;
            }
            if (rootDone) return Fail("a second root");
            Element element;
            if (!Name(element.name)) return false;
            bool selfClosing = false;
            for (;;) {
                std::size_t before = i;
                Space();
                if (i >= s.size()) return Fail("unfinished tag");
                if (s[i] == '>') {
                    ++i;
                    break;
                }
                if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
                    i += 2;
                    selfClosing = true;
                    break;
                }
                if (i == before) return Fail("no space before an attribute");
                std::string name, value;
                if (!Name(name)) return false;
                if (i + 1 >= s.size() || s[i] != '=' || (s[i + 1] != '"' && s[i + 1] != '\''))
                    return Fail("unquoted attribute");
                char quote = s[i + 1];
                i += 2;
                if (!Chars(quote, value)) return false;
                if (i >= s.size()) return Fail("unfinished attribute");
                ++i;
                if (!element.attributes.emplace(name, value).second) return Fail("attribute twice: " + name);
            }
            elements.push_back(element);
            if (selfClosing) {
                if (open.empty()) rootDone = true;
            } else {
                open.push_back(element.name);
                openIndex.push_back(elements.size() - 1);
            }
        }
        if (!open.empty()) return Fail("unclosed <" + open.back() + ">");
        if (!rootDone) return Fail("no root");
        return true;
    }
};

} // namespace

bool ReadXml(const std::string& xml, std::vector<Element>& elements, std::string& reason) {
    XmlReader reader{xml, 0, {}};
    bool ok = reader.Document(elements);
    reason = reader.reason;
    return ok;
}

std::vector<const Element*> Rendered::All(const std::string& name) const {
    std::vector<const Element*> found;
    for (const Element& e : elements)
        if (e.name == name) found.push_back(&e);
    return found;
}

const Element* Rendered::First(const std::string& name) const {
    for (const Element& e : elements)
        if (e.name == name) return &e;
    return nullptr;
}

Rendered Render(Format format, const Bytes& data) {
    Rendered r;
    r.svg = "kept:";
    r.result = RenderSvg(format, data.data(), data.size(), r.svg);
    EXPECT_EQ(r.svg.substr(0, 5), "kept:") << "what was in the string was changed";
    r.svg.erase(0, 5);
    if (!r.result.drawn) {
        EXPECT_EQ(r.svg, "") << "an SVG when nothing was drawn";
        return r;
    }
    std::string reason;
    EXPECT_TRUE(ReadXml(r.svg, r.elements, reason)) << reason << "\n" << r.svg.substr(0, 2000);
    EXPECT_FALSE(r.elements.empty());
    if (!r.elements.empty()) {
        EXPECT_EQ(r.elements[0].name, "svg");
    }
    return r;
}

std::vector<unsigned char> DecodeBase64(const std::string& text) {
    std::vector<unsigned char> out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0) continue;
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace qrvl::metafile::test
