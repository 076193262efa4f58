#include "html5/picture_writer.h"

#include <algorithm>
#include <cmath>

#include "html5/escape.h"
#include "html5/markdown_text.h"
#include "html5/picture_type.h"
#include "metafile/svg.h"

namespace qrvl::html5 {
namespace {

// The start of a picture's markup, up to its address: "<img src=\"" in a
// page, "![alt](" in Markdown (whose description comes first).
void OpenImage(const PictureWriter& w, std::string_view alt, std::string& out) {
    if (!w.markdown) {
        out += "<img src=\"";
        return;
    }
    out += "![";
    LinePlace place = LinePlace::Inside;
    AppendMarkdownText(out, alt, place);
    out += "](";
}

// The attributes after src: alt, width, height.
void AppendRest(const PictureInfo& info, std::string_view alt, std::string& out) {
    AppendAttribute(out, "alt", alt);
    if (info.width != 0 && info.height != 0) {
        out += " width=\"";
        out += std::to_string(info.width);
        out += "\" height=\"";
        out += std::to_string(info.height);
        out += '"';
    }
    out += '>';
}

// The end of a picture's markup after its address.
void CloseImage(const PictureWriter& w, const PictureInfo& info, std::string_view alt, std::string& out) {
    if (w.markdown) {
        out += ')';
        return;
    }
    out += '"';
    AppendRest(info, alt, out);
}

// A picture linked by a URL of the caller's.
void WriteLinked(const PictureWriter& w, const PictureInfo& info, std::string_view alt, const char* url,
                 std::string& out) {
    if (w.markdown) {
        OpenImage(w, alt, out);
        AppendMarkdownDestination(out, url);
        out += ')';
        return;
    }
    out += "<img";
    AppendAttribute(out, "src", url);
    AppendRest(info, alt, out);
}

// The most SVG a drawn metafile may become in a page: past it the picture
// is given up for the placeholder, so that the SVG, its base64 and the
// held metafile together stay within the profile's memory.
constexpr std::size_t DrawnSvgLimit = 16u << 20;

// A held metafile drawn as SVG; false when nothing in it could be drawn, or
// its drawing would pass DrawnSvgLimit. The picture's size, when the
// document gives none, is the metafile's own.
bool DrawMetafile(const PictureWriter& w, PictureInfo& info, std::string& svg) {
    if (!w.matches || !IsMetafile(w.info.format)) return false;
    const auto format = w.info.format == PictureFormat::Emf ? metafile::Format::Emf : metafile::Format::Wmf;
    const metafile::SvgResult drawn = metafile::RenderSvg(format, reinterpret_cast<const unsigned char*>(w.held.data()),
                                                          w.held.size(), svg, DrawnSvgLimit);
    if (drawn.full) {
        svg.clear();
        svg.shrink_to_fit();
        return false;
    }
    if (!drawn.drawn) return false;
    info = w.info;
    if ((info.width == 0 || info.height == 0) && drawn.width >= 1 && drawn.height >= 1) {
        info.width = static_cast<std::uint32_t>(std::lround(drawn.width));
        info.height = static_cast<std::uint32_t>(std::lround(drawn.height));
    }
    return true;
}

// A drawn metafile in the page: an SVG data: URI.
void WriteDrawnMetafile(const PictureWriter& w, const PictureInfo& info, const std::string& svg, std::string& out) {
    OpenImage(w, w.alt, out);
    out += "data:image/svg+xml;base64,";
    Base64Encoder encoder;
    Base64Append(encoder, reinterpret_cast<const unsigned char*>(svg.data()), svg.size(), out);
    Base64Finish(encoder, out);
    CloseImage(w, info, w.alt, out);
}

// The file header a bitmap's bytes need in front, if any.
std::string BitmapHeader(const PictureWriter& w) {
    const auto* head = reinterpret_cast<const unsigned char*>(w.head.data());
    if (w.info.format == PictureFormat::Dib && !HasBmpFileHeader(head, w.head.size())) {
        unsigned char header[14];
        MakeBmpFileHeader(head, w.head.size(), header);
        return std::string(reinterpret_cast<const char*>(header), sizeof header);
    }
    if (w.info.format == PictureFormat::Ddb) {
        unsigned char header[MaxDdbHeaderSize];
        const std::size_t n = MakeDdbHeader(w.info.ddb, header);
        return std::string(reinterpret_cast<const char*>(header), n);
    }
    return {};
}

// Whether the picture can be shown as its own bytes (after its header).
bool Showable(const PictureWriter& w) {
    if (!w.matches || !IsShownAsIs(w.info.format)) return false;
    if (w.info.format == PictureFormat::Ddb) {
        unsigned char header[MaxDdbHeaderSize];
        return MakeDdbHeader(w.info.ddb, header) != 0;
    }
    return true;
}

void WritePlaceholder(const PictureWriter& w, std::string& out) {
    std::string alt = "picture (";
    alt += w.matches ? PictureFormatName(w.info.format) : "unreadable";
    alt += ')';
    if (!w.alt.empty()) {
        alt += ": ";
        alt += w.alt;
    }
    OpenImage(w, alt, out);
    out += PlaceholderUri(w.info.width, w.info.height);
    CloseImage(w, w.info, alt, out);
}

// The first bytes are all here (or the picture ended): decide how it is written.
void Decide(PictureWriter& w, std::string& out) {
    w.matches = SignatureMatches(w.info.format, reinterpret_cast<const unsigned char*>(w.head.data()), w.head.size());
    if (w.callback) {
        w.mode = PictureWriter::Mode::Holding;
        if (Showable(w)) w.held = BitmapHeader(w);
        w.held += w.head;
    } else if (Showable(w)) {
        w.mode = PictureWriter::Mode::Streaming;
        OpenImage(w, w.alt, out);
        out += "data:";
        out += PictureMimeType(w.info.format);
        out += ";base64,";
        const std::string header = BitmapHeader(w);
        Base64Append(w.base64, reinterpret_cast<const unsigned char*>(header.data()), header.size(), out);
        Base64Append(w.base64, reinterpret_cast<const unsigned char*>(w.head.data()), w.head.size(), out);
    } else if (w.matches && IsMetafile(w.info.format)) {
        w.mode = PictureWriter::Mode::Holding; // to be drawn
        w.held = w.head;
    } else {
        w.mode = PictureWriter::Mode::Dropping;
    }
    w.head.clear();
}

// Hands the held picture to the callback and links the URL it returns.
void WriteThroughCallback(PictureWriter& w, std::string& out) {
    PictureFile file;
    file.data = reinterpret_cast<const unsigned char*>(w.held.data());
    file.size = w.held.size();
    file.number = w.count;
    file.linked = Showable(w);
    // Bytes that are not what the document says are never labelled as that.
    file.mimeType = w.matches ? PictureMimeType(w.info.format) : PictureMimeType(PictureFormat::None);
    file.extension = w.matches ? PictureExtension(w.info.format) : PictureExtension(PictureFormat::None);
    if (w.info.format == PictureFormat::Ddb && !file.linked) {
        file.mimeType = PictureMimeType(PictureFormat::None); // bits with no header are no .bmp
        file.extension = PictureExtension(PictureFormat::None);
    }
    const char* url = w.callback(w.callbackUser, file);
    // A metafile that can be drawn: its SVG beside it, linked instead.
    PictureInfo drawnInfo;
    std::string svg;
    if (!file.linked && DrawMetafile(w, drawnInfo, svg)) {
        PictureFile drawn;
        drawn.data = reinterpret_cast<const unsigned char*>(svg.data());
        drawn.size = svg.size();
        drawn.mimeType = "image/svg+xml";
        drawn.extension = "svg";
        drawn.number = w.count;
        drawn.linked = true;
        url = w.callback(w.callbackUser, drawn);
        if (url == nullptr) {
            WritePlaceholder(w, out);
            return;
        }
        WriteLinked(w, drawnInfo, w.alt, url, out);
        return;
    }
    if (!file.linked || url == nullptr) {
        WritePlaceholder(w, out);
        return;
    }
    WriteLinked(w, w.info, w.alt, url, out);
}

// A held metafile without a callback: drawn, else the placeholder.
void WriteHeldMetafile(const PictureWriter& w, std::string& out) {
    PictureInfo info;
    std::string svg;
    if (DrawMetafile(w, info, svg)) {
        WriteDrawnMetafile(w, info, svg, out);
    } else {
        WritePlaceholder(w, out);
    }
}

} // namespace

std::string PlaceholderUri(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) width = height = 96;
    const std::string w = std::to_string(width), h = std::to_string(height);
    // Percent-encoded where a URL may not hold the character as it is.
    std::string uri = "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='";
    uri += w + "'%20height='" + h + "'%20viewBox='0%200%20" + w + "%20" + h + "'%3E";
    uri += "%3Crect%20x='0.5'%20y='0.5'%20width='" + std::to_string(width > 1 ? width - 1 : 1) + "'%20height='" +
           std::to_string(height > 1 ? height - 1 : 1) + "'%20fill='none'%20stroke='gray'/%3E%3C/svg%3E";
    return uri;
}

