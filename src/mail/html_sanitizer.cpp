/*
 * Writes the tokens of a mail's HTML out again, either as nested HTML with only the listed
 * elements and attributes, or as plain text. FeedHtmlStream drives both: it feeds the tokenizer,
 * passes the tokens to the Serializer or the TextMaker, reports faults and returns the bytes
 * taken, so a body can come in pieces. The Serializer keeps a stack of the elements it has written
 * and applies a parser's implied ends and table structure to it. Both outputs share one table of
 * element rules. The charset functions at the end work on the source bytes alone.
 */
#include "mail/html_sanitizer.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "html5/link_scheme.h"
#include "mail/css_filter.h"
#include "mail/html_tokenizer.h"

namespace qrvl::mail {

namespace {

// What the re-serialiser does with an element.
enum class Action : unsigned char {
    Keep,    // written (when its attributes allow: a and img check theirs)
    Unwrap,  // the tag is dropped, its content kept
    DropAll, // the tag and everything in it are dropped
};

// Roles of kept elements in the nesting rules an HTML parser applies.
enum Flag : unsigned {
    Void = 1u << 0,      // no content, no end tag
    ClosesP = 1u << 1,   // its start tag ends an open <p>
    Special = 1u << 2,   // stops the search for an open <li>, <dd> or <dt>
    Heading = 1u << 3,   // h1 to h6
    TablePart = 1u << 4, // caption colgroup col thead tbody tfoot tr td th
    Block = 1u << 5,     // a line of its own in text
    Paragraph = 1u << 6, // a blank line around it in text
};

// A name without a rule, such as html or form, is treated like Unwrap by the Serializer: its tags
// go and its content stays.
struct ElementRule {
    std::string_view name;
    Action action;
    unsigned flags;
};

constexpr unsigned BlockP = ClosesP | Special | Block;

// Sorted by name for the binary search.
constexpr ElementRule ElementRules[] = {
    /*  0 */ {"a", Action::Keep, 0},
    /*  1 */ {"abbr", Action::Keep, 0},
    /*  2 */ {"acronym", Action::Keep, 0},
    /*  3 */ {"address", Action::Keep, BlockP},
    /*  4 */ {"applet", Action::DropAll, 0},
    /*  5 */ {"article", Action::Keep, BlockP},
    /*  6 */ {"aside", Action::Keep, BlockP},
    /*  7 */ {"b", Action::Keep, 0},
    /*  8 */ {"bdi", Action::Keep, 0},
    /*  9 */ {"bdo", Action::Keep, 0},
    /* 10 */ {"big", Action::Keep, 0},
    /* 11 */ {"blockquote", Action::Keep, BlockP},
    /* 12 */ {"br", Action::Keep, Void | Special},
    /* 13 */ {"caption", Action::Keep, Special | TablePart | Block},
    /* 14 */ {"center", Action::Keep, BlockP},
    /* 15 */ {"cite", Action::Keep, 0},
    /* 16 */ {"code", Action::Keep, 0},
    /* 17 */ {"col", Action::Keep, Void | Special | TablePart},
    /* 18 */ {"colgroup", Action::Keep, Special | TablePart},
    /* 19 */ {"dd", Action::Keep, BlockP},
    /* 20 */ {"del", Action::Keep, 0},
    /* 21 */ {"dfn", Action::Keep, 0},
    /* 22 */ {"div", Action::Keep, BlockP},
    /* 23 */ {"dl", Action::Keep, BlockP},
    /* 24 */ {"dt", Action::Keep, BlockP},
    /* 25 */ {"em", Action::Keep, 0},
    /* 26 */ {"embed", Action::DropAll, 0},
    /* 27 */ {"figcaption", Action::Keep, BlockP},
    /* 28 */ {"figure", Action::Keep, BlockP},
    /* 29 */ {"font", Action::Keep, 0},
    /* 30 */ {"footer", Action::Keep, BlockP},
    /* 31 */ {"frame", Action::DropAll, 0},
    /* 32 */ {"frameset", Action::DropAll, 0},
    /* 33 */ {"h1", Action::Keep, BlockP | Heading | Paragraph},
    /* 34 */ {"h2", Action::Keep, BlockP | Heading | Paragraph},
    /* 35 */ {"h3", Action::Keep, BlockP | Heading | Paragraph},
    /* 36 */ {"h4", Action::Keep, BlockP | Heading | Paragraph},
    /* 37 */ {"h5", Action::Keep, BlockP | Heading | Paragraph},
    /* 38 */ {"h6", Action::Keep, BlockP | Heading | Paragraph},
    /* 39 */ {"header", Action::Keep, BlockP},
    /* 40 */ {"hr", Action::Keep, Void | BlockP},
    /* 41 */ {"i", Action::Keep, 0},
    /* 42 */ {"iframe", Action::DropAll, 0},
    /* 43 */ {"img", Action::Keep, Void | Special},
    /* 44 */ {"ins", Action::Keep, 0},
    /* 45 */ {"kbd", Action::Keep, 0},
    /* 46 */ {"li", Action::Keep, BlockP},
    /* 47 */ {"main", Action::Keep, BlockP},
    /* 48 */ {"mark", Action::Keep, 0},
    /* 49 */ {"math", Action::DropAll, 0},
    /* 50 */ {"nav", Action::Keep, BlockP},
    /* 51 */ {"noembed", Action::DropAll, 0},
    /* 52 */ {"noframes", Action::DropAll, 0},
    /* 53 */ {"noscript", Action::DropAll, 0},
    /* 54 */ {"object", Action::DropAll, 0},
    /* 55 */ {"ol", Action::Keep, BlockP},
    /* 56 */ {"p", Action::Keep, BlockP | Paragraph},
    /* 57 */ {"plaintext", Action::DropAll, 0},
    /* 58 */ {"pre", Action::Keep, BlockP},
    /* 59 */ {"q", Action::Keep, 0},
    /* 60 */ {"s", Action::Keep, 0},
    /* 61 */ {"samp", Action::Keep, 0},
    /* 62 */ {"script", Action::DropAll, 0},
    /* 63 */ {"section", Action::Keep, BlockP},
    /* 64 */ {"select", Action::DropAll, 0},
    /* 65 */ {"small", Action::Keep, 0},
    /* 66 */ {"span", Action::Keep, 0},
    /* 67 */ {"strike", Action::Keep, 0},
    /* 68 */ {"strong", Action::Keep, 0},
    /* 69 */ {"style", Action::Keep, Special},
    /* 70 */ {"sub", Action::Keep, 0},
    /* 71 */ {"sup", Action::Keep, 0},
    /* 72 */ {"svg", Action::DropAll, 0},
    /* 73 */ {"table", Action::Keep, BlockP | Paragraph},
    /* 74 */ {"tbody", Action::Keep, Special | TablePart},
    /* 75 */ {"td", Action::Keep, Special | TablePart},
    /* 76 */ {"template", Action::DropAll, 0},
    /* 77 */ {"textarea", Action::DropAll, 0},
    /* 78 */ {"tfoot", Action::Keep, Special | TablePart},
    /* 79 */ {"th", Action::Keep, Special | TablePart},
    /* 80 */ {"thead", Action::Keep, Special | TablePart},
    /* 81 */ {"time", Action::Keep, 0},
    /* 82 */ {"title", Action::DropAll, 0},
    /* 83 */ {"tr", Action::Keep, Special | TablePart | Block},
    /* 84 */ {"tt", Action::Keep, 0},
    /* 85 */ {"u", Action::Keep, 0},
    /* 86 */ {"ul", Action::Keep, BlockP},
    /* 87 */ {"var", Action::Keep, 0},
    /* 88 */ {"wbr", Action::Keep, Void | Special},
    /* 89 */ {"xmp", Action::DropAll, 0},
};

// Attributes kept on any kept element (href and src are checked apart).
constexpr std::string_view KeptAttributes[] = {
    "abbr",  "align",   "alt",     "bgcolor",  "border",  "cellpadding", "cellspacing", "class",  "clear",
    "color", "cols",    "colspan", "datetime", "dir",     "face",        "headers",     "height", "hspace",
    "lang",  "noshade", "nowrap",  "reversed", "rowspan", "scope",       "size",        "span",   "start",
    "style", "summary", "title",   "type",     "valign",  "value",       "vspace",      "width",
};

// Finds the first rule not less than name by halving [lo, hi), and gives nullptr if that is
// another name. Names are compared as bytes, so they have to come in lower case. The pointer goes
// into ElementRules, which RuleIndex and the comparison of rule pointers in Find rely on.
const ElementRule* FindRule(std::string_view name) {
    std::size_t lo = 0, hi = std::size(ElementRules);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (ElementRules[mid].name < name)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < std::size(ElementRules) && ElementRules[lo].name == name ? &ElementRules[lo] : nullptr;
}

bool KeptAttribute(std::string_view name) {
    for (std::string_view a : KeptAttributes)
        if (a == name) return true;
    return false;
}

bool Has(const ElementRule* r, unsigned flag) { return r != nullptr && (r->flags & flag) != 0; }

bool IsWhitespace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    return true;
}

} // namespace

