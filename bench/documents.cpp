#include "documents.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace qrvl::bench {

namespace {

// Deterministic word source, so every run converts the same bytes.
struct Words {
    std::uint32_t state = 12345;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Mostly plain words; one in 32 holds a byte that HTML escapes.
    std::string_view Word() {
        static constexpr std::array<std::string_view, 16> plain = {
            "the", "converter", "reads",  "one",       "byte",  "at",   "a",    "time",
            "and", "writes",    "markup", "paragraph", "group", "text", "cell", "document"};
        static constexpr std::array<std::string_view, 4> escaped = {"caf\xe9", "\"quoted\"", "R&D", "a<b"};
        std::uint32_t n = Next();
        return n % 32 == 0 ? escaped[(n >> 5) % escaped.size()] : plain[n % plain.size()];
    }
    void Sentence(std::string& out, int words) {
        for (int i = 0; i < words; ++i) {
            if (i > 0) out += ' ';
            out += Word();
        }
        out += ". ";
    }
};

void PlainText(std::string& out, Words& w) {
    w.Sentence(out, 14);
    w.Sentence(out, 9);
    out += "\\par\n";
}

void FormattingRuns(std::string& out, Words& w) {
    out += "{\\b ";
    w.Sentence(out, 3);
    out += "}\\i ";
    w.Sentence(out, 4);
    out += "\\i0 \\ul ";
    w.Sentence(out, 2);
    out += "\\ul0 {\\b\\i ";
    w.Sentence(out, 3);
    out += "}\\plain ";
    w.Sentence(out, 5);
    out += "\\par\n";
}

// The run properties a word processor writes around every few words.
void UnknownControlWords(std::string& out, Words& w) {
    char rsid[32];
    std::snprintf(rsid, sizeof rsid, "%u", 1000000 + w.Next() % 9000000);
    out += "{\\rtlch\\fcs1 \\af0\\afs24 \\ltrch\\fcs0 \\f0\\fs24\\lang1033\\langfe1033\\langnp1033\\insrsid";
    out += rsid;
    out += "\\charrsid";
    out += rsid;
    out += ' ';
    w.Sentence(out, 6);
    out +=
        "}\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
        "\\faauto\\adjustright\\rin0\\lin0\\itap0\\pararsid";
    out += rsid;
    out += ' ';
    w.Sentence(out, 4);
    out += "\\par\n";
}

// A picture: a dropped group holding long lines of hex data.
void PictureHex(std::string& out, Words& w) {
    out +=
        "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025}\\picscalex100\\picscaley100\\picw2117\\pich2117"
        "\\picwgoal1200\\pichgoal1200\\pngblip\\bliptag-1234567{\\*\\blipuid 89abcdef01234567}\n";
    static constexpr char hex[] = "0123456789abcdef";
    for (int line = 0; line < 32; ++line) {
        for (int i = 0; i < 128; ++i) out += hex[w.Next() & 15];
        out += '\n';
    }
    out += "}}";
    w.Sentence(out, 4);
    out += "\\par\n";
}

void Lists(std::string& out, Words& w) {
    out += "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}";
    for (int i = 0; i < 4; ++i) {
        out += "{\\pntext\\f1\\'b7\\tab}";
        w.Sentence(out, 7);
        out += "\\par\n";
    }
    out += "\\pard\n";
}

// One table per unit, in its own group so the next unit starts outside it.
void Tables(std::string& out, Words& w) {
    out += "{";
    for (int row = 0; row < 3; ++row) {
        out += "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\cellx9000\n\\pard\\intbl ";
        for (int cell = 0; cell < 3; ++cell) {
            if (cell == 2) out += "\\qr ";
            w.Sentence(out, 3);
            out += "\\cell ";
        }
        out += "\\row\n";
    }
    out += "\\pard\\par}\n";
}

void DeepNesting(std::string& out, Words& w) {
    constexpr int depth = 200;
    for (int i = 0; i < depth; ++i) {
        out += i % 3 == 0 ? "{\\b " : "{";
        out += w.Word();
        out += ' ';
    }
    for (int i = 0; i < depth; ++i) out += '}';
    out += "\\par\n";
}

// A realistic mix, in the proportions of a word processor's document.
void Mix(std::string& out, Words& w) {
    switch (w.Next() % 10) {
    case 0: FormattingRuns(out, w); break;
    case 1: PictureHex(out, w); break;
    case 2: Lists(out, w); break;
    case 3: Tables(out, w); break;
    case 4: PlainText(out, w); break;
    default: UnknownControlWords(out, w); break;
    }
}

using UnitFunction = void (*)(std::string&, Words&);

struct Generator {
    Construct construct;
    UnitFunction unit;
};

constexpr std::array<Generator, 8> Generators = {{
    {{"plain", "paragraphs of plain text"}, PlainText},
    {{"formatting", "\\b \\i \\ul \\plain \\par runs"}, FormattingRuns},
    {{"unknown_words", "word-processor control words (\\rsid, \\f, \\fs, \\lang...)"}, UnknownControlWords},
    {{"picture_hex", "hex picture data in a dropped group"}, PictureHex},
    {{"lists", "bulleted lists"}, Lists},
    {{"tables", "tables of three rows and three cells"}, Tables},
    {{"deep_nesting", "groups nested 200 deep"}, DeepNesting},
    {{"mix", "a realistic mix of all of the above"}, Mix},
}};

const std::array<Construct, Generators.size()> ConstructList = [] {
    std::array<Construct, Generators.size()> list{};
    for (std::size_t i = 0; i < Generators.size(); ++i) list[i] = Generators[i].construct;
    return list;
}();

} // namespace

std::span<const Construct> Constructs() { return ConstructList; }

std::string GenerateDocument(std::string_view construct, std::size_t bytes) {
    for (const Generator& g : Generators) {
        if (g.construct.name != construct) continue;
        std::string out;
        out.reserve(bytes + 64 * 1024);
        out +=
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Symbol;}}"
            "{\\colortbl;\\red0\\green0\\blue0;}{\\info{\\title Benchmark}{\\author qrvl}}\n";
        Words words;
        while (out.size() + 1 < bytes) g.unit(out, words);
        out += "}";
        return out;
    }
    return {};
}

} // namespace qrvl::bench
