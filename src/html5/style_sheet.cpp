#include "html5/style_sheet.h"

#include <algorithm>

namespace qrvl::html5 {
namespace {

bool Before(const LookStyle& a, const LookStyle& b) {
    if (a.character != b.character) return !a.character;
    return a.number < b.number;
}

} // namespace

void AddStyle(StyleSheet& sheet, const LookStyle& style) {
    sheet.styles.push_back(style);
    sheet.resolved = false;
}

void ResolveStyles(StyleSheet& sheet) {
    if (sheet.resolved) return;
    sheet.resolved = true;
    std::stable_sort(sheet.styles.begin(), sheet.styles.end(), Before);
    std::vector<LookStyle> unique;
    for (LookStyle& s : sheet.styles) {
        if (!unique.empty() && unique.back().character == s.character && unique.back().number == s.number)
            unique.back() = s;
        else
            unique.push_back(s);
    }
    sheet.styles.swap(unique);
    for (LookStyle& s : sheet.styles) {
        // The chain from the style up, then applied from its far end down.
        const LookStyle* chain[MaxStyleChain];
        int length = 0;
        for (const LookStyle* at = &s; at && length < MaxStyleChain;) {
            chain[length++] = at;
            if (at->basedOn < 0 || at->basedOn == at->number) break;
            const LookStyle* next = FindStyle(sheet, s.character, at->basedOn);
            bool seen = false;
            for (int k = 0; k < length; ++k) seen = seen || chain[k] == next;
            at = seen ? nullptr : next;
        }
        s.fullChr = CharLook{};
        s.fullPara = ParaLook{};
        s.fullSet = 0;
        s.fullSpans = 0;
        for (int k = length - 1; k >= 0; --k) {
            OverlayChar(s.fullChr, chain[k]->chr, chain[k]->set);
            OverlayPara(s.fullPara, chain[k]->para, chain[k]->set);
            s.fullSet |= chain[k]->set;
            s.fullSpans = static_cast<std::uint16_t>(s.fullSpans | chain[k]->spans);
        }
        s.fullChr.charStyle = s.character ? s.number : -1;
    }
}

const LookStyle* FindStyle(const StyleSheet& sheet, bool character, std::int32_t number) {
    LookStyle key;
    key.character = character;
    key.number = number;
    auto it = std::lower_bound(sheet.styles.begin(), sheet.styles.end(), key, Before);
    return it != sheet.styles.end() && it->character == character && it->number == number ? &*it : nullptr;
}

void AppendClassName(std::string& out, const LookStyle& style) {
    out += style.character ? "cs" : "s";
    out += std::to_string(style.number);
}

void AppendFontClassName(std::string& out, std::int32_t font) {
    out += 'f';
    out += std::to_string(font);
}

std::string StyleRules(StyleSheet& sheet, const LookTables& tables, const CharLook& bodyChr, const ParaLook& bodyPara) {
    ResolveStyles(sheet);
    std::string css;
    CharLook noBase;
    noBase.font = -2; // no font: the body names the default font
    std::string decls;
    AppendCharDecls(decls, bodyChr, noBase, tables, true);
    if (!decls.empty()) {
        css += "body{";
        css += decls;
        css += "}\n";
    }
    // Paragraphs and headings look as the document says, not as a
    // browser's defaults would have them.
    css += "p,h1,h2,h3,h4,h5,h6{margin:0;font-size:1em;font-weight:normal";
    AppendParaDecls(css, bodyPara, ParaLook{}, tables);
    css += "}\n"; // A list draws its items' indents: a style's are not added to them.
    css += "li p{margin-left:0!important;text-indent:0!important}\n";
    for (LookStyle& s : sheet.styles) {
        decls.clear();
        if (s.character) {
            AppendCharDecls(decls, s.fullChr, CharLook{}, tables, false, s.fullSet & CharFields);
        } else {
            AppendParaDecls(decls, s.fullPara, bodyPara, tables);
            AppendCharDecls(decls, s.fullChr, bodyChr, tables, true);
        }
        s.rule = !decls.empty();
        if (!s.rule) continue;
        css += '.';
        AppendClassName(css, s);
        css += '{';
        css += decls;
        css += "}\n";
    }
    // A class per font, for text in a font other than its paragraph's:
    // after the styles' classes, so that it wins over a character style's.
    for (const FontFace& face : tables.fonts) {
        if (face.family.empty()) continue;
        css += '.';
        AppendFontClassName(css, face.number);
        css += "{font-family:";
        css += face.family;
        css += "}\n";
    }
    return css;
}

} // namespace qrvl::html5
