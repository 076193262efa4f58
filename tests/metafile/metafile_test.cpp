// The metafile renderer: what each kind of record draws, where, and how.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "metafile/xml_out.h"
#include "metafile_support.h"

namespace qrvl::metafile::test {
namespace {

using WmfBuild = std::function<void(WmfWriter&)>;
using EmfBuild = std::function<void(EmfWriter&)>;

std::int64_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One drawing case: records after a 100 x 100 window, then what the first
// element of a kind holds: an attribute's start and end ("" for any).
struct DrawCase {
    const char* name;
    WmfBuild build;
    const char* element;
    const char* attribute;
    const char* starts; // nullptr: no such attribute
    const char* ends;
};

const DrawCase WmfDrawCases[] = {
    {"rectangle", [](WmfWriter& w) { w.Rectangle(10, 20, 30, 40); }, "path", "d", "M10 20 L30 20 L30 40 L10 40 Z", ""},
    {"rectangle given right to left", [](WmfWriter& w) { w.Rectangle(30, 40, 10, 20); }, "path", "d",
     "M10 20 L30 20 L30 40 L10 40 Z", ""},
    {"polygon",
     [](WmfWriter& w) {
         w.Words(0x0324, {3, 0, 0, 10, 0, 10, 10});
     },
     "path", "d", "M0 0 L10 0 L10 10 Z", ""},
    {"polygon filled by the default brush",
     [](WmfWriter& w) {
         w.Words(0x0324, {3, 0, 0, 10, 0, 10, 10});
     },
     "path", "fill", "#ffffff", ""},
    {"polyline",
     [](WmfWriter& w) {
         w.Words(0x0325, {2, 1, 2, 3, 4});
     },
     "path", "d", "M1 2 L3 4", ""},
    {"polyline not filled",
     [](WmfWriter& w) {
         w.Words(0x0325, {2, 1, 2, 3, 4});
     },
     "path", "fill", "none", ""},
    {"line from the current position",
     [](WmfWriter& w) {
         w.Words(0x0214, {6, 5}).Words(0x0213, {8, 7});
     },
     "path", "d", "M5 6 L7 8", ""},
    {"ellipse",
     [](WmfWriter& w) {
         w.Words(0x0418, {30, 40, 20, 10});
     },
     "path", "d", "M40 25 C", " Z"},
    {"round rectangle",
     [](WmfWriter& w) {
         w.Words(0x061C, {10, 10, 20, 40, 0, 0});
     },
     "path", "d", "M35 0 C", " Z"},
    {"pie: counterclockwise from the start to the end",
     [](WmfWriter& w) {
         w.Words(0x081A, {0, 10, 10, 20, 20, 20, 0, 0});
     },
     "path", "d", "M10 10 L20 10 C", "10 0 Z"},
    {"chord",
     [](WmfWriter& w) {
         w.Words(0x0830, {0, 10, 10, 20, 20, 20, 0, 0});
     },
     "path", "d", "M20 10 C", "10 0 Z"},
    {"arc",
     [](WmfWriter& w) {
         w.Words(0x0817, {0, 10, 10, 20, 20, 20, 0, 0});
     },
     "path", "d", "M20 10 C", "10 0"},
    {"arc not filled",
     [](WmfWriter& w) {
         w.Words(0x0817, {0, 10, 10, 20, 20, 20, 0, 0});
     },
     "path", "fill", "none", ""},
    {"poly-polygon",
     [](WmfWriter& w) {
         w.Words(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30});
     },
     "path", "d", "M0 0 L10 0 L10 10 Z M20 20 L30 20 L30 30 Z", ""},
    {"alternate fill",
     [](WmfWriter& w) {
         w.Words(0x0538, {1, 3, 0, 0, 10, 0, 10, 10});
     },
     "path", "fill-rule", "evenodd", ""},
    {"winding fill",
     [](WmfWriter& w) {
         w.Words(0x0106, {2}).Words(0x0538, {1, 3, 0, 0, 10, 0, 10, 10});
     },
     "path", "fill-rule", "nonzero", ""},
    {"pen colour", [](WmfWriter& w) { w.Pen(0, 0, 0x0000FF).Select(0).Rectangle(0, 0, 5, 5); }, "path", "stroke",
     "#ff0000", ""},
    {"hairline pen", [](WmfWriter& w) { w.Pen(0, 0, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path", "vector-effect",
     "non-scaling-stroke", ""},
    {"wide pen", [](WmfWriter& w) { w.Pen(0, 4, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path", "stroke-width", "4", ""},
    {"wide pen's round ends", [](WmfWriter& w) { w.Pen(0, 4, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path",
     "stroke-linecap", "round", ""},
    {"dashed pen", [](WmfWriter& w) { w.Pen(1, 0, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path", "stroke-dasharray",
     "18 6", ""},
    {"null pen", [](WmfWriter& w) { w.Pen(5, 0, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path", "stroke", nullptr,
     nullptr},
    {"brush colour", [](WmfWriter& w) { w.Brush(0, 0x00FF00).Select(0).Rectangle(0, 0, 5, 5); }, "path", "fill",
     "#00ff00", ""},
    {"null brush", [](WmfWriter& w) { w.Brush(1, 0).Select(0).Rectangle(0, 0, 5, 5); }, "path", "fill", "none", ""},
    {"deleted slot taken again",
     [](WmfWriter& w) {
         w.Pen(0, 0, 0x0000FF)
             .Brush(0, 0xFF0000)
             .Words(0x01F0, {0})
             .Pen(0, 0, 0x00FF00)
             .Select(0)
             .Rectangle(0, 0, 5, 5);
     },
     "path", "stroke", "#00ff00", ""},
    {"restored context",
     [](WmfWriter& w) {
         w.Pen(0, 0, 0x0000FF).Select(0).Words(0x001E, {}).Pen(0, 0, 0x00FF00).Select(1).Words(0x0127, {-1});
         w.Rectangle(0, 0, 5, 5);
     },
     "path", "stroke", "#ff0000", ""},
    {"pattern fill",
     [](WmfWriter& w) {
         w.Words(0x061D, {0x0021, 0x00F0, 10, 20, 1, 2});
     },
     "path", "d", "M2 1 L22 1 L22 11 L2 11 Z", ""},
    {"text", [](WmfWriter& w) { w.TextOut(10, 20, "Hi"); }, "text", "x", "10", ""},
    {"text on the top edge by default", [](WmfWriter& w) { w.TextOut(10, 20, "Hi"); }, "text", "dominant-baseline",
     "text-before-edge", ""},
    {"text centred", [](WmfWriter& w) { w.Words(0x012E, {6 | 24}).TextOut(10, 20, "Hi"); }, "text", "text-anchor",
     "middle", ""},
    {"text colour",
     [](WmfWriter& w) {
         w.Words(0x0209, {0x00FF, 0}).TextOut(10, 20, "Hi");
     },
     "text", "fill", "#ff0000", ""},
    {"font", [](WmfWriter& w) { w.Font(-20, 700, true, 0, "Ar'ial\"X").Select(0).TextOut(0, 0, "a"); }, "text",
     "font-family", "'ArialX', sans-serif", ""},
    {"font size", [](WmfWriter& w) { w.Font(-20, 700, true, 0, "Arial").Select(0).TextOut(0, 0, "a"); }, "text",
     "font-size", "20", ""},
    {"bold", [](WmfWriter& w) { w.Font(-20, 700, true, 0, "Arial").Select(0).TextOut(0, 0, "a"); }, "text",
     "font-weight", "bold", ""},
    {"italic", [](WmfWriter& w) { w.Font(-20, 700, true, 0, "Arial").Select(0).TextOut(0, 0, "a"); }, "text",
     "font-style", "italic", ""},
    {"turned text", [](WmfWriter& w) { w.Font(-20, 400, false, 0, "Arial", 900).Select(0).TextOut(10, 20, "a"); },
     "text", "transform", "rotate(-90 10 20)", ""},
    {"advances place each character",
     [](WmfWriter& w) {
         w.Words(0x0A32, {20, 10, 3, 0, 'a' | ('b' << 8), 'c', 5, 7, 9});
     },
     "text", "x", "10 15 22", ""},
};

// Cases print as their names (test names and failure messages).
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class WmfDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(WmfDraw, DrawsTheRecord) {
    const DrawCase& c = GetParam();
    WmfWriter w;
    w.Window(0, 0, 100, 100);
    c.build(w);
    Rendered r = Render(Format::Wmf, w.Finish());
    ASSERT_TRUE(r.result.drawn) << c.name;
    const Element* e = r.First(c.element);
    ASSERT_NE(e, nullptr) << c.name << "\n" << r.svg;
    auto found = e->attributes.find(c.attribute);
    if (c.starts == nullptr) { // the attribute must be absent
        EXPECT_EQ(found, e->attributes.end()) << c.name << "\n" << r.svg;
        return;
    }
    ASSERT_NE(found, e->attributes.end()) << c.name << ": no " << c.attribute << "\n" << r.svg;
    EXPECT_TRUE(StartsWith(found->second, c.starts)) << c.name << ": " << found->second;
    EXPECT_TRUE(EndsWith(found->second, c.ends)) << c.name << ": " << found->second;
}

INSTANTIATE_TEST_SUITE_P(Records, WmfDraw, testing::ValuesIn(WmfDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

struct EmfCase {
    const char* name;
    EmfBuild build;
    const char* element;
    const char* attribute;
    const char* starts;
    const char* ends;
};

const EmfCase EmfDrawCases[] = {
    {"rectangle",
     [](EmfWriter& w) {
         w.Ints(43, {10, 20, 30, 40});
     },
     "path", "d", "M10 20 L30 20 L30 40 L10 40 Z", ""},
    {"polygon of 16-bit points",
     [](EmfWriter& w) {
         w.Ints(86, {0, 0, 0, 0, 3, 0, 10, 10 << 16});
     },
     "path", "d", "M0 0 L10 0 L0 10 Z", ""},
    {"polyline of 32-bit points",
     [](EmfWriter& w) {
         w.Ints(4, {0, 0, 0, 0, 2, 1, 2, 3, 4});
     },
     "path", "d", "M1 2 L3 4", ""},
    {"poly-polygon of 16-bit points",
     [](EmfWriter& w) {
         w.Ints(91, {0, 0, 0, 0, 2, 4, 2, 2, 0, 5, 20 << 16, 25 << 16});
     },
     "path", "d", "M0 0 L5 0 Z M0 20 L0 25 Z", ""},
    {"curves",
     [](EmfWriter& w) {
         w.Ints(85, {0, 0, 0, 0, 4, 0, 1, 2, 3});
     },
     "path", "d", "M0 0 C1 0 2 0 3 0", ""},
    {"ellipse",
     [](EmfWriter& w) {
         w.Ints(42, {10, 20, 40, 30});
     },
     "path", "d", "M40 25 C", " Z"},
    {"clockwise arc",
     [](EmfWriter& w) {
         w.Ints(57, {2}).Ints(45, {0, 0, 20, 20, 20, 10, 10, 0});
     },
     "path", "d", "M20 10 C", "10 0"},
    {"path bracket filled",
     [](EmfWriter& w) {
         w.Ints(59, {}).Ints(27, {0, 0}).Ints(54, {10, 0}).Ints(54, {10, 10}).Ints(61, {}).Ints(60, {});
         w.Ints(62, {0, 0, 0, 0});
     },
     "path", "d", "M0 0 L10 0 L10 10 Z", ""},
    {"path bracket stroked only",
     [](EmfWriter& w) {
         w.Ints(59, {}).Ints(42, {0, 0, 4, 4}).Ints(60, {}).Ints(64, {});
     },
     "path", "fill", "none", ""},
    {"pen",
     [](EmfWriter& w) {
         w.Ints(38, {1, 0, 0, 0, 0x0000FF}).Ints(37, {1}).Ints(43, {0, 0, 1, 1});
     },
     "path", "stroke", "#ff0000", ""},
    {"extended pen",
     [](EmfWriter& w) {
         w.Ints(95, {1, 0, 0, 0, 0, 0, 8, 0, 0xFF0000, 0, 0}).Ints(37, {1}).Ints(43, {0, 0, 1, 1});
     },
     "path", "stroke", "#0000ff", ""},
    {"brush",
     [](EmfWriter& w) {
         w.Ints(39, {1, 0, 0x00FF00, 0}).Ints(37, {1}).Ints(43, {0, 0, 1, 1});
     },
     "path", "fill", "#00ff00", ""},
    {"stock null brush",
     [](EmfWriter& w) {
         w.Ints(37, {0x80000005}).Ints(43, {0, 0, 1, 1});
     },
     "path", "fill", "none", ""},
    {"stock black brush",
     [](EmfWriter& w) {
         w.Ints(37, {0x80000004}).Ints(43, {0, 0, 1, 1});
     },
     "path", "fill", "#000000", ""},
    {"anisotropic mapping",
     [](EmfWriter& w) {
         w.Ints(17, {8}).Ints(9, {1000, 1000}).Ints(11, {100, 100}).Ints(43, {0, 0, 500, 500});
     },
     "path", "d", "M0 0 L50 0 L50 50 L0 50 Z", ""},
    {"isotropic mapping keeps the aspect",
     [](EmfWriter& w) {
         w.Ints(17, {7}).Ints(9, {1000, 500}).Ints(11, {100, 100}).Ints(43, {0, 0, 500, 500});
     },
     "path", "d", "M0 0 L50 0 L50 50 L0 50 Z", ""},
    {"window origin",
     [](EmfWriter& w) {
         w.Ints(10, {100, 50}).Ints(43, {100, 50, 110, 60});
     },
     "path", "d", "M0 0 L10 0 L10 10 L0 10 Z", ""},
    {"hundredths of a millimetre, y upwards",
     [](EmfWriter& w) {
         w.Ints(17, {3}).Ints(43, {0, 0, 1000, -1000});
     },
     "path", "d", "M0 40 L40 40 L40 0 L0 0 Z", ""},
    {"world transform",
     [](EmfWriter& w) {
         w.Ints(35, {FloatBits(2), 0, 0, FloatBits(2), FloatBits(10), 0}).Ints(43, {0, 0, 5, 5});
     },
     "path", "d", "M10 0 L20 0 L20 10 L10 10 Z", ""},
    {"world transform applied first",
     [](EmfWriter& w) {
         w.Ints(35, {FloatBits(2), 0, 0, FloatBits(2), 0, 0});
         w.Ints(36, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(5), 0, 2}).Ints(43, {0, 0, 5, 5});
     },
     "path", "d", "M10 0 L20 0 L20 10 L10 10 Z", ""},
    {"restored context",
     [](EmfWriter& w) {
         w.Ints(24, {0x0000FF}).Ints(33, {}).Ints(24, {0x00FF00}).Ints(34, {-1});
         w.Ints(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 1, 76, 0, 0, 0, 0, 0, 0, 'A'});
     },
     "text", "fill", "#ff0000", ""},
    {"text with advances",
     [](EmfWriter& w) { w.Ints(84, {0, 0, 0, 0, 1, 0, 0, 5, 6, 2, 76, 0, 0, 0, 0, 0, 80, 'A' | ('B' << 16), 7, 8}); },
     "text", "x", "5 12", ""},
    {"font from its logical description",
     [](EmfWriter& w) {
         w.Ints(82, {1, -30, 0, 0, 0, 400, 0, 0x10000000, 'T' | ('i' << 16), 'm' | ('e' << 16), 's'});
         w.Ints(37, {1}).Ints(84, {0, 0, 0, 0, 1, 0, 0, 5, 6, 1, 76, 0, 0, 0, 0, 0, 0, 'A'});
     },
     "text", "font-family", "'Times', serif", ""},
};

void PrintTo(const EmfCase& c, std::ostream* os) { *os << c.name; }

class EmfDraw : public testing::TestWithParam<EmfCase> {};

TEST_P(EmfDraw, DrawsTheRecord) {
    const EmfCase& c = GetParam();
    EmfWriter w;
    c.build(w);
    Rendered r = Render(Format::Emf, w.Finish());
    ASSERT_TRUE(r.result.drawn) << c.name;
    const Element* e = r.First(c.element);
    ASSERT_NE(e, nullptr) << c.name << "\n" << r.svg;
    auto found = e->attributes.find(c.attribute);
    ASSERT_NE(found, e->attributes.end()) << c.name << ": no " << c.attribute << "\n" << r.svg;
    EXPECT_TRUE(StartsWith(found->second, c.starts)) << c.name << ": " << found->second;
    EXPECT_TRUE(EndsWith(found->second, c.ends)) << c.name << ": " << found->second;
}

INSTANTIATE_TEST_SUITE_P(Records, EmfDraw, testing::ValuesIn(EmfDrawCases),
                         [](const testing::TestParamInfo<EmfCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The picture's frame: the viewBox and the size in CSS pixels.
TEST(MetafileFrame, PlaceableHeaderGivesBoxAndSize) {
    WmfWriter w(16, 1440, {0, 0, 1440, 720});
    w.Rectangle(0, 0, 1440, 720);
    Rendered r = Render(Format::Wmf, w.Finish());
    ASSERT_TRUE(r.result.drawn);
    EXPECT_EQ(r.result.width, 96);
    EXPECT_EQ(r.result.height, 48);
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "0 0 1440 720");
    EXPECT_EQ(r.elements[0].attributes["width"], "96");
}

TEST(MetafileFrame, WindowIsTheFrameWithoutPlaceableHeader) {
    WmfWriter w;
    w.Window(100, 200, 1000, 500).Rectangle(100, 200, 300, 400);
    Rendered r = Render(Format::Wmf, w.Finish());
    ASSERT_TRUE(r.result.drawn);
    EXPECT_EQ(r.result.width, 0);
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "100 200 1000 500");
    EXPECT_EQ(r.elements[0].attributes.count("width"), 0u);
}

TEST(MetafileFrame, ViewportSetByTheFileMapsTheWindow) {
    WmfWriter w;
    w.Words(0x0103, {8}).Window(0, 0, 200, 200).Words(0x020E, {100, 100}).Rectangle(0, 0, 200, 200);
    Rendered r = Render(Format::Wmf, w.Finish());
    ASSERT_TRUE(r.result.drawn);
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "0 0 100 100");
    EXPECT_EQ(r.First("path")->attributes.at("d"), "M0 0 L100 0 L100 100 L0 100 Z");
}

TEST(MetafileFrame, WindowMovedAfterTheFirstDrawingMovesWhatFollows) {
    WmfWriter w;
    w.Window(0, 0, 100, 100).Rectangle(0, 0, 10, 10).Words(0x020B, {10, 10}).Rectangle(10, 10, 20, 20);
    Rendered r = Render(Format::Wmf, w.Finish());
    auto paths = r.All("path");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1]->attributes.at("d"), "M0 0 L10 0 L10 10 L0 10 Z");
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "0 0 100 100");
}

TEST(MetafileFrame, NoWindowShowsWhatWasDrawn) {
    WmfWriter w;
    w.Rectangle(5, 6, 25, 16);
    Rendered r = Render(Format::Wmf, w.Finish());
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "5 6 20 10");
}

TEST(MetafileFrame, EmfFrameInHundredthsOfAMillimetre) {
    EmfWriter w({0, 0, 2540, 1270});
    w.Ints(43, {0, 0, 10, 10});
    Rendered r = Render(Format::Emf, w.Finish());
    ASSERT_TRUE(r.result.drawn);
    EXPECT_NEAR(r.result.width, 96, 1e-9);
    EXPECT_NEAR(r.result.height, 48, 1e-9);
    EXPECT_EQ(r.elements[0].attributes["viewBox"], "0 0 101.6 50.8");
}

TEST(MetafileText, CharactersAreDecodedAndEscaped) {
    struct Case {
        const char* name;
        Bytes metafile;
        Format format;
        std::string text;
        bool complete;
    };
    WmfWriter ansi;
    ansi.TextOut(0, 0, "a<b&\"c'\x80\x81]]>");
    WmfWriter japanese;
    japanese.Font(-10, 400, false, 128, "MS Gothic").Select(0).TextOut(0, 0, "A\x82\xa0");
    WmfWriter control;
    control.TextOut(0, 0, std::string("a\x01\x00z", 4));
    EmfWriter utf16;
    // "A", U+1F600 as a pair, a lone high surrogate, "<".
    utf16.Ints(
        84, {0, 0, 0, 0, 1, 0, 0, 5, 6, 5, 76, 0, 0, 0, 0, 0, 0, 'A' | (0xD83D << 16), 0xDE00 | (0xD800 << 16), '<'});
    const Case cases[] = {
        {"Windows-1252, markup characters", ansi.Finish(), Format::Wmf, "a<b&\"c'\u20AC\uFFFD]]>", true},
        {"a charset without a table", japanese.Finish(), Format::Wmf, "A\uFFFD\uFFFD", false},
        {"controls", control.Finish(), Format::Wmf, "a\uFFFD\uFFFDz", true},
        {"UTF-16 with pairs and a lone surrogate", utf16.Finish(), Format::Emf, "A\U0001F600\uFFFD<", true},
    };
    for (const Case& c : cases) {
        Rendered r = Render(c.format, c.metafile);
        ASSERT_TRUE(r.result.drawn) << c.name;
        const Element* text = r.First("text");
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(text->text, c.text) << c.name;
        EXPECT_EQ(r.result.complete, c.complete) << c.name;
    }
}

// A metafile that wraps a bitmap becomes that bitmap, as a BMP file.
TEST(MetafileBitmap, WrappedBitmapBecomesAnImage) {
    Bytes dib = Dib24(3, 2, 7);
    struct Case {
        const char* name;
        Bytes metafile;
        Format format;
    };
    Bytes stretch;
    Put32(stretch, 0x00CC0020);
    for (int v : {0, 2, 3, 0, 0, 20, 30, 5, 10}) Put16(stretch, static_cast<unsigned>(v));
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    Bytes blt;
    Put32(blt, 0x00CC0020);
    for (int v : {2, 3, 0, 0, 20, 30, 5, 10}) Put16(blt, static_cast<unsigned>(v));
    blt.insert(blt.end(), dib.begin(), dib.end());
    Bytes toDevice;
    for (int v : {0, 2, 0, 0, 0, 20, 30, 5, 10}) Put16(toDevice, static_cast<unsigned>(v));
    toDevice.insert(toDevice.end(), dib.begin(), dib.end());
    // EMF StretchDIBits: the fixed fields, then the header and the bits.
    Bytes emf;
    for (std::uint32_t v : {0u, 0u, 0u, 0u, 10u, 5u, 0u, 0u, 3u, 2u, 80u, 40u, 120u,
                            static_cast<std::uint32_t>(dib.size() - 40), 0u, 0x00CC0020u, 30u, 20u})
        Put32(emf, v);
    emf.insert(emf.end(), dib.begin(), dib.end());
    const Case cases[] = {
        {"WMF StretchDIB", WmfWriter().Raw(0x0F43, stretch).Finish(), Format::Wmf},
        {"WMF DIBStretchBlt", WmfWriter().Raw(0x0B41, blt).Finish(), Format::Wmf},
        {"WMF SetDIBitsToDevice", WmfWriter().Raw(0x0D33, toDevice).Finish(), Format::Wmf},
        {"EMF StretchDIBits", EmfWriter().Record(81, emf).Finish(), Format::Emf},
    };
    for (const Case& c : cases) {
        Rendered r = Render(c.format, c.metafile);
        ASSERT_TRUE(r.result.drawn) << c.name;
        EXPECT_TRUE(r.result.complete) << c.name;
        const Element* image = r.First("image");
        ASSERT_NE(image, nullptr) << c.name << "\n" << r.svg;
        EXPECT_EQ(image->attributes.at("x"), "10") << c.name;
        EXPECT_EQ(image->attributes.at("y"), "5") << c.name;
        EXPECT_EQ(image->attributes.at("width"), "30") << c.name;
        EXPECT_EQ(image->attributes.at("height"), "20") << c.name;
        const std::string& href = image->attributes.at("xlink:href");
        const std::string prefix = "data:image/bmp;base64,";
        ASSERT_TRUE(StartsWith(href, prefix)) << c.name;
        Bytes bmp = DecodeBase64(href.substr(prefix.size()));
        ASSERT_EQ(bmp.size(), 14 + dib.size()) << c.name;
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(bmp[2] | (bmp[3] << 8), static_cast<int>(bmp.size()));
        EXPECT_EQ(bmp[10], 54); // the bits follow the 40-byte header
        EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14)) << c.name;
    }
}

TEST(MetafileBitmap, MirroredDestinationIsPlacedByAMatrix) {
    Bytes dib = Dib24(3, 2, 1);
    Bytes stretch;
    Put32(stretch, 0x00CC0020);
    for (int v : {0, 2, 3, 0, 0, -20, 30, 25, 10}) Put16(stretch, static_cast<unsigned>(v));
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    Rendered r = Render(Format::Wmf, WmfWriter().Raw(0x0F43, stretch).Finish());
    const Element* image = r.First("image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->attributes.at("transform"), "matrix(10 0 0 -10 10 25)");
    EXPECT_EQ(image->attributes.at("width"), "3");
}

TEST(MetafileBitmap, BitmapsThatCannotBeShownAreLeftOut) {
    Bytes dib = Dib24(3, 2, 1);
    struct Case {
        const char* name;
        Bytes record;
    };
    auto stretch = [&](unsigned usage, const Bytes& bits) {
        Bytes payload;
        Put32(payload, 0x00CC0020);
        for (int v : {static_cast<int>(usage), 2, 3, 0, 0, 20, 30, 5, 10}) Put16(payload, static_cast<unsigned>(v));
        payload.insert(payload.end(), bits.begin(), bits.end());
        return payload;
    };
    Bytes shortBits(dib.begin(), dib.end() - 4);
    Bytes badHeader = dib;
    badHeader[0] = 41;
    Bytes zeroWidth = dib;
    zeroWidth[4] = 0;
    const Case cases[] = {
        {"palette indexes", stretch(1, dib)},
        {"bits cut short", stretch(0, shortBits)},
        {"unknown header size", stretch(0, badHeader)},
        {"no width", stretch(0, zeroWidth)},
    };
    for (const Case& c : cases) {
        Rendered r = Render(Format::Wmf, WmfWriter().Raw(0x0F43, c.record).Finish());
        EXPECT_FALSE(r.result.drawn) << c.name;
        EXPECT_FALSE(r.result.complete) << c.name;
    }
}

// The pair that draws a transparent bitmap (a mask ORed, the picture
// ANDed) shows the picture; other raster operations are not drawn.
TEST(MetafileBitmap, RasterOperations) {
    struct Case {
        std::uint32_t rop;
        bool drawn, complete;
    };
    const Case cases[] = {
        {0x00CC0020, true, true},   // copy
        {0x008800C6, true, true},   // AND: on white paper, the picture
        {0x00EE0086, false, true},  // OR of a mask: nothing on white paper
        {0x00660046, false, false}, // XOR
    };
    Bytes dib = Dib24(3, 2, 1);
    for (const Case& c : cases) {
        Bytes wmf;
        Put32(wmf, c.rop);
        for (int v : {0, 2, 3, 0, 0, 20, 30, 5, 10}) Put16(wmf, static_cast<unsigned>(v));
        wmf.insert(wmf.end(), dib.begin(), dib.end());
        Bytes emf;
        for (std::uint32_t v : {0u, 0u, 0u, 0u, 10u, 5u, 0u, 0u, 3u, 2u, 80u, 40u, 120u,
                                static_cast<std::uint32_t>(dib.size() - 40), 0u, c.rop, 30u, 20u})
            Put32(emf, v);
        emf.insert(emf.end(), dib.begin(), dib.end());
        for (auto [format, metafile] : {std::pair{Format::Wmf, WmfWriter().Raw(0x0F43, wmf).Finish()},
                                        std::pair{Format::Emf, EmfWriter().Record(81, emf).Finish()}}) {
            Rendered r = Render(format, metafile);
            EXPECT_EQ(r.result.drawn, c.drawn) << std::hex << c.rop;
            EXPECT_EQ(r.result.complete, c.complete) << std::hex << c.rop;
        }
    }
}

// Clipping to rectangles: a group with a clip path; restored with the
// device context; intersected; reset.
TEST(MetafileClip, ClipRectanglesBecomeClippedGroups) {
    struct Case {
        const char* name;
        Bytes metafile;
        Format format;
        const char* clip; // "x y width height" of the clip, "" for none
        bool lastInside;  // the last shape is in the clipped group
    };
    Bytes region; // a region of one rectangle, device units, 2..12 x 3..13
    for (std::uint32_t v : {48u, 5u, 32u, 1u, 1u, 16u, 2u, 3u, 12u, 13u, 2u, 3u, 12u, 13u}) Put32(region, v);
    const Case cases[] = {
        {"WMF intersect", WmfWriter().Words(0x0416, {40, 30, 20, 10}).Rectangle(0, 0, 50, 50).Finish(), Format::Wmf,
         "10 20 20 20", true},
        {"WMF intersect twice",
         WmfWriter().Words(0x0416, {40, 30, 20, 10}).Words(0x0416, {50, 25, 0, 0}).Rectangle(0, 0, 50, 50).Finish(),
         Format::Wmf, "10 20 15 20", true},
        {"WMF restored",
         WmfWriter()
             .Words(0x001E, {})
             .Words(0x0416, {40, 30, 20, 10})
             .Rectangle(0, 0, 50, 50)
             .Words(0x0127, {-1})
             .Rectangle(0, 0, 5, 5)
             .Finish(),
         Format::Wmf, "10 20 20 20", false},
        {"WMF reset by a region that is not one",
         WmfWriter().Words(0x0416, {40, 30, 20, 10}).Words(0x012C, {0}).Rectangle(0, 0, 50, 50).Finish(), Format::Wmf,
         "", false},
        {"EMF intersect", EmfWriter().Ints(30, {10, 20, 30, 40}).Ints(43, {0, 0, 50, 50}).Finish(), Format::Emf,
         "10 20 20 20", true},
        {"EMF reset", EmfWriter().Ints(30, {10, 20, 30, 40}).Ints(75, {0, 5}).Ints(43, {0, 0, 50, 50}).Finish(),
         Format::Emf, "", false},
        {"EMF region of one rectangle", EmfWriter().Record(75, region).Ints(43, {0, 0, 50, 50}).Finish(), Format::Emf,
         "2 3 10 10", true},
    };
    for (const Case& c : cases) {
        Rendered r = Render(c.format, c.metafile);
        ASSERT_TRUE(r.result.drawn) << c.name;
        EXPECT_TRUE(r.result.complete) << c.name;
        const Element* clip = r.First("clipPath");
        if (*c.clip == 0) {
            EXPECT_EQ(clip, nullptr) << c.name << "\n" << r.svg;
            continue;
        }
        ASSERT_NE(clip, nullptr) << c.name;
        const Element* rect = r.First("rect");
        ASSERT_NE(rect, nullptr) << c.name;
        EXPECT_EQ(rect->attributes.at("x") + " " + rect->attributes.at("y") + " " + rect->attributes.at("width") + " " +
                      rect->attributes.at("height"),
                  c.clip)
            << c.name;
        const Element* group = r.First("g");
        ASSERT_NE(group, nullptr) << c.name;
        EXPECT_EQ(group->attributes.at("clip-path"), "url(#" + clip->attributes.at("id") + ")") << c.name;
        // Inside the group: the last shape comes before the group's end.
        std::size_t end = r.svg.find("</g>"), last = r.svg.rfind("<path");
        EXPECT_EQ(last < end, c.lastInside) << c.name << "\n" << r.svg;
    }
}

TEST(MetafileResult, CompleteOnlyWhenEveryRecordIsUnderstood) {
    struct Case {
        const char* name;
        Bytes metafile;
        Format format;
        bool drawn, complete;
    };
    const Case cases[] = {
        {"drawn, every record known", WmfWriter().Rectangle(0, 0, 1, 1).Finish(), Format::Wmf, true, true},
        {"an unknown record", WmfWriter().Words(0x0419, {0, 0, 0, 0}).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf, true,
         false},
        {"nothing drawable", WmfWriter().Words(0x0209, {0, 0}).Finish(), Format::Wmf, false, true},
        {"shapes with neither pen nor brush",
         WmfWriter().Pen(5, 0, 0).Brush(1, 0).Select(0).Select(1).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf, false,
         true},
        {"no end record", WmfWriter().Rectangle(0, 0, 1, 1).Finish(false), Format::Wmf, true, false},
        {"EMF drawn", EmfWriter().Ints(43, {0, 0, 1, 1}).Finish(), Format::Emf, true, true},
        {"EMF unknown record", EmfWriter().Ints(500, {}).Ints(43, {0, 0, 1, 1}).Finish(), Format::Emf, true, false},
        {"a WMF given as EMF", WmfWriter().Rectangle(0, 0, 1, 1).Finish(), Format::Emf, false, false},
        {"an EMF given as WMF", EmfWriter().Ints(43, {0, 0, 1, 1}).Finish(), Format::Wmf, false, false},
    };
    for (const Case& c : cases) {
        Rendered r = Render(c.format, c.metafile);
        EXPECT_EQ(r.result.drawn, c.drawn) << c.name;
        EXPECT_EQ(r.result.complete, c.complete) << c.name;
    }
}

// Past the limit given, the records that follow are left out and the result
// says so (full); under it, nothing is left out and the SVG is the same as
// with the default limit.
TEST(MetafileResult, LimitLeavesOutWhatFollowsAndSaysSo) {
    WmfWriter many;
    for (int i = 0; i < 2000; ++i) many.Rectangle(i, i, i + 10, i + 10);
    const Bytes wmf = many.Finish();
    std::string whole;
    const SvgResult all = RenderSvg(Format::Wmf, wmf.data(), wmf.size(), whole);
    EXPECT_TRUE(all.complete);
    EXPECT_FALSE(all.full);
    for (std::size_t limit : {std::size_t{1000}, whole.size() / 2}) {
        std::string svg;
        const SvgResult cut = RenderSvg(Format::Wmf, wmf.data(), wmf.size(), svg, limit);
        EXPECT_TRUE(cut.full) << limit;
        EXPECT_FALSE(cut.complete) << limit;
        EXPECT_LT(svg.size(), whole.size()) << limit;
        EXPECT_LE(svg.size(), limit + 1000) << limit; // the head and the end around the drawn elements
    }
    std::string roomy;
    const SvgResult under = RenderSvg(Format::Wmf, wmf.data(), wmf.size(), roomy, whole.size() * 2);
    EXPECT_FALSE(under.full);
    EXPECT_EQ(roomy, whole);
}

// The fuzzer's seeds are whole metafiles of every kind of record: each is
// drawn and understood.
TEST(MetafileSeeds, EverySeedIsDrawnAndUnderstood) {
    std::filesystem::path folder = std::filesystem::path(QRVL_SOURCE_ROOT) / "fuzz" / "corpus" / "metafile";
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Format format = entry.path().extension() == ".emf" ? Format::Emf : Format::Wmf;
        Rendered r = Render(format, data);
        EXPECT_TRUE(r.result.drawn) << entry.path();
        EXPECT_TRUE(r.result.complete) << entry.path();
        ++seen;
    }
    EXPECT_GE(seen, 5u);
}

TEST(MetafileNumbers, WrittenShortAndLocaleFree) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.001, "0"},
        {1.5, "1.5"},
        {-3.1, "-3.1"},
        {12.004, "12"},
        {1e12, "1000000000"},
        {-1e12, "-1000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {2.5, "2.5"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

} // namespace
} // namespace qrvl::metafile::test
