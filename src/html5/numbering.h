// Numbers as labels: the formats notes and lists are numbered in.
#pragma once

#include <cstdint>
#include <string>

namespace qrvl::html5 {

enum class NumberFormat : std::uint8_t {
    Decimal,     // 1, 2, 3
    LowerLetter, // a, b, ... z, aa
    UpperLetter, // A, B, ... Z, AA
    LowerRoman,  // i, ii, iii
    UpperRoman,  // I, II, III
    Chicago,     // *, †, ‡, §, then doubled
    DecimalZero, // 01, 02, ... 10
    Bullet,      // no number
    None,        // no number
};

// Appends n in the format; a number the format cannot show (0 or less in
// letters or roman numerals, more than 3999 in roman numerals) is decimal.
void AppendNumber(std::string& out, std::int64_t n, NumberFormat format);

// The marker type of an HTML <ol> that draws this format ('1', 'a', 'A',
// 'i', 'I'), or 0 when no <ol> draws it.
char HtmlNumberType(NumberFormat format);

} // namespace qrvl::html5
