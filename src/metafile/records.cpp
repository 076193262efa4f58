#include "metafile/records.h"

#include "metafile/xml_out.h"

namespace qrvl::metafile {

void PlayRecords(Canvas& canvas, const Bytes& data, std::size_t at, const RecordHead& head, PlayRecord play) {
    for (std::size_t records = 0; at < data.size; ++records) {
        if (Full(canvas)) canvas.full = true;
        if (records == RecordLimit || canvas.full || data.size - at < head.bytes) break;
        std::uint64_t bytes = static_cast<std::uint64_t>(data.U32(at + head.sizeAt)) * head.sizeUnit;
        std::uint32_t type = head.wideType ? data.U32(at + head.typeAt) : data.U16(at + head.typeAt);
        if (bytes < head.bytes || bytes > data.size - at) break; // longer than the data
        if (type == head.endOfFile) return;
        BodyMark before = MarkBody(canvas);
        play(canvas, Bytes{data.p + at, static_cast<std::size_t>(bytes)}, type);
        if (Full(canvas)) {
            ResetBody(canvas, before); // the element that went over the limit goes
            canvas.full = true;
            break;
        }
        at += static_cast<std::size_t>(bytes);
    }
    canvas.complete = false; // stopped early, or no end-of-file record
}

Font ReadLogFont(const Bytes& r, std::size_t at, bool wide) {
    auto integer = [&](std::size_t i) -> std::int32_t {
        return wide ? static_cast<std::int32_t>(r.U32(at + 4 * i)) : static_cast<std::int16_t>(r.U16(at + 2 * i));
    };
    Font font;
    font.height = integer(0);
    font.escapement = integer(2);
    font.weight = integer(4);
    const std::size_t flags = at + 5 * (wide ? 4 : 2);
    font.italic = r.U8(flags) != 0;
    font.underline = r.U8(flags + 1) != 0;
    font.strikeOut = r.U8(flags + 2) != 0;
    font.charset = static_cast<int>(r.U8(flags + 3));
    font.family = static_cast<int>(r.U8(flags + 7));
    const std::size_t unit = wide ? 2 : 1, face = flags + 8;
    for (std::size_t i = 0; i < 32 && face + unit * (i + 1) <= r.size; ++i) {
        const std::size_t c = face + unit * i;
        const char32_t ch = wide ? r.U16(c) : Cp1252(static_cast<unsigned char>(r.U8(c)));
        if (ch == 0) break;
        AppendFaceCharacter(font.face, ch);
    }
    return font;
}

} // namespace qrvl::metafile
