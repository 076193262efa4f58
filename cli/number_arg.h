// Whole-number option values such as -j 4 and --size 256.
#pragma once

#include <charconv>
#include <string_view>

namespace qrvl::cli {

// True, and value set, when text is all digits and names a number in
// [low, high].
inline bool ParseNumberArg(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

} // namespace qrvl::cli
