// The metafile renderer on hostile and broken input: sizes that point
// outside the picture, counts that overflow, indexes out of range, deep
// saves, huge coordinates, files cut anywhere. Each must give either a
// well-formed SVG of what could be drawn or nothing (Render checks).
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "metafile_support.h"

namespace qrvl::metafile::test {
namespace {

struct HostileCase {
    const char* name;
    Bytes metafile;
    Format format;
    bool drawn;
    bool complete = false;
};

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    cases.push_back({"empty", {}, Format::Wmf, false});
    cases.push_back({"empty EMF", {}, Format::Emf, false});
    cases.push_back({"not a metafile", Bytes{'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'}, Format::Wmf, false});
    cases.push_back({"placeable header alone", Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0}, Format::Wmf, false});
    cases.push_back({"record longer than the file",
                     WmfWriter().Rectangle(0, 0, 1, 1).Sized(0x7FFFFFFF, 0x041B, Bytes(8, 0)).Finish(false),
                     Format::Wmf, true});
    cases.push_back({"record size of zero", WmfWriter().Sized(0, 0x041B, Bytes(8, 0)).Finish(), Format::Wmf, false});
    cases.push_back({"record size past 4 GiB in bytes", WmfWriter().Sized(0xFFFFFFFF, 0x041B, Bytes(8, 0)).Finish(),
                     Format::Wmf, false});
    cases.push_back({"record shorter than its fields", WmfWriter().Sized(3, 0x041B, {}).Finish(), Format::Wmf, false});
    cases.push_back({"polygon counting more points than it holds",
                     WmfWriter().Words(0x0324, {30000, 0, 0, 1, 1}).Finish(), Format::Wmf, false});
    cases.push_back({"polygon record of six bytes", WmfWriter().Sized(3, 0x0324, {}).Finish(), Format::Wmf, false});
    cases.push_back({"poly-polygon counts past the points",
                     WmfWriter().Words(0x0538, {2, 0xFFFF, 0xFFFF, 0, 0}).Finish(), Format::Wmf, false});
    cases.push_back({"object index out of range",
                     WmfWriter().Select(65535).Words(0x01F0, {65535}).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf,
                     true});
    cases.push_back({"more objects than the table holds",
                     WmfWriter(1).Pen(0, 0, 0).Pen(0, 0, 0xFF).Select(1).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf,
                     true});
    cases.push_back(
        {"text longer than its record", WmfWriter().Words(0x0521, {5000, 'a'}).Finish(), Format::Wmf, false});
    cases.push_back({"extended text longer than its record",
                     WmfWriter().Words(0x0A32, {0, 0, 0x7FFF, 0, 'a', 0, 1, 1}).Finish(), Format::Wmf, false});
    cases.push_back({"zero window extent",
                     WmfWriter().Words(0x0103, {8}).Window(0, 0, 0, 0).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf,
                     true});
    cases.push_back(
        {"scale by zero", WmfWriter().Words(0x0410, {0, 1, 0, 1}).Rectangle(0, 0, 1, 1).Finish(), Format::Wmf, true});
    {
        WmfWriter deep;
        for (int i = 0; i < 10000; ++i) deep.Words(0x001E, {});
        deep.Words(0x0127, {-32768}).Words(0x0127, {1}).Words(0x0127, {-1}).Rectangle(0, 0, 1, 1);
        cases.push_back({"ten thousand saves", deep.Finish(), Format::Wmf, true});
    }
    cases.push_back({"bitmap header claiming a huge colour table",
                     WmfWriter()
                         .Raw(0x0F43,
                              [] {
                                  Bytes b(22, 0);
                                  Bytes dib = Dib24(1, 1, 0);
                                  dib[32] = 0xFF, dib[33] = 0xFF, dib[34] = 0xFF, dib[35] = 0x7F;
                                  b.insert(b.end(), dib.begin(), dib.end());
                                  return b;
                              }())
                         .Finish(),
                     Format::Wmf, false});

