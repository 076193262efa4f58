#include "html5/look_css.h"

#include "html5/css.h"
#include "html5/style_sheet.h"

namespace qrvl::html5 {

void LookCssStart(LookCss& css, const DocumentLook* doc) {
    css = LookCss{};
    css.doc = doc;
    if (doc && !doc->inlineOnly) css.rules = StyleRules(*doc->sheet, *doc->tables, doc->bodyText, doc->bodyPara);
}

// A paragraph's class is its style's, when the style has a rule; its style
// attribute states what its own words change.
void BlockAttributes(LookCss& css, const BlockLook& look, std::string_view& cls, std::string_view& style) {
    const DocumentLook& doc = *css.doc;
    const LookStyle* own = FindStyle(*doc.sheet, false, look.style);
    ParaLook para = look.para;
    if (look.listItem) {
        // A list draws its items' indents itself.
        const ParaLook& base = doc.inlineOnly ? ParaLook{} : own && own->rule ? own->fullPara : doc.bodyPara;
        para.left = base.left;
        para.first = base.first;
    }
    if (!(css.blockCached && para == css.block.para && look.style == css.block.style && look.text == css.block.text)) {
        css.blockCached = true;
        css.block.para = para;
        css.block.style = look.style;
        css.block.text = look.text;
        css.blockClass.clear();
        css.blockStyle.clear();
        if (doc.inlineOnly) {
            AppendParaDecls(css.blockStyle, para, ParaLook{}, *doc.tables);
            AppendCharDecls(css.blockStyle, look.text, doc.bodyText, *doc.tables, true);
        } else {
            const bool classed = own && own->rule;
            if (classed) AppendClassName(css.blockClass, *own);
            AppendParaDecls(css.blockStyle, para, classed ? own->fullPara : doc.bodyPara, *doc.tables);
        }
    }
    cls = css.blockClass;
    style = css.blockStyle;
}

// A styled span's class is its character style's and its font's; its
// style attribute states what else differs from its paragraph's text.
void SpanAttributes(LookCss& css, const SpanLook& look, std::string_view& cls, std::string_view& style) {
    if (!(css.spanCached && look == css.span)) {
        css.spanCached = true;
        css.span = look;
        const DocumentLook& doc = *css.doc;
        const CharLook& want = look.text;
        css.spanClass.clear();
        css.spanStyle.clear();
        CharLook base = look.paragraph;
        const LookStyle* charStyle = want.charStyle >= 0 ? FindStyle(*doc.sheet, true, want.charStyle) : nullptr;
        if (charStyle && charStyle->rule) {
            AppendClassName(css.spanClass, *charStyle);
            OverlayChar(base, charStyle->fullChr, charStyle->fullSet);
        }
        if (!doc.inlineOnly) {
            // Another font by its class.
            const std::int32_t font = want.font == -1 ? doc.tables->defaultFont : want.font;
            const std::int32_t shown = base.font == -1 ? doc.tables->defaultFont : base.font;
            const FontFace* face = font != shown ? FindFace(*doc.tables, font) : nullptr;
            if (face && !face->family.empty()) {
                if (!css.spanClass.empty()) css.spanClass += ' ';
                AppendFontClassName(css.spanClass, font);
                base.font = font;
            }
        }
        AppendCharDecls(css.spanStyle, want, base, *doc.tables, false);
    }
    cls = css.spanClass;
    style = css.spanStyle;
}

std::string_view CellStyle(LookCss& css, const CellLook& look) {
    css.cellStyle.clear();
    AppendCellDecls(css.cellStyle, look, *css.doc->tables);
    return css.cellStyle;
}

void AppendColumns(std::string& out, std::span<const std::int32_t> widths) {
    if (widths.empty()) return;
    out += "<colgroup>";
    for (const std::int32_t width : widths) {
        out += "<col style=\"width:";
        AppendPoints(out, width);
        out += "\">";
    }
    out += "</colgroup>\n";
}

} // namespace qrvl::html5