// Drops control characters and noncharacters and makes each CRLF or lone CR one LF: "a\r\nb\rc"
// becomes "a\nb\nc". It works on bytes and takes the input for valid UTF-8; other bytes are copied
// as they are.
std::string CleanText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            continue;
        }
        if (c < 0x20 && c != '\n' && c != '\t' && c != '\f') continue;
        if (c == 0x7F) continue;
        // C2 80 to C2 9F are the C1 controls; C2 A0, the no-break space, is the first one kept.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            ++i; // U+0080 to U+009F
            continue;
        }
        if (c == 0xEF && i + 2 < s.size()) {
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]), c2 = static_cast<unsigned char>(s[i + 2]);
            if ((c1 == 0xB7 && c2 >= 0x90 && c2 <= 0xAF) || (c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF))) {
                i += 2; // U+FDD0 to U+FDEF, U+FFFE, U+FFFF
                continue;
            }
        }
        // A four-byte sequence ends in FFFE or FFFF when the low four bits of its second byte are
        // all set and BF BE or BF BF follow: U+1FFFE is F0 9F BF BE.
        if (c == 0xF0 || c == 0xF1 || c == 0xF2 || c == 0xF3 || c == 0xF4) {
            // U+nFFFE and U+nFFFF in the other planes
            if (i + 3 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0x0F) == 0x0F &&
                static_cast<unsigned char>(s[i + 2]) == 0xBF &&
                (static_cast<unsigned char>(s[i + 3]) == 0xBE || static_cast<unsigned char>(s[i + 3]) == 0xBF)) {
                i += 3;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

namespace {

// The longest style sheet kept from one <style> element.
constexpr std::size_t MaxStyleSheet = 1u << 20;
// The most trailing white space of the text held back between pieces.
constexpr std::size_t MaxHeldSpace = 1u << 20;

std::size_t RuleIndex(const ElementRule* r) { return static_cast<std::size_t>(r - ElementRules); }

void AppendEscaped(std::string& out, std::string_view s, bool attribute) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            out += c;
            break;
        default: out += c;
        }
    }
}

