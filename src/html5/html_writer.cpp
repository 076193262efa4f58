#include "html5/html_writer.h"

#include <algorithm>

#include "html5/escape.h"

namespace qrvl::html5 {
namespace {

HtmlWriter& Self(void* user) { return *static_cast<HtmlWriter*>(user); }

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
    LookCssStart(w.look, info.look);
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
    if (!w.look.rules.empty()) {
        // The rules hold no '<' (the look filters what comes from the
        // document), so nothing in them ends the element.
        out += "<style>\n";
        out += w.look.rules;
        out += "</style>\n";
    }
    out += "</head>\n<body>\n";
}

// The held footnotes and endnotes, each kind in a section of its own.
void WriteNotes(HtmlWriter& w) {
    std::string& out = w.out->pending;
    for (std::string* notes : {&w.footnotes, &w.endnotes}) {
        if (notes->empty()) continue;
        out += "<section role=\"doc-endnotes\">\n";
        out += *notes;
        out += "</section>\n";
        notes->clear();
        notes->shrink_to_fit();
    }
    w.notesDue = false;
}

void LeaveDocument(void* user) {
    HtmlWriter& w = Self(user);
    WriteAside(w);
    WriteNotes(w);
    if (!w.fragment) w.out->pending += "</body>\n</html>\n";
    OutputFlush(*w.out);
}

void AppendNumberAttribute(std::string& out, const char* name, long long value) {
    AppendAttribute(out, name, std::to_string(value));
}

void AppendLook(std::string& out, std::string_view cls, std::string_view style) {
    if (!cls.empty()) AppendAttribute(out, "class", cls);
    if (!style.empty()) AppendAttribute(out, "style", style);
}

// The attributes a paragraph or heading carries.
void AppendBlockAttributes(HtmlWriter& w, std::string& out, const BlockInfo& info) {
    if (!info.id.empty()) AppendAttribute(out, "id", info.id);
    if (info.rtl) out += " dir=\"rtl\"";
    if (info.lang) AppendAttribute(out, "lang", info.lang);
    if (info.look && w.look.doc) {
        std::string_view cls, style;
        BlockAttributes(w.look, *info.look, cls, style);
        AppendLook(out, cls, style);
    }
}

void EnterBlock(void* user, BlockKind kind, const BlockInfo& info) {
    HtmlWriter& w = Self(user);
    EnterPart(w, kind);
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph:
        out += "<p";
        AppendBlockAttributes(w, out, info);
        out += '>';
        break;
    case BlockKind::Heading: {
        const char digit = static_cast<char>('0' + (info.level < 1 ? 1 : info.level > 6 ? 6 : info.level));
        w.closers.push_back(digit);
        out += "<h";
        out += digit;
        AppendBlockAttributes(w, out, info);
        out += '>';
        break;
    }
    case BlockKind::List:
        if (info.ordered) {
            w.closers.push_back('o');
            out += "<ol";
            if (info.numberType != '1') out += std::string(" type=\"") + info.numberType + '"';
            if (info.start != 1) AppendNumberAttribute(out, "start", info.start);
        } else {
            w.closers.push_back('u');
            out += "<ul";
            if (info.noMarker) out += " style=\"list-style-type:none\"";
        }
        out += ">\n";
        break;
    case BlockKind::ListItem:
        out += "<li";
        if (info.hasValue) AppendNumberAttribute(out, "value", info.value);
        out += '>';
        break;
    case BlockKind::TableHead: out += "<thead>\n"; break;
    case BlockKind::TableBody: out += "<tbody>\n"; break;
    case BlockKind::Note: break; // wrapped when it ends
    case BlockKind::Header: out += "<header>\n"; break;
    case BlockKind::Footer: out += "<footer>\n"; break;
    case BlockKind::Table:
        out += "<table>\n";
        AppendColumns(out, info.columns);
        break;
    case BlockKind::Row: out += "<tr>\n"; break;
    case BlockKind::Cell:
        out += "<td";
        if (info.colspan > 1) AppendNumberAttribute(out, "colspan", info.colspan);
        if (info.rowspan > 1) AppendNumberAttribute(out, "rowspan", info.rowspan);
        if (info.cell && w.look.doc) AppendLook(out, {}, CellStyle(w.look, *info.cell));
        out += '>';
        break;
    }
}

