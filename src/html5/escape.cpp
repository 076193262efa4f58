#include "html5/escape.h"

#include <array>

namespace qrvl::html5 {
namespace {

// Byte -> index into Replacements; 0 = the byte stands for itself.
constexpr std::array<unsigned char, 256> MakeEscapeIndex() {
    std::array<unsigned char, 256> t{};
    t['&'] = 1;
    t['<'] = 2;
    t['>'] = 3;
    t['"'] = 4;
    return t;
}
constexpr std::array<unsigned char, 256> EscapeIndex = MakeEscapeIndex();

constexpr std::string_view Replacements[] = {
    /* 0 */ "",
    /* 1 */ "&amp;",
    /* 2 */ "&lt;",
    /* 3 */ "&gt;",
    /* 4 */ "&quot;",
};

} // namespace

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char index = EscapeIndex[static_cast<unsigned char>(text[i])];
        if (index == 0) continue;
        out.append(text.data() + start, i - start);
        out.append(Replacements[index]);
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

} // namespace qrvl::html5