std::string_view Attribute(const HtmlToken& token, std::string_view name) {
    for (const auto& a : token.attributes)
        if (a.name == name) return a.value;
    return {};
}

// Writes the page. open mirrors the tags written that still lack an end tag; only PushOpen and
// PopOpen change it, and they keep openCount and openHeadings in step, which lets Find and EndTag
// skip the walk when nothing can match. This state outlives a call, while out is set anew by
// FeedHtmlStream each time.
struct Serializer {
    const SanitizeOptions& options;
    std::string* out = nullptr;
    std::vector<const ElementRule*> open;                // the stack of written, unclosed elements
    std::size_t openCount[std::size(ElementRules)] = {}; // open elements by rule
    std::size_t flattened[std::size(ElementRules)] = {}; // start tags dropped for depth, by rule
    std::size_t openHeadings = 0;
    // Empty while nothing is being dropped; otherwise dropDepth counts the open elements of this
    // name, so an object inside an object does not end the drop early.
    std::string dropUntil; // DropAll: the element whose end tag ends the drop
    int dropDepth = 0;
    bool afterPre = false; // the last thing written was <pre>
    bool inStyle = false;
    // Held whole until the element closes, as FilterStylesheet gets the sheet in one piece and its
    // text may come in several.
    std::string sheet; // the text of the open <style>, filtered when it closes
    unsigned long long deep = 0, longSheets = 0;
    unsigned long long work = 0;

    explicit Serializer(const SanitizeOptions& o) : options(o) {}

    const ElementRule* Current() const { return open.empty() ? nullptr : open.back(); }
    bool CurrentIs(std::string_view name) const { return !open.empty() && open.back()->name == name; }

    void PushOpen(const ElementRule* r) {
        open.push_back(r);
        ++openCount[RuleIndex(r)];
        if (Has(r, Heading)) ++openHeadings;
    }

    // The one place where the end tag of an open element is written. A style element gets its
    // content now: the gathered sheet goes through FilterStylesheet, with FragmentScope when the
    // page is a fragment, and the unfiltered sheet is written nowhere.
    void PopOpen() {
        const ElementRule* r = open.back();
        if (r->name == "style") {
            *out += FilterStylesheet(sheet, options.fragment ? FragmentScope : std::string_view());
            sheet.clear();
        }
        *out += "</";
        *out += r->name;
        *out += '>';
        open.pop_back();
        --openCount[RuleIndex(r)];
        if (Has(r, Heading)) --openHeadings;
    }

    // Writes a start tag under the rule's name. href and src are passed in by StartTag after their
    // checks; the ones in token.attributes are skipped, as KeptAttributes has neither. An element
    // with content goes on the open stack, a void one does not, since it gets no end tag.
    void WriteStart(const ElementRule* r, const HtmlToken& token, std::string_view href = {},
                    std::string_view src = {}) {
        std::string& o = *out;
        o += '<';
        o += r->name;
        for (const auto& a : token.attributes) {
            std::string value;
            if (a.name == "style") {
                value = FilterDeclarations(CleanText(a.value));
                if (value.empty()) continue;
            } else if (KeptAttribute(a.name)) {
                value = CleanText(a.value);
            } else {
                continue;
            }
            o += ' ';
            o += a.name;
            o += "=\"";
            AppendEscaped(o, value, true);
            o += '"';
        }
        if (!href.empty()) {
            o += " href=\"";
            AppendEscaped(o, CleanText(href), true);
            o += '"';
        }
        if (!src.empty()) {
            o += " src=\"";
            AppendEscaped(o, CleanText(src), true);
            o += '"';
        }
        o += '>';
        if (!Has(r, Void)) PushOpen(r);
        afterPre = r->name == "pre";
        inStyle = r->name == "style";
    }

