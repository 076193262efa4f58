// Floats read from their bits and written as text, with the standard
// library's calls where it has them and plain C ones where it does not
// (emscripten's library lacks std::bit_cast and floating-point
// std::to_chars). Both paths give the same value and the same characters:
// to_chars with a precision is defined as printf's %.*f and %.*g in the
// C locale, which is the only locale the other path runs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <version>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#else
#include <cstdio>
#endif
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace qrvl::metafile {

inline float FloatFromBits(std::uint32_t bits) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<float>(bits);
#else
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
#endif
}

enum class FloatStyle { Fixed, General };

// Writes value with precision digits into buffer; returns the characters
// written, or 0 when they do not fit.
inline std::size_t FormatFloat(char* buffer, std::size_t size, double value, FloatStyle style, int precision) {
#if defined(__cpp_lib_to_chars)
    auto format = style == FloatStyle::Fixed ? std::chars_format::fixed : std::chars_format::general;
    auto [end, ec] = std::to_chars(buffer, buffer + size, value, format, precision);
    return ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
#else
    int n = std::snprintf(buffer, size, style == FloatStyle::Fixed ? "%.*f" : "%.*g", precision, value);
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
#endif
}

} // namespace qrvl::metafile
