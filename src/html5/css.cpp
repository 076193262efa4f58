#include "html5/css.h"

#include <algorithm>

#include "codepage/codepage.h"

namespace qrvl::html5 {
namespace {

// The longest font name kept, in characters.
constexpr std::size_t MaxFontName = 64;

// Characters a font name keeps: letters, digits, spaces and a few marks
// that no CSS or HTML context gives a meaning inside a quoted string.
// Quotes, backslashes, '<', '>', '&', ';', braces, parentheses and controls
// are dropped.
bool KeepInFontName(char32_t cp) {
    if (cp >= 0xA0) return rtf::IsHtmlSafeCodePoint(cp) && cp != 0x2028 && cp != 0x2029 && cp != 0xFEFF;
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) return true;
    switch (cp) {
    case ' ':
    case '-':
    case '_':
    case '.':
    case ',':
    case '+':
    case '@': return true;
    default: return false;
    }
}

// Whether a family name may stand unquoted: words of ASCII letters,
// digits, '-' and '_' that start with a letter, none of them a keyword.
bool IsBareFamilyName(std::string_view name) {
    constexpr std::string_view Keywords[] = {"serif",     "sans-serif", "monospace", "cursive", "fantasy",
                                             "system-ui", "inherit",    "initial",   "unset",   "revert",
                                             "default",   "math",       "emoji",     "fangsong"};
    while (!name.empty()) {
        const std::string_view word = name.substr(0, name.find(' '));
        name.remove_prefix(std::min(name.size(), word.size() + 1));
        const char first = word.empty() ? '0' : word.front();
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
        std::string lower;
        for (char c : word) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        for (std::string_view k : Keywords)
            if (lower == k || lower.rfind("ui-", 0) == 0) return false;
    }
    return true;
}

constexpr std::string_view Generic[] = {"", "serif", "sans-serif", "monospace", "cursive", "fantasy"};

void Separate(std::string& out) {
    if (!out.empty() && out.back() != '{') out += ';';
}

std::uint32_t CharBack(const CharLook& c, const LookTables& t) {
    const std::uint32_t highlight = ColorOf(t, c.highlight);
    if (highlight != AutoColor) return highlight;
    if (c.shading > 0) return Shade(ColorOf(t, c.pattern), ColorOf(t, c.back), c.shading);
    return ColorOf(t, c.back);
}

std::uint32_t AreaBack(std::uint16_t back, std::uint16_t pattern, std::int16_t shading, const LookTables& t) {
    if (shading > 0) return Shade(ColorOf(t, pattern), ColorOf(t, back), shading);
    return ColorOf(t, back);
}

void AppendBack(std::string& out, std::uint32_t rgb) {
    Separate(out);
    out += "background-color:";
    if (rgb == AutoColor)
        out += "transparent";
    else
        AppendColor(out, rgb);
}

// Two decimals at most, trailing zeros dropped.
void AppendHundredths(std::string& out, std::int64_t hundredths) {
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char digits[24];
    int n = 0;
    std::int64_t whole = hundredths / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0 && n < 24);
    while (n > 0) out += digits[--n];
    const auto frac = static_cast<int>(hundredths % 100);
    if (frac == 0) return;
    out += '.';
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) out += static_cast<char>('0' + frac % 10);
}

void AppendBorder(std::string& out, const char* side, const Border& b, const LookTables& t) {
    Separate(out);
    out += "border";
    if (side) {
        out += '-';
        out += side;
    }
    out += ':';
    if (b.style == BorderNone) {
        out += "none";
        return;
    }
    std::int64_t width = b.width > 0 ? b.width : 10;
    if (b.style == BorderDouble) width = std::max<std::int64_t>(width * 3, 45);
    AppendPoints(out, width);
    constexpr const char* Styles[] = {"none", "solid", "double", "dotted", "dashed"};
    out += ' ';
    out += Styles[b.style < 5 ? b.style : 1];
    const std::uint32_t rgb = ColorOf(t, b.color);
    if (rgb != AutoColor) {
        out += ' ';
        AppendColor(out, rgb);
    }
}

constexpr const char* SideNames[] = {"top", "left", "bottom", "right"};

// Four sides alike: one "border" declaration says it.
bool SameBorders(const Border* b) { return b[0] == b[1] && b[0] == b[2] && b[0] == b[3]; }