    // For the implied tags tbody, tr, td and colgroup, written without attributes. name must have
    // a rule, as PushOpen reads it.
    void Push(std::string_view name) {
        const ElementRule* r = FindRule(name);
        *out += '<';
        *out += name;
        *out += '>';
        PushOpen(r);
    }

    // Closes from the innermost outwards until depth elements stay open, so PopTo(i) closes the
    // element at index i and PopTo(i + 1) keeps it.
    void PopTo(std::size_t depth) {
        while (open.size() > depth) PopOpen();
        afterPre = false;
        inStyle = false;
    }

    // Index of the nearest open element with this name, not crossing the
    // boundaries given; -1 when there is none. The stack is walked only when
    // such an element is open, and it is never deeper than MaxOpenElements.
    long Find(std::string_view name, std::initializer_list<std::string_view> boundaries) {
        const ElementRule* r = FindRule(name);
        // With none open the answer is known without a walk, so a long run of stray end tags in a
        // deep document stays cheap.
        if (r == nullptr || openCount[RuleIndex(r)] == 0) return -1;
        for (std::size_t i = open.size(); i-- > 0;) {
            ++work;
            if (open[i] == r) return static_cast<long>(i);
            for (std::string_view b : boundaries)
                if (open[i]->name == b) return -1;
        }
        return -1;
    }

    // Table parts are looked for up to the nearest table, other elements only up to the nearest
    // cell, caption or table: an end tag for b inside a cell cannot reach a b opened outside it.
    long FindTableScope(std::string_view name) { return Find(name, {"table"}); }
    long FindScope(std::string_view name) { return Find(name, {"table", "td", "th", "caption"}); }

    // The current node is inside a table but not in a cell or caption:
    // anything but table structure needs a cell.
    bool InTableContext() const {
        const ElementRule* c = Current();
        if (c == nullptr) return false;
        return c->name == "table" || c->name == "tbody" || c->name == "thead" || c->name == "tfoot" ||
               c->name == "tr" || c->name == "colgroup";
    }

    // Opens what a cell needs from the current table context.
    void OpenCell() {
        // Each step leads into the next, so the chain starts where the context is: text right in a
        // table gets tbody, tr and td, text in a tr only a td. A colgroup cannot hold a row, so it
        // is closed first, which leaves the table current.
        if (CurrentIs("colgroup")) PopTo(open.size() - 1);
        if (CurrentIs("table")) Push("tbody");
        if (CurrentIs("tbody") || CurrentIs("thead") || CurrentIs("tfoot")) Push("tr");
        if (CurrentIs("tr")) Push("td");
    }

    // A parser ends an open p when a block starts. What is open inside the p is closed with it; a
    // p outside the current cell or table stays open.
    void CloseP() {
        long p = Find("p", {"table", "td", "th", "caption"});
        if (p >= 0) PopTo(static_cast<std::size_t>(p));
    }

    void Text(std::string_view raw, bool rawText) {
        if (!dropUntil.empty()) return;
        std::string text = CleanText(raw);
        if (text.empty()) return;
        if (inStyle && rawText) {
            if (sheet.size() + text.size() <= MaxStyleSheet)
                sheet += text;
            else
                ++longSheets;
            return;
        }
        if (InTableContext()) {
            // White space between rows and cells may stand there as it is and must not make a
            // cell.
            if (IsWhitespace(text)) {
                *out += text;
                return;
            }
            OpenCell();
        }
        if (afterPre && text[0] == '\n') *out += '\n'; // a parser drops the first line break after <pre>
        afterPre = false;
        AppendEscaped(*out, text, false);
    }

