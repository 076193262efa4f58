#include "html5/html_writer.h"

#include "html5/escape.h"

namespace qrvl::html5 {
namespace {

HtmlWriter& Self(void* user) { return *static_cast<HtmlWriter*>(user); }

// The buffer the next markup belongs in: a note's, a header's, or the page.
std::string& Target(HtmlWriter& w) {
    if (w.noteDepth > 0) return w.notes;
    if (w.asideDepth > 0) return w.aside;
    return w.out->pending;
}

void AppendMeta(std::string& out, const char* name, std::string_view content) {
    if (content.empty()) return;
    out += "<meta name=\"";
    out += name;
    out += "\" content=\"";
    AppendEscaped(out, content);
    out += "\">\n";
}

void EnterDocument(void* user, const DocumentInfo& info) {
    HtmlWriter& w = Self(user);
    if (w.fragment) return;
    std::string& out = w.out->pending;
    out += "<!DOCTYPE html>\n<html";
    if (info.lang) {
        out += " lang=\"";
        AppendEscaped(out, info.lang);
        out += '"';
    }
    out += ">\n<head>\n<meta charset=\"utf-8\">\n";
    if (!info.title.empty()) {
        out += "<title>";
        AppendEscaped(out, info.title);
        out += "</title>\n";
    }
    AppendMeta(out, "author", info.author);
    AppendMeta(out, "description", info.subject);
    AppendMeta(out, "keywords", info.keywords);
    out += "</head>\n<body>\n";
}

void LeaveDocument(void* user) {
    HtmlWriter& w = Self(user);
    std::string& out = w.out->pending;
    out += w.aside;
    w.aside.clear();
    if (!w.notes.empty()) {
        out += "<section role=\"doc-endnotes\">\n";
        out += w.notes;
        out += "</section>\n";
        w.notes.clear();
    }
    if (!w.fragment) out += "</body>\n</html>\n";
    OutputFlush(*w.out);
}

void EnterBlock(void* user, BlockKind kind, const BlockInfo& info) {
    HtmlWriter& w = Self(user);
    switch (kind) {
    case BlockKind::Note: ++w.noteDepth; break;
    case BlockKind::Header:
    case BlockKind::Footer: ++w.asideDepth; break;
    default:
        if (w.noteDepth == 0 && w.asideDepth == 0) ++w.mainDepth;
        break;
    }
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph:
        out += "<p";
        if (info.rtl) out += " dir=\"rtl\"";
        if (info.lang) {
            out += " lang=\"";
            AppendEscaped(out, info.lang);
            out += '"';
        }
        out += '>';
        break;
    case BlockKind::Note: out += "<div>\n"; break;
    case BlockKind::Header: out += "<header>\n"; break;
    case BlockKind::Footer: out += "<footer>\n"; break;
    case BlockKind::Table: out += "<table>\n"; break;
    case BlockKind::Row: out += "<tr>\n"; break;
    case BlockKind::Cell: out += "<td>"; break;
    }
}

void LeaveBlock(void* user, BlockKind kind) {
    HtmlWriter& w = Self(user);
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph: out += "</p>\n"; break;
    case BlockKind::Note: out += "</div>\n"; break;
    case BlockKind::Header: out += "</header>\n"; break;
    case BlockKind::Footer: out += "</footer>\n"; break;
    case BlockKind::Table: out += "</table>\n"; break;
    case BlockKind::Row: out += "</tr>\n"; break;
    case BlockKind::Cell: out += "</td>\n"; break;
    }
    switch (kind) {
    case BlockKind::Note: --w.noteDepth; break;
    case BlockKind::Header:
    case BlockKind::Footer: --w.asideDepth; break;
    default:
        if (w.noteDepth == 0 && w.asideDepth == 0) --w.mainDepth;
        break;
    }
    // A header or footer kept while a paragraph was open follows that block.
    if (w.mainDepth == 0 && w.asideDepth == 0 && !w.aside.empty()) {
        w.out->pending += w.aside;
        w.aside.clear();
    }
    OutputMaybeFlush(*w.out);
}

constexpr std::string_view SpanOpen[SpanKindCount] = {
    "<b>", "<i>", "<u>", "<s>", "<sup>", "<sub>", "<span style=\"font-variant:small-caps\">",
};
constexpr std::string_view SpanClose[SpanKindCount] = {
    "</b>", "</i>", "</u>", "</s>", "</sup>", "</sub>", "</span>",
};

void EnterSpan(void* user, SpanKind kind) { Target(Self(user)) += SpanOpen[static_cast<int>(kind)]; }
void LeaveSpan(void* user, SpanKind kind) { Target(Self(user)) += SpanClose[static_cast<int>(kind)]; }

void Text(void* user, const char* utf8, std::size_t size) {
    HtmlWriter& w = Self(user);
    AppendEscaped(Target(w), std::string_view(utf8, size));
    OutputMaybeFlush(*w.out);
}

void LineBreak(void* user) { Target(Self(user)) += "<br>\n"; }

} // namespace

Events HtmlWriterEvents(HtmlWriter& writer) {
    Events e;
    e.user = &writer;
    e.enterDocument = EnterDocument;
    e.leaveDocument = LeaveDocument;
    e.enterBlock = EnterBlock;
    e.leaveBlock = LeaveBlock;
    e.enterSpan = EnterSpan;
    e.leaveSpan = LeaveSpan;
    e.text = Text;
    e.lineBreak = LineBreak;
    return e;
}

} // namespace qrvl::html5