void PictureEnter(PictureWriter& w, const PictureInfo& info, std::string&) {
    ++w.count;
    w.mode = PictureWriter::Mode::Deciding;
    w.alt.assign(info.alt);
    w.info = info;
    w.info.alt = {};
    w.head.clear();
    w.held.clear();
    w.matches = false;
    w.tooLarge = false;
    w.base64 = Base64Encoder{};
}

void PictureData(PictureWriter& w, const unsigned char* bytes, std::size_t size, std::string& out) {
    if (w.mode == PictureWriter::Mode::Deciding) {
        const std::size_t take = std::min(size, SignatureSize - w.head.size());
        w.head.append(reinterpret_cast<const char*>(bytes), take);
        bytes += take;
        size -= take;
        if (w.head.size() < SignatureSize) return;
        Decide(w, out);
    }
    switch (w.mode) {
    case PictureWriter::Mode::Streaming: Base64Append(w.base64, bytes, size, out); break;
    case PictureWriter::Mode::Holding:
        if (w.tooLarge) break;
        if (w.held.size() + size > MaxHeldPicture) {
            w.tooLarge = true;
            w.held.clear();
            w.held.shrink_to_fit();
            break;
        }
        w.held.append(reinterpret_cast<const char*>(bytes), size);
        break;
    default: break;
    }
}

void PictureLeave(PictureWriter& w, std::string& out) {
    if (w.mode == PictureWriter::Mode::Deciding) Decide(w, out);
    switch (w.mode) {
    case PictureWriter::Mode::Streaming:
        Base64Finish(w.base64, out);
        CloseImage(w, w.info, w.alt, out);
        break;
    case PictureWriter::Mode::Holding:
        if (w.tooLarge)
            WritePlaceholder(w, out);
        else if (w.callback)
            WriteThroughCallback(w, out);
        else
            WriteHeldMetafile(w, out);
        break;
    default: WritePlaceholder(w, out); break;
    }
    w.held.clear();
    if (w.held.capacity() > SignatureSize * 1024) w.held.shrink_to_fit();
    w.mode = PictureWriter::Mode::Deciding;
}

} // namespace qrvl::html5