    // Places a table part under the nearest open table. An open cell or caption of that table is
    // closed first; then whatever else is in the way is closed and missing parents are opened, so
    // a tr ends up in a section and a td in a tr.
    void TableStart(const ElementRule* r, const HtmlToken& token) {
        std::string_view name = r->name;
        long table = Find("table", {});
        if (table < 0) return; // table structure outside a table: dropped
        // Inside a cell or caption of that table: close it first.
        for (std::size_t i = open.size(); i-- > static_cast<std::size_t>(table) + 1;) {
            ++work;
            std::string_view n = open[i]->name;
            if (n == "td" || n == "th" || n == "caption") {
                PopTo(i);
                break;
            }
        }
        if (name == "caption" || name == "colgroup" || name == "thead" || name == "tbody" || name == "tfoot") {
            PopTo(static_cast<std::size_t>(table) + 1);
            WriteStart(r, token);
        } else if (name == "col") {
            if (!CurrentIs("colgroup")) {
                PopTo(static_cast<std::size_t>(table) + 1);
                Push("colgroup");
            }
            WriteStart(r, token);
        } else if (name == "tr") {
            if (!(CurrentIs("tbody") || CurrentIs("thead") || CurrentIs("tfoot"))) {
                // Goes down from the top to the nearest section of this table. With table, tbody,
                // tr open, PopTo(section + 1) closes the old tr and keeps the tbody; without a
                // section a tbody is opened, as a parser would.
                long section = static_cast<long>(open.size()) - 1;
                while (section > table && open[static_cast<std::size_t>(section)]->name != "tbody" &&
                       open[static_cast<std::size_t>(section)]->name != "thead" &&
                       open[static_cast<std::size_t>(section)]->name != "tfoot")
                    --section;
                if (section > table) {
                    PopTo(static_cast<std::size_t>(section) + 1);
                } else {
                    PopTo(static_cast<std::size_t>(table) + 1);
                    Push("tbody");
                }
            }
            WriteStart(r, token);
        } else { // td, th
            if (!CurrentIs("tr")) {
                long row = static_cast<long>(open.size()) - 1;
                while (row > table && open[static_cast<std::size_t>(row)]->name != "tr") --row;
                if (row > table) {
                    PopTo(static_cast<std::size_t>(row) + 1);
                } else {
                    PopTo(static_cast<std::size_t>(table) + 1);
                    if (CurrentIs("colgroup")) PopTo(open.size() - 1);
                    if (CurrentIs("table")) Push("tbody");
                    Push("tr");
                }
            }
            WriteStart(r, token);
        }
    }

    // The order of the checks matters: a running drop swallows all tags, then names without a rule
    // are passed over, then depth is tested, and table parts place themselves. A link is judged
    // before anything is closed or opened for it, so a refused one leaves the stack as it was.
    void StartTag(const HtmlToken& token) {
        if (!dropUntil.empty()) {
            if (token.name == dropUntil) ++dropDepth;
            return;
        }
        const ElementRule* r = FindRule(token.name);
        if (r == nullptr || r->action == Action::Unwrap) return;
        if (r->action == Action::DropAll) {
            // embed has no end tag; starting a drop for it would swallow the rest of the body.
            if (token.selfClosing || token.name == "embed") return;
            dropUntil = token.name;
            dropDepth = 1;
            return;
        }
        // The 3 leaves room for the tbody, tr and td that OpenCell may put in front of this
        // element: with MaxOpenElements - 4 open, those three and the element just fill the stack.
        // Void elements do not stay open, so they pass.
        if (!Has(r, Void) && open.size() + 3 >= MaxOpenElements) {
            // Too deep: the tag is dropped, its content kept; its end tag
            // is dropped too.
            ++flattened[RuleIndex(r)];
            ++deep;
            return;
        }
        if (Has(r, TablePart)) {
            TableStart(r, token);
            return;
        }
        std::string href, src;
        if (r->name == "a") {
            href = std::string(Attribute(token, "href"));
            if (!html5::LinkAllowedInMail(href)) return; // the link becomes its text
        }
        if (r->name == "img") {
            src = std::string(Attribute(token, "src"));
            const std::string scheme = html5::LinkSchemeOf(src);
            // Images with a cid source stay, http and https ones only with remoteImages; one with
            // another scheme, such as data, is replaced by its alt text.
            bool keep = scheme == "cid" || ((scheme == "http" || scheme == "https") && options.remoteImages);
            if (!keep) {
                std::string_view alt = Attribute(token, "alt");
                if (!alt.empty()) Text(alt, false);
                return;
            }
        }
        // style may stand between table parts, so it needs no cell; only a colgroup has to be
        // closed for it.
        if (r->name != "style" && InTableContext()) OpenCell();
        if (r->name == "style" && CurrentIs("colgroup")) PopTo(open.size() - 1);
        if (Has(r, ClosesP)) CloseP();
        // A heading right inside another ends it, so h2 in an open h1 closes the h1. Only the
        // current node counts: with a b open in between, the h1 stays.
        if (Has(r, Heading) && Has(Current(), Heading)) PopTo(open.size() - 1);
        const bool item = r->name == "li"
                              ? openCount[RuleIndex(FindRule("li"))] != 0
                              : (r->name == "dd" || r->name == "dt") &&
                                    openCount[RuleIndex(FindRule("dd"))] + openCount[RuleIndex(FindRule("dt"))] != 0;
        if (item) {
            for (std::size_t i = open.size(); i-- > 0;) {
                ++work;
                std::string_view n = open[i]->name;
                bool match = r->name == "li" ? n == "li" : (n == "dd" || n == "dt");
                if (match) {
                    PopTo(i);
                    break;
                }
                // A Special element such as ul or td keeps the li of a nested list from closing
                // the outer li: with ul, li, ul open, the search stops at the inner ul. address,
                // div and p are passed through, as a parser does.
                if (Has(open[i], Special) && n != "address" && n != "div" && n != "p") break;
            }
        }
        if (r->name == "a") {
            long a = Find("a", {"table", "td", "th", "caption"});
            if (a >= 0) PopTo(static_cast<std::size_t>(a));
        }
        WriteStart(r, token, href, src);
    }