void LeaveBlock(void* user, BlockKind kind) {
    HtmlWriter& w = Self(user);
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph: out += "</p>\n"; break;
    case BlockKind::Heading:
    case BlockKind::List: {
        const char closer = w.closers.empty() ? 'u' : w.closers.back();
        if (!w.closers.empty()) w.closers.pop_back();
        if (closer == 'o')
            out += "</ol>\n";
        else if (closer == 'u')
            out += "</ul>\n";
        else
            out += std::string("</h") + closer + ">\n";
        break;
    }
    case BlockKind::ListItem: out += "</li>\n"; break;
    case BlockKind::TableHead: out += "</thead>\n"; break;
    case BlockKind::TableBody: out += "</tbody>\n"; break;
    case BlockKind::Note: break; // written by NoteEnd
    case BlockKind::Header: out += "</header>\n"; break;
    case BlockKind::Footer: out += "</footer>\n"; break;
    case BlockKind::Table: out += "</table>\n"; break;
    case BlockKind::Row: out += "</tr>\n"; break;
    case BlockKind::Cell: out += "</td>\n"; break;
    }
    if (LeavePart(w, kind)) WriteNotes(w);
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

// A styled span whose look makes no attribute is not written.
void EnterStyled(void* user, const SpanLook& look) {
    HtmlWriter& w = Self(user);
    std::string_view cls, style;
    if (w.look.doc) SpanAttributes(w.look, look, cls, style);
    const bool written = !cls.empty() || !style.empty();
    w.styled.push_back(written);
    if (!written) return;
    std::string& out = Target(w);
    out += "<span";
    AppendLook(out, cls, style);
    out += '>';
}

void LeaveStyled(void* user) {
    HtmlWriter& w = Self(user);
    const bool written = w.styled.empty() || w.styled.back();
    if (!w.styled.empty()) w.styled.pop_back();
    if (written) Target(w) += "</span>";
}

void Text(void* user, const char* utf8, std::size_t size) {
    HtmlWriter& w = Self(user);
    AppendEscaped(Target(w), std::string_view(utf8, size));
    OutputMaybeFlush(*w.out);
}

void LineBreak(void* user) { Target(Self(user)) += "<br>\n"; }

void EnterLink(void* user, const LinkInfo& link) {
    std::string& out = Target(Self(user));
    out += "<a";
    AppendAttribute(out, "href", link.href);
    if (!link.title.empty()) AppendAttribute(out, "title", link.title);
    out += '>';
}

void LeaveLink(void* user) { Target(Self(user)) += "</a>"; }

void Anchor(void* user, std::string_view id) {
    std::string& out = Target(Self(user));
    out += "<span";
    AppendAttribute(out, "id", id);
    out += "></span>";
}

// "fn.3" / "fnref.3", "en.3" / "enref.3"; with a leading '#' for an href.
// Built by appending: GCC 12 at -O3 misreads "#" + string as an overlapping copy (-Wrestrict).
std::string NoteId(const NoteInfo& note, bool ref, bool href = false) {
    std::string id;
    if (href) id += '#';
    id += note.endnote ? "en" : "fn";
    if (ref) id += "ref";
    id += '.';
    id += std::to_string(note.serial);
    return id;
}

void NoteRef(void* user, const NoteInfo& note) {
    std::string& out = Target(Self(user));
    out += "<a";
    AppendAttribute(out, "href", NoteId(note, false, true));
    AppendAttribute(out, "id", NoteId(note, true));
    out += " role=\"doc-noteref\"><sup>";
    AppendEscaped(out, note.label);
    out += "</sup></a>";
}

void NoteBackRef(void* user, const NoteInfo& note) {
    std::string& out = Target(Self(user));
    out += "<a";
    AppendAttribute(out, "href", NoteId(note, true, true));
    out += " role=\"doc-backlink\">";
    AppendEscaped(out, note.label);
    out += "</a>";
}

void NoteEnd(void* user, const NoteInfo& note) {
    HtmlWriter& w = Self(user);
    std::string& notes = note.endnote ? w.endnotes : w.footnotes;
    notes += "<div";
    AppendAttribute(notes, "id", NoteId(note, false));
    notes += ">\n";
    notes += w.note;
    notes += "</div>\n";
    w.note.clear();
    NotesHeld(w, w.footnotes.size() + w.endnotes.size());
}

void EnterPicture(void* user, const PictureInfo& picture) {
    HtmlWriter& w = Self(user);
    PictureEnter(w.pictures, picture, Target(w));
}

void PictureBytes(void* user, const unsigned char* bytes, std::size_t size) {
    HtmlWriter& w = Self(user);
    PictureData(w.pictures, bytes, size, Target(w));
    OutputMaybeFlush(*w.out);
}

void LeavePicture(void* user) {
    HtmlWriter& w = Self(user);
    PictureLeave(w.pictures, Target(w));
    OutputMaybeFlush(*w.out);
}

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
    e.enterLink = EnterLink;
    e.leaveLink = LeaveLink;
    e.anchor = Anchor;
    e.noteRef = NoteRef;
    e.noteBackRef = NoteBackRef;
    e.noteEnd = NoteEnd;
    e.enterPicture = EnterPicture;
    e.pictureData = PictureBytes;
    e.leavePicture = LeavePicture;
    e.enterStyled = EnterStyled;
    e.leaveStyled = LeaveStyled;
    return e;
}

} // namespace qrvl::html5
