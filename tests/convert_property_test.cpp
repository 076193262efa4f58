// Properties every input must keep, checked on random documents built from
// the converter's own keywords, braces, escapes and arbitrary bytes:
// reading in one piece or one byte at a time gives the same result,
// converting twice gives the same result, and files give what memory gives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>

#include "legacy/converter/keywords.h"
#include "legacy/converter/state.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

class DocumentMaker {
public:
    explicit DocumentMaker(std::uint32_t seed) : random_(seed) {}

    std::string Make() {
        std::string doc;
        int depth = 0;
        int pieces = Below(120);
        for (int i = 0; i < pieces; ++i) AddPiece(doc, depth);
        // Most documents close their groups; some are left open.
        if (Below(10) != 0) doc.append(static_cast<std::size_t>(depth), '}');
        return doc;
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void AddParameter(std::string& doc) {
        switch (Below(6)) {
        case 0: break;
        case 1: doc += std::to_string(Below(3)); break;
        case 2: doc += std::string("-") + std::to_string(Below(1000)); break;
        case 3: doc += std::to_string(Below(100000)); break;
        case 4: doc += std::string(static_cast<std::size_t>(10 + Below(15)), static_cast<char>('0' + Below(10))); break;
        case 5: doc += "-"; break;
        }
        switch (Below(3)) {
        case 0: doc += ' '; break;
        default: break;
        }
    }

    void AddPiece(std::string& doc, int& depth) {
        switch (Below(12)) {
        case 0:
        case 1:
        case 2: { // a keyword of the table
            const KeywordEntry& row = KeywordTable[Below(static_cast<int>(KeywordCount))];
            doc += '\\';
            doc += row.keyword;
            if (row.keyword.size() > 1 || std::isalpha(static_cast<unsigned char>(row.keyword[0]))) AddParameter(doc);
            break;
        }
        case 3:
            doc += '{';
            ++depth;
            break;
        case 4: // now and then a stray "}" at depth 0
            if (depth > 0 || Below(8) == 0) {
                doc += '}';
                if (depth > 0) --depth;
            }
            break;
        case 5: { // ordinary text
            static const char* const words[] = {"a", "word ", "<&\">", "x y", "\r\n", "\n"};
            doc += words[Below(6)];
            break;
        }
        case 6: { // a hex escape, now and then a broken one
            static const char digits[] = "0123456789abcdefABCDEFg \\{";
            doc += "\\'";
            doc += digits[Below(Below(20) == 0 ? 26 : 22)];
            doc += digits[Below(Below(20) == 0 ? 26 : 22)];
            break;
        }
        case 7: { // binary data with any bytes
            int n = Below(6);
            doc += std::string("\\bin") + std::to_string(n) + (Below(2) ? " " : "");
            for (int i = 0; i < n; ++i) doc += static_cast<char>(Below(256));
            break;
        }
        case 8: doc += std::string("\\*\\") + std::string(Below(2) ? "unknownword" : "pn"); break;
        case 9: doc += static_cast<char>(Below(256)); break; // any byte, 26 and CR included
        case 10: doc += "\\pn\\pnlvlblt item\\par"; break;
        case 11: doc += "\\trowd\\intbl c\\cell\\row"; break;
        }
    }

    std::mt19937 random_;
};

constexpr std::uint32_t Seed = 20261216;
constexpr int Documents = 3000;

TEST(ConvertProperty, ChunkingAndRepetitionChangeNothing) {
    DocumentMaker maker(Seed);
    int ok = 0;
    for (int i = 0; i < Documents; ++i) {
        std::string doc = maker.Make();
        Converted whole = Convert(doc);
        Converted again = Convert(doc);
        Converted bytewise = Convert(doc, 1);
        Converted sevens = Convert(doc, 7);
        ASSERT_EQ(whole.status, again.status) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(whole.html, again.html) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(whole.status, bytewise.status) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(whole.html, bytewise.html) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(whole.status, sevens.status) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(whole.html, sevens.html) << "seed " << Seed << ", document " << i;
        ASSERT_EQ(nullptr, groupStack) << "document " << i;
        ok += whole.status == ConvertStatus::Ok;
    }
    // The grammar must reach the end of a good share of documents, or the
    // property says little.
    EXPECT_GT(ok, Documents / 4);
}

TEST(ConvertProperty, FilesGiveWhatMemoryGives) {
    DocumentMaker maker(Seed + 1);
    TempDir dir;
    for (int i = 0; i < 200; ++i) {
        std::string doc = maker.Make();
        Converted memory = Convert(doc);
        WriteFile(dir / "in.rtf", doc);
        ConvertStatus status = ConvertFiles((dir / "in.rtf").string().c_str(), (dir / "out.html").string().c_str());
        ASSERT_EQ(memory.status, status) << "seed " << Seed + 1 << ", document " << i;
        ASSERT_EQ(memory.html, ReadFile(dir / "out.html")) << "seed " << Seed + 1 << ", document " << i;
    }
}

} // namespace
} // namespace qrvl::test