    void EndTag(const HtmlToken& token) {
        if (!dropUntil.empty()) {
            if (token.name == dropUntil && --dropDepth == 0) dropUntil.clear();
            return;
        }
        if (token.name == "br") { // read as <br> by a parser
            HtmlToken br;
            br.name = "br";
            StartTag(br);
            return;
        }
        const ElementRule* r = FindRule(token.name);
        if (r == nullptr || r->action != Action::Keep || Has(r, Void)) return;
        // While start tags of this name have been dropped for depth, its end tags are taken as
        // theirs, since those were the innermost; otherwise they would close an element further
        // out.
        if (flattened[RuleIndex(r)] > 0) {
            --flattened[RuleIndex(r)];
            return;
        }
        long at = -1;
        // The end tag of a heading closes the nearest open heading whatever its level, so an h1
        // ended by an h2 tag is closed. Cells, captions and tables bound the search.
        if (Has(r, Heading)) {
            for (std::size_t i = open.size(); openHeadings != 0 && i-- > 0;) {
                ++work;
                if (Has(open[i], Heading)) {
                    at = static_cast<long>(i);
                    break;
                }
                std::string_view n = open[i]->name;
                if (n == "table" || n == "td" || n == "th" || n == "caption") break;
            }
        } else if (r->name == "table") {
            at = Find("table", {});
        } else if (Has(r, TablePart)) {
            at = FindTableScope(r->name);
        } else if (r->name == "li") {
            // ul and ol are boundaries here, so that a stray end of li in a nested list leaves the
            // outer item open.
            at = Find("li", {"table", "td", "th", "caption", "ul", "ol"});
        } else {
            at = FindScope(r->name);
        }
        // A stray end tag writes nothing. A matched one also closes all that is open inside: an i
        // inside b ends with the b and is not opened again.
        if (at >= 0) PopTo(static_cast<std::size_t>(at));
    }
};

// The text of the HTML (HtmlToText), token by token. What it wrote last is
// looked at to place line breaks and spaces: a call ends with its trailing
// white space and the character before it held back (tail).
struct TextMaker {
    std::string* out = nullptr;
    std::size_t start = 0; // where this call's output starts in out
    bool wrote = false;    // output went out in an earlier call
    // After a call that had output this is not empty, so in the next one back() has a character to
    // look at although the earlier output has gone.
    std::string tail;
    std::string dropUntil;
    int dropDepth = 0, pre = 0;
    bool space = false; // a space is pending (collapsed white space)
    bool cellOpen = false;

    bool Empty() const { return !wrote && out->size() == start; }
    bool AtLineStart() const { return Empty() || out->back() == '\n'; }

    void Newline(int blankLines) {
        std::string& o = *out;
        space = false;
        // No line feed goes ahead of the first output, and a line already ended is not ended
        // twice, so the end of one p and the start of the next make a single line end between
        // them.
        if (Empty()) return;
        if (o.back() != '\n') o += '\n';
        for (int i = 0; i < blankLines; ++i)
            if ((!wrote && o.size() - start < 2) || o[o.size() - 2] != '\n') o += '\n';
    }

