// The shapes of the generated code-page and language tables
// (codepage_tables.cpp and language_tags.cpp, written by
// tools/gen_codepages.py). Only codepage.cpp reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::rtf::detail {

// Single-byte tables hold these two values besides code points.
inline constexpr char16_t Undefined = 0xFFFD; // a byte the page leaves undefined
inline constexpr char16_t NeedMore = 0xFFFF;  // a lead byte: a trail byte follows

// One lead byte of a double-byte page: its pairs with trail bytes
// firstTrail..lastTrail are pairs[offset + trail - firstTrail] (0 where the
// pair is undefined). firstTrail > lastTrail: the byte is not a lead byte.
struct LeadRow {
    std::uint32_t offset;
    unsigned char firstTrail;
    unsigned char lastTrail;
};

struct DoubleBytePage {
    const LeadRow* rows; // 256 rows, one per byte
    const char16_t* pairs;
};

// A page: its 256 single bytes (NeedMore for lead bytes), and for a
// double-byte page its pairs.
struct PageEntry {
    int codePage;
    const char16_t* single;
    const DoubleBytePage* pairs;
};

extern const PageEntry kPages[]; // sorted by codePage
extern const std::size_t kPageCount;
extern const char16_t kSingle1252[256];

struct LanguageEntry {
    int lcid;
    const char* tag;
};

extern const LanguageEntry kLanguages[]; // sorted by lcid
extern const std::size_t kLanguageCount;
extern const LanguageEntry kPrimaryLanguages[]; // primary language -> language subtag, sorted
extern const std::size_t kPrimaryLanguageCount;

} // namespace qrvl::rtf::detail
