/*
 * Makes a conversion a value that tests can compare. Both entry points fill an Input, one pointing
 * at the caller's bytes and the other handing them out through Read in small pieces, and Run then
 * builds the option and result structs, calls Convert and copies the outcome into a Page, while
 * Append gathers the written pieces in its output. The other helpers turn statuses into names and
 * back, expand the byte marks of fixtures, and run html5lib over a folder of pages.
 */
#include "html5_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "html5/convert.h"

namespace qrvl::html5::test {

std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

namespace {

int Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

struct Source {
    std::string_view bytes;
    std::size_t readSize;
    std::size_t at = 0;
};

long long Read(void* buffer, std::size_t size, void* user) {
    Source& s = *static_cast<Source*>(user);
    // The last bound is what is left, so 10 bytes with a readSize of 4 come out as 4, 4, 2 and
    // then 0 on each further call.
    const std::size_t n = std::min(std::min(size, s.readSize), s.bytes.size() - s.at);
    std::memcpy(buffer, s.bytes.data() + s.at, n);
    s.at += n;
    return static_cast<long long>(n);
}

Page Run(const Input& in, int format, unsigned flags) {
    qrvl_options options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, format, flags, nullptr, nullptr};
    qrvl_result result{sizeof(qrvl_result), -1, 0, 0, 0, nullptr, 0};
    Page page;
    page.status = Convert(in, options, Append, &page.output, result);
    page.repairs = result.repairs;
    page.firstFault = result.first_fault;
    page.firstOffset = result.first_fault_offset;
    // A null message becomes a visible word, so a test that expects an empty message does not pass
    // on a null pointer.
    page.firstMessage = result.first_fault_message ? result.first_fault_message : "(null)";
    return page;
}

// Indexed by the status number, so the order here must follow the values of the QRVL_ statuses; a
// name put in the wrong place shifts those after it.
constexpr const char* Names[] = {
    "Ok",
    "StackUnderflow",
    "StackOverflow",
    "UnmatchedBrace",
    "InvalidHex",
    "BadTable",
    "BadReaderMode",
    "EndOfFile",
    "InputOpenFailed",
    "OutputOpenFailed",
    "NotRtf",
    "MissingHeader",
    "TextAfterEnd",
    "BinaryPastEnd",
    "UnknownSymbol",
    "UnknownFont",
    "BadNumber",
    "UnknownCodePage",
    "NestingTooDeep",
    "InvalidArgument",
    "WriteFailed",
    "ReadFailed",
    "CompressedCrc",
    "CompressedSize",
    "CompressedReference",
    "CompressedHeader",
    "CompoundFile",
    "Tnef",
    "OutOfMemory",
    "InternalError",
    "SizeLimit",
};

} // namespace

Page ConvertMemory(std::string_view rtf, int format, unsigned flags) {
    Input in;
    in.data = reinterpret_cast<const unsigned char*>(rtf.data());
    in.size = rtf.size();
    return Run(in, format, flags);
}

Page ConvertStream(std::string_view rtf, std::size_t readSize, int format, unsigned flags) {
    // Lives on this stack frame, which is enough because Convert does its reading before Run
    // returns.
    Source source{rtf, readSize};
    Input in;
    in.read = Read;
    in.readUser = &source;
    return Run(in, format, flags);
}

std::string StatusName(int status) {
    if (status < 0 || status >= static_cast<int>(std::size(Names))) return "";
    return Names[status];
}

int StatusCode(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(Names)); ++i)
        if (name == Names[i]) return i;
    return -1;
}

std::string DecodeBytes(std::string_view text) {
    static const std::string_view open = "\xC2\xAB", close = "\xC2\xBB";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A mark is six bytes: the two of the opening sign, two hex digits and the two of the
        // closing sign. So «e9» adds the single byte E9, and anything else is copied byte by byte.
        if (text.substr(i, open.size()) == open && text.substr(i + open.size() + 2, close.size()) == close) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + open.size(), 2)), nullptr, 16));
            i += open.size() + 2 + close.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

#ifndef _WIN32
::testing::AssertionResult Html5libFindsNoErrors(const std::filesystem::path& folder) {
    // Tried first so that a missing module gets its own message instead of a Python traceback in
    // the report.
    if (std::system("/usr/bin/python3 -c 'import html5lib' >/dev/null 2>&1") != 0)
        return ::testing::AssertionFailure()
               << "html5lib is missing: install python3-html5lib (tools/deps.sh python3-html5lib)";
    const std::string command =
        "/usr/bin/python3 '" QRVL_SOURCE_ROOT "/tests/html5/html5lib_check.py' '" + folder.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "cannot start the html5lib check";
    std::string report;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
    const int status = pclose(pipe);
    // Any output counts as a failure, even with exit status 0; the command sends its error stream
    // into the same pipe, so warnings count too.
    if (status != 0 || !report.empty())
        return ::testing::AssertionFailure() << "html5lib check (exit status " << status << "):\n" << report;
    return ::testing::AssertionSuccess();
}
#endif

} // namespace qrvl::html5::test