    void Tag(const HtmlToken& token) {
        const bool startTag = token.kind == HtmlTokenKind::StartTag;
        std::string& o = *out;
        if (!dropUntil.empty()) {
            if (token.name == dropUntil) dropDepth += startTag ? 1 : -1;
            if (dropDepth == 0) dropUntil.clear();
            return;
        }
        const ElementRule* r = FindRule(token.name);
        if (token.name == "head" && startTag) return;
        // style is tested by name because its rule is Keep, for the page; in the text the sheet
        // must not show.
        if (startTag && (token.name == "style" || (r != nullptr && r->action == Action::DropAll))) {
            if (!token.selfClosing && token.name != "embed") dropUntil = token.name, dropDepth = 1;
            return;
        }
        // Written directly, not by Newline, so that two br in a row give an empty line. An end tag
        // of br counts too, as in the Serializer.
        if (token.name == "br" || (startTag && token.name == "hr")) {
            o += '\n';
            space = false;
            return;
        }
        if (token.name == "pre") pre += startTag ? 1 : (pre > 0 ? -1 : 0);
        if (token.name == "td" || token.name == "th") {
            if (startTag) {
                // Tabs stand between the cells of a row, not after them: cells a and b give "a", a
                // tab and "b", and the end of the tr adds the line feed and resets cellOpen.
                if (cellOpen) o += '\t';
                cellOpen = true;
                space = false;
            }
            return;
        }
        if (token.name == "tr") {
            cellOpen = false;
            Newline(0);
            return;
        }
        if (token.name == "img" && startTag) {
            std::string_view alt = Attribute(token, "alt");
            if (!alt.empty()) {
                if (space && !AtLineStart()) o += ' ';
                space = false;
                o += CleanText(alt);
            }
            return;
        }
        // Start and end tags alike, so a block stands on lines of its own; two paragraphs a and b
        // give "a\nb\n" in the end.
        if (Has(r, Block) || Has(r, ClosesP)) Newline(0);
    }

    void Text(const HtmlToken& token) {
        if (!dropUntil.empty()) return;
        std::string& o = *out;
        std::string text = CleanText(token.text);
        if (pre > 0) {
            o += text;
            return;
        }
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\f') {
                // Only remembered: it is written when another character follows, and not at the
                // start of a line or after a tab. So "a \n b " gives "a b" with a space still
                // pending. CR is not tested, as CleanText has turned it into LF.
                space = true;
                continue;
            }
            if (space && !AtLineStart() && o.back() != '\t') o += ' ';
            space = false;
            o += c;
        }
    }

    // start marks where this call's output begins, as o may already hold text of the caller. The
    // tail goes back in first so that the tests on the last character see it.
    void Begin(std::string& o) {
        out = &o;
        start = o.size();
        o += tail;
        tail.clear();
    }

    void End(bool final) {
        std::string& o = *out;
        // The text ends in one line feed, or is empty. Because the tail keeps the character before
        // its white space, text is still found here when the final call brings nothing new.
        if (final) {
            while (o.size() > start && (o.back() == '\n' || o.back() == ' ')) o.pop_back();
            if (o.size() > start) o += '\n';
            return;
        }
        // Trailing white space may be dropped at the end: held, with the
        // character before it, up to a bound.
        std::size_t j = o.size();
        while (j > start && (o[j - 1] == '\n' || o[j - 1] == ' ') && o.size() - j < MaxHeldSpace) --j;
        // One character more is held, and a whole one: bytes 80 to BF continue a UTF-8 sequence,
        // so j goes back to its first byte. Otherwise o would end in half a character.
        if (j > start) {
            --j;
            while (j > start && (static_cast<unsigned char>(o[j]) & 0xC0) == 0x80) --j;
        }
        wrote = wrote || j > start;
        tail.assign(o, j, std::string::npos);
        o.resize(j);
    }
};

bool KeepForPage(std::string_view name) { return name == "href" || name == "src" || KeptAttribute(name); }
bool KeepForText(std::string_view name) { return name == "alt"; }

} // namespace

// page refers to the options of this same object, so the caller's may go once StartHtmlStream has
// returned, but the stream itself must not be copied or moved.
struct HtmlStream {
    HtmlStreamKind kind;
    SanitizeOptions options;
    HtmlTokenizer tokenizer;
    HtmlToken token;
    Serializer page;
    TextMaker text;
    bool started = false;
    unsigned long long deep = 0, longTags = 0, longSheets = 0; // faults already reported

    HtmlStream(HtmlStreamKind k, const SanitizeOptions& o) : kind(k), options(o), page(options) {}
};

void HtmlStreamDelete::operator()(HtmlStream* s) const { delete s; }

HtmlStreamPtr StartHtmlStream(HtmlStreamKind kind, const SanitizeOptions& options) {
    HtmlStreamPtr s(new HtmlStream(kind, options));
    TokenizerStart(s->tokenizer, {});
    s->tokenizer.keep = kind == HtmlStreamKind::Page ? KeepForPage : KeepForText;
    return s;
}

// The tokenizer's steps and those over the open stack, by which a caller can check that the cost
// stays in proportion to the input.
unsigned long long HtmlStreamWork(const HtmlStream& s) { return s.tokenizer.work + s.page.work; }