std::int32_t FontOf(const CharLook& c, const LookTables& t) { return c.font == -1 ? t.defaultFont : c.font; }

} // namespace

std::string FontFamilyValue(std::string_view name, int codePage, GenericFamily family) {
    rtf::ByteDecoder decoder;
    rtf::DecoderReset(decoder, codePage > 0 && rtf::IsSupportedCodePage(codePage) ? codePage : 1252);
    std::string kept;
    std::size_t count = 0;
    bool space = false;
    auto keep = [&](char32_t cp) {
        if (!KeepInFontName(cp) || count >= MaxFontName) return;
        if (cp == ' ') {
            space = !kept.empty();
            return;
        }
        if (space) {
            kept += ' ';
            ++count;
            space = false;
        }
        char utf8[4];
        kept.append(utf8, static_cast<std::size_t>(rtf::EncodeUtf8(cp, utf8)));
        ++count;
    };
    char32_t cps[2];
    for (char c : name) {
        const int n = rtf::DecodeByte(decoder, static_cast<unsigned char>(c), cps);
        for (int k = 0; k < n; ++k) keep(cps[k]);
    }
    const int n = rtf::DecoderFlush(decoder, cps);
    for (int k = 0; k < n; ++k) keep(cps[k]);
    std::string value;
    if (!kept.empty()) {
        const bool bare = IsBareFamilyName(kept);
        if (!bare) value += '\'';
        value += kept;
        if (!bare) value += '\'';
    }
    const std::string_view generic = Generic[family < std::size(Generic) ? family : 0];
    if (!generic.empty()) {
        if (!value.empty()) value += ',';
        value += generic;
    }
    return value;
}

void SortFaces(std::vector<FontFace>& fonts) {
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const FontFace& a, const FontFace& b) { return a.number < b.number; });
    std::vector<FontFace> unique;
    for (FontFace& f : fonts) {
        if (!unique.empty() && unique.back().number == f.number)
            unique.back() = std::move(f);
        else
            unique.push_back(std::move(f));
    }
    fonts.swap(unique);
}

const FontFace* FindFace(const LookTables& tables, std::int32_t number) {
    auto it = std::lower_bound(tables.fonts.begin(), tables.fonts.end(), number,
                               [](const FontFace& f, std::int32_t n) { return f.number < n; });
    return it != tables.fonts.end() && it->number == number ? &*it : nullptr;
}

std::uint32_t ColorOf(const LookTables& tables, std::uint16_t index) {
    return index < tables.colors.size() ? tables.colors[index] : AutoColor;
}

std::uint32_t Shade(std::uint32_t pattern, std::uint32_t back, std::int32_t shading) {
    if (pattern == AutoColor) pattern = 0x000000;
    if (back == AutoColor) back = 0xFFFFFF;
    const std::uint32_t s = static_cast<std::uint32_t>(std::clamp(shading, 0, 10000));
    std::uint32_t rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t p = (pattern >> shift) & 0xFF, b = (back >> shift) & 0xFF;
        rgb |= ((p * s + b * (10000 - s) + 5000) / 10000) << shift;
    }
    return rgb;
}

void AppendColor(std::string& out, std::uint32_t rgb) {
    constexpr char Hex[] = "0123456789abcdef";
    out += '#';
    for (int shift = 20; shift >= 0; shift -= 4) out += Hex[(rgb >> shift) & 0xF];
}

void AppendPoints(std::string& out, std::int64_t twips) {
    if (twips == 0) {
        out += '0';
        return;
    }
    AppendHundredths(out, twips * 5);
    out += "pt";
}

