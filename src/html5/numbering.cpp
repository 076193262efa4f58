#include "html5/numbering.h"

namespace qrvl::html5 {
namespace {

void AppendLetters(std::string& out, std::int64_t n, char first) {
    char buffer[16];
    int size = 0;
    while (n > 0 && size < 16) {
        n -= 1;
        buffer[size++] = static_cast<char>(first + n % 26);
        n /= 26;
    }
    while (size > 0) out += buffer[--size];
}

void AppendRoman(std::string& out, std::int64_t n, bool upper) {
    struct Step {
        int value;
        const char* lower;
        const char* upper;
    };
    static constexpr Step Steps[] = {
        {1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"},  {400, "cd", "CD"}, {100, "c", "C"},
        {90, "xc", "XC"}, {50, "l", "L"},    {40, "xl", "XL"}, {10, "x", "X"},    {9, "ix", "IX"},
        {5, "v", "V"},    {4, "iv", "IV"},   {1, "i", "I"},
    };
    for (const Step& s : Steps) {
        while (n >= s.value) {
            out += upper ? s.upper : s.lower;
            n -= s.value;
        }
    }
}

} // namespace

void AppendNumber(std::string& out, std::int64_t n, NumberFormat format) {
    switch (format) {
    case NumberFormat::LowerLetter:
    case NumberFormat::UpperLetter:
        if (n > 0) {
            AppendLetters(out, n, format == NumberFormat::LowerLetter ? 'a' : 'A');
            return;
        }
        break;
    case NumberFormat::LowerRoman:
    case NumberFormat::UpperRoman:
        if (n > 0 && n < 4000) {
            AppendRoman(out, n, format == NumberFormat::UpperRoman);
            return;
        }
        break;
    case NumberFormat::Chicago:
        if (n > 0 && n <= 64) {
            static constexpr const char* Marks[] = {"*", "\u2020", "\u2021", "\u00A7"};
            for (std::int64_t k = 0; k <= (n - 1) / 4; ++k) out += Marks[(n - 1) % 4];
            return;
        }
        break;
    case NumberFormat::DecimalZero:
        if (n >= 0 && n < 10) out += '0';
        break;
    case NumberFormat::Bullet:
    case NumberFormat::None: return;
    case NumberFormat::Decimal: break;
    }
    out += std::to_string(n);
}

char HtmlNumberType(NumberFormat format) {
    switch (format) {
    case NumberFormat::Decimal: return '1';
    case NumberFormat::LowerLetter: return 'a';
    case NumberFormat::UpperLetter: return 'A';
    case NumberFormat::LowerRoman: return 'i';
    case NumberFormat::UpperRoman: return 'I';
    default: return 0;
    }
}

} // namespace qrvl::html5