// Handles one piece and returns the bytes taken. Before the end the caller must hand the rest over
// again with what follows. offset is put into the faults reported. The opening of the page is
// written by the first call, even for empty input, its closing by the final one.
std::size_t FeedHtmlStream(HtmlStream& s, std::string_view html, bool final, std::string& out, Faults& faults,
                           unsigned long long offset) {
    const bool page = s.kind == HtmlStreamKind::Page;
    if (!s.started && page) {
        out += s.options.fragment ? "<div class=\"qrvl-mail\">"
                                  : "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
    }
    s.started = true;
    s.page.out = &out;
    if (!page) s.text.Begin(out);
    HtmlTokenizer& t = s.tokenizer;
    TokenizerFeed(t, html, final);
    HtmlToken& token = s.token;
    for (bool more = true; more;) {
        switch (NextHtmlToken(t, token)) {
        case HtmlTokenKind::Text:
            if (page)
                s.page.Text(token.text, token.rawText);
            else
                s.text.Text(token);
            break;
        case HtmlTokenKind::StartTag:
        case HtmlTokenKind::EndTag:
            if (!page)
                s.text.Tag(token);
            else if (token.kind == HtmlTokenKind::StartTag)
                s.page.StartTag(token);
            else
                s.page.EndTag(token);
            break;
        case HtmlTokenKind::Comment:
        case HtmlTokenKind::Doctype: break;
        case HtmlTokenKind::End:
        case HtmlTokenKind::More: more = false; break;
        }
    }
    // Depth and style sheet faults are reported once for a stream, long tags once for each call
    // that met some.
    if (s.page.deep != 0 && s.deep == 0)
        ReportFault(faults, QRVL_NESTING_TOO_DEEP, offset, "elements nested too deep; the inner tags were dropped");
    if (t.longTags > s.longTags) ReportFault(faults, QRVL_SIZE_LIMIT, offset, "a tag too long to hold was dropped");
    if (s.page.longSheets != 0 && s.longSheets == 0)
        ReportFault(faults, QRVL_SIZE_LIMIT, offset, "a style sheet too long to hold was cut");
    s.deep = s.page.deep;
    s.longTags = t.longTags;
    s.longSheets = s.page.longSheets;
    if (page && final) {
        // Elements still open get their end tags, and an unclosed style its filtered sheet, before
        // the wrapper is closed.
        s.page.PopTo(0);
        out += s.options.fragment ? "</div>" : "\n</body>\n</html>\n";
    }
    if (!page) s.text.End(final);
    return final ? html.size() : t.at;
}

void SanitizeHtml(std::string_view html, const SanitizeOptions& options, std::string& out) {
    Faults faults;
    HtmlStreamPtr s = StartHtmlStream(HtmlStreamKind::Page, options);
    FeedHtmlStream(*s, html, true, out, faults, 0);
}

// Finds the charset names in meta tags, as offset and length in html, in ascending order. The
// whole tag is searched, so a charset attribute is found as well as a charset inside a content
// value. For a tag at offset 0 that reads meta charset="latin1", the result is {15, 6}.
std::vector<std::pair<std::size_t, std::size_t>> CharsetValues(std::string_view html) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto startsNoCase = [&](std::size_t at, std::string_view word) {
        if (at + word.size() > html.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lower(html[at + i]) != word[i]) return false;
        return true;
    };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (!startsNoCase(i + 1, "meta") || i + 5 >= html.size()) continue;
        if (!space(html[i + 5]) && html[i + 5] != '/') continue;
        std::size_t end = html.find('>', i);
        if (end == std::string_view::npos) end = html.size();
        for (std::size_t j = i + 5; j + 7 <= end; ++j) {
            if (!startsNoCase(j, "charset")) continue;
            std::size_t k = j + 7;
            while (k < end && space(html[k])) ++k;
            if (k >= end || html[k] != '=') continue;
            ++k;
            while (k < end && space(html[k])) ++k;
            if (k < end && (html[k] == '"' || html[k] == '\'')) ++k;
            std::size_t valueEnd = k;
            while (valueEnd < end &&
                   (std::isalnum(static_cast<unsigned char>(html[valueEnd])) || html[valueEnd] == '-' ||
                    html[valueEnd] == '_' || html[valueEnd] == '.' || html[valueEnd] == ':'))
                ++valueEnd;
            if (valueEnd == k) continue;
            values.emplace_back(k, valueEnd - k);
            j = valueEnd;
        }
        i = end;
        if (i >= html.size()) break;
    }
    return values;
}

// Copies what lies between the values and puts UTF-8 in place of each. It relies on the values
// being in order and not overlapping, or at - copied would wrap around.
void RewriteCharset(std::string_view html, std::string& out) {
    std::size_t copied = 0;
    for (const auto& [at, length] : CharsetValues(html)) {
        out.append(html.substr(copied, at - copied));
        out += "UTF-8";
        copied = at + length;
    }
    out.append(html.substr(copied));
}

void HtmlToText(std::string_view html, std::string& out) {
    Faults faults;
    HtmlStreamPtr s = StartHtmlStream(HtmlStreamKind::Text, SanitizeOptions{});
    FeedHtmlStream(*s, html, true, out, faults, 0);
}

} // namespace qrvl::mail