void AppendCharDecls(std::string& out, const CharLook& want, const CharLook& base, const LookTables& tables,
                     bool inheritedOnly, std::uint32_t force) {
    if (force == 0 && want == base) return;
    const std::int32_t font = FontOf(want, tables);
    if ((force & FieldFont) || font != FontOf(base, tables)) {
        const FontFace* face = FindFace(tables, font);
        if (face && !face->family.empty()) {
            Separate(out);
            out += "font-family:";
            out += face->family;
        }
    }
    if ((force & FieldSize) || want.size != base.size) {
        Separate(out);
        out += "font-size:";
        AppendPoints(out, std::int64_t{want.size} * 10);
    }
    const std::uint32_t color = ColorOf(tables, want.color);
    if ((force & FieldColor) || color != ColorOf(tables, base.color)) {
        Separate(out);
        out += "color:";
        if (color == AutoColor)
            out += "initial";
        else
            AppendColor(out, color);
    }
    if ((force & FieldCaps) || want.caps != base.caps) {
        Separate(out);
        out += want.caps ? "text-transform:uppercase" : "text-transform:none";
    }
    if ((force & FieldSpacing) || want.spacing != base.spacing) {
        Separate(out);
        out += "letter-spacing:";
        if (want.spacing == 0)
            out += "normal";
        else
            AppendPoints(out, want.spacing);
    }
    if (inheritedOnly) return;
    const std::uint32_t back = CharBack(want, tables);
    if ((force & (FieldBack | FieldHighlight | FieldShading | FieldPattern)) || back != CharBack(base, tables))
        AppendBack(out, back);
    if ((force & FieldShift) || want.shift != base.shift) {
        Separate(out);
        out += "vertical-align:";
        if (want.shift == 0)
            out += "baseline";
        else
            AppendPoints(out, std::int64_t{want.shift} * 10);
    }
}

void AppendParaDecls(std::string& out, const ParaLook& want, const ParaLook& base, const LookTables& tables) {
    if (want == base) return; // most paragraphs: nothing to compare field by field
    if (want.align != base.align) {
        constexpr const char* Aligns[] = {"left", "center", "right", "justify"};
        Separate(out);
        out += "text-align:";
        out += Aligns[want.align < 4 ? want.align : 0];
    }
    struct Length {
        const char* name;
        std::int32_t ParaLook::*field;
    };
    constexpr Length Lengths[] = {
        {"margin-top:", &ParaLook::before},  {"margin-bottom:", &ParaLook::after}, {"margin-left:", &ParaLook::left},
        {"margin-right:", &ParaLook::right}, {"text-indent:", &ParaLook::first},
    };
    for (const Length& l : Lengths) {
        if (want.*l.field == base.*l.field) continue;
        Separate(out);
        out += l.name;
        AppendPoints(out, want.*l.field);
    }
    if (want.line != base.line || want.lineMultiple != base.lineMultiple) {
        Separate(out);
        out += "line-height:";
        if (want.line == 0) {
            out += "normal";
        } else if (want.lineMultiple) {
            // A multiple of a single line, which is about 1.15 of the size.
            const std::int64_t line = want.line < 0 ? -std::int64_t{want.line} : want.line;
            AppendHundredths(out, (line * 115 + 120) / 240);
        } else {
            AppendPoints(out, want.line < 0 ? -std::int64_t{want.line} : want.line);
        }
    }
    if (want.pageBreak != base.pageBreak) {
        Separate(out);
        out += want.pageBreak ? "break-before:page" : "break-before:auto";
    }
    const std::uint32_t back = AreaBack(want.back, want.pattern, want.shading, tables);
    if (back != AreaBack(base.back, base.pattern, base.shading, tables)) AppendBack(out, back);
    if (SameBorders(want.borders) && !(want.borders[0] == base.borders[0]) && !(want.borders[1] == base.borders[1]) &&
        !(want.borders[2] == base.borders[2]) && !(want.borders[3] == base.borders[3])) {
        AppendBorder(out, nullptr, want.borders[0], tables);
        return;
    }
    for (int s = 0; s < 4; ++s)
        if (!(want.borders[s] == base.borders[s])) AppendBorder(out, SideNames[s], want.borders[s], tables);
}

void AppendCellDecls(std::string& out, const CellLook& cell, const LookTables& tables) {
    const std::uint32_t back = AreaBack(cell.back, cell.pattern, cell.shading, tables);
    if (back != AutoColor) AppendBack(out, back);
    if (SameBorders(cell.borders) && cell.borders[0].style != BorderNone) {
        AppendBorder(out, nullptr, cell.borders[0], tables);
        return;
    }
    for (int s = 0; s < 4; ++s)
        if (cell.borders[s].style != BorderNone) AppendBorder(out, SideNames[s], cell.borders[s], tables);
}

} // namespace qrvl::html5
