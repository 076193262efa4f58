// Helpers for the html5 profile's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qrvl.h"

namespace qrvl::html5::test {

struct Page {
    int status = 0;
    std::string output;
    unsigned long long repairs = 0;
    int firstFault = 0;
    unsigned long long firstOffset = 0;
    std::string firstMessage;
};

// Converts rtf from memory with the given format and flags.
Page ConvertMemory(std::string_view rtf, int format = QRVL_FORMAT_HTML, unsigned flags = 0);
// The same through a read callback that hands over readSize bytes at a time.
Page ConvertStream(std::string_view rtf, std::size_t readSize, int format = QRVL_FORMAT_HTML, unsigned flags = 0);

// Pieces joined by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
// "literal" + std::string in the MinGW and -m32 builds.
std::string Cat(std::initializer_list<std::string_view> parts);

// "Ok", "UnmatchedBrace", ... for the statuses the profile gives; "" for others.
std::string StatusName(int status);
int StatusCode(std::string_view name);

// «hh» in a fixture stands for the byte hh.
std::string DecodeBytes(std::string_view text);

// Runs the distribution's Python with html5lib on every .html file in
// folder: passes when it reports no parse error; fails with its report, or
// when that Python or html5lib is missing. (POSIX only: the Windows tests
// run under wine, without that Python.)
#ifndef _WIN32
::testing::AssertionResult Html5libFindsNoErrors(const std::filesystem::path& folder);
#endif

} // namespace qrvl::html5::test