    cases.push_back({"EMF header alone, cut", Bytes{1, 0, 0, 0, 88, 0, 0, 0}, Format::Emf, false});
    cases.push_back({"EMF record longer than the file",
                     EmfWriter().Ints(43, {0, 0, 1, 1}).Sized(43, 0xFFFFFFF0u, Bytes(16, 0)).Finish(false), Format::Emf,
                     true});
    cases.push_back({"EMF record of size zero", EmfWriter().Sized(43, 0, {}).Finish(), Format::Emf, false});
    cases.push_back({"EMF rectangle without its fields", EmfWriter().Sized(43, 8, {}).Finish(), Format::Emf, false});
    cases.push_back({"EMF polygon count overflowing", EmfWriter().Ints(3, {0, 0, 0, 0, 0x40000000, 1, 1}).Finish(),
                     Format::Emf, false});
    cases.push_back({"EMF poly-polygon counts overflowing",
                     EmfWriter().Ints(8, {0, 0, 0, 0, 2, 0, 0xFFFFFFFF, 1, 0, 0}).Finish(), Format::Emf, false});
    cases.push_back({"EMF poly-polygon with many polygons", EmfWriter().Ints(8, {0, 0, 0, 0, 0x3FFFFFFF, 0}).Finish(),
                     Format::Emf, false});
    cases.push_back({"EMF object index past the table",
                     EmfWriter({0, 0, 100, 100}, 4)
                         .Ints(38, {0x7FFFFFFF, 0, 0, 0, 0})
                         .Ints(37, {0x7FFFFFFF})
                         .Ints(40, {0x7FFFFFFF})
                         .Ints(43, {0, 0, 1, 1})
                         .Finish(),
                     Format::Emf, true});
    cases.push_back(
        {"EMF text offsets outside the record",
         EmfWriter().Ints(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0xFFFFFFF0}).Finish(),
         Format::Emf, false});
    cases.push_back(
        {"EMF bitmap offsets outside the record",
         EmfWriter()
             .Ints(81, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xFFFFFFF0, 0x20, 0xFFFFFFF0, 0x20, 0, 0x00CC0020, 1, 1})
             .Finish(),
         Format::Emf, false});
    cases.push_back({"EMF restore past every save",
                     EmfWriter()
                         .Ints(34, {-5})
                         .Ints(34, {static_cast<std::int64_t>(-2147483647) - 1})
                         .Ints(43, {0, 0, 1, 1})
                         .Finish(),
                     Format::Emf, true});
    cases.push_back({"EMF huge coordinates",
                     EmfWriter()
                         .Ints(35, {std::bit_cast<std::uint32_t>(1e30f), 0, 0, std::bit_cast<std::uint32_t>(-1e30f),
                                    std::bit_cast<std::uint32_t>(1e38f), 0})
                         .Ints(43, {-2147483647, -2147483647, 2147483647, 2147483647})
                         .Ints(42, {-2147483647, -2147483647, 2147483647, 2147483647})
                         .Finish(),
                     Format::Emf, true, true});
    cases.push_back({"EMF transform of not-a-number",
                     EmfWriter().Ints(35, {0x7FC00000, 0x7F800000, 0, 0, 0, 0}).Ints(43, {0, 0, 1, 1}).Finish(),
                     Format::Emf, true, true});
    return cases;
}

TEST(MetafileHostile, NothingReadsOutsideAndTheSvgStaysWellFormed) {
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        // Copied into a buffer of exactly its size, so that a read past the
        // end is caught by the sanitizers.
        Rendered r = Render(c.format, c.metafile);
        EXPECT_EQ(r.result.drawn, c.drawn);
        EXPECT_EQ(r.result.complete, c.complete);
        if (r.result.drawn) {
            EXPECT_EQ(r.svg.find("nan"), std::string::npos);
            EXPECT_EQ(r.svg.find("inf"), std::string::npos);
        }
    }
}

TEST(MetafileHostile, HugeCoordinatesAreClamped) {
    Bytes emf = EmfWriter()
                    .Ints(35, {std::bit_cast<std::uint32_t>(1e30f), 0, 0, std::bit_cast<std::uint32_t>(1e30f), 0, 0})
                    .Ints(43, {0, 0, 2147483647, 2147483647})
                    .Finish();
    Rendered r = Render(Format::Emf, emf);
    ASSERT_TRUE(r.result.drawn);
    EXPECT_EQ(r.First("path")->attributes.at("d"), "M0 0 L1000000000 0 L1000000000 1000000000 L0 1000000000 Z");
}

// A metafile cut at every length: what was whole before the cut is drawn,
// nothing past the buffer is read.
TEST(MetafileHostile, CutAtEveryLength) {
    Bytes dib = Dib24(2, 2, 3);
    Bytes stretch;
    Put32(stretch, 0x00CC0020);
    for (int v : {0, 2, 2, 0, 0, 20, 30, 5, 10}) Put16(stretch, static_cast<unsigned>(v));
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    Bytes wmf = WmfWriter(16, 1440, {0, 0, 100, 100})
                    .Window(0, 0, 100, 100)
                    .Pen(0, 2, 0xFF)
                    .Select(0)
                    .Font(-12, 700, false, 0, "Arial")
                    .Select(1)
                    .Rectangle(0, 0, 50, 50)
                    .TextOut(5, 5, "cut me")
                    .Words(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30})
                    .Raw(0x0F43, stretch)
                    .Finish();
    Bytes emf = EmfWriter()
                    .Ints(38, {1, 0, 3, 0, 0xFF})
                    .Ints(37, {1})
                    .Ints(43, {0, 0, 10, 10})
                    .Ints(86, {0, 0, 0, 0, 3, 0, 10, 10 << 16})
                    .Ints(84, {0, 0, 0, 0, 1, 0, 0, 5, 6, 2, 76, 0, 0, 0, 0, 0, 80, 'A' | ('B' << 16), 7, 8})
                    .Finish();
    for (auto [format, whole] : {std::pair{Format::Wmf, wmf}, std::pair{Format::Emf, emf}}) {
        std::size_t drawnAt = whole.size();
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(length);
            Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            Rendered r = Render(format, cut);
            if (length < whole.size()) {
                EXPECT_FALSE(r.result.complete);
            }
            if (r.result.drawn && drawnAt == whole.size()) drawnAt = length;
        }
        // Something is drawn once the first shape is whole.
        EXPECT_LT(drawnAt, whole.size());
        Rendered full = Render(format, whole);
        EXPECT_TRUE(full.result.complete);
    }
}

} // namespace
} // namespace qrvl::metafile::test
