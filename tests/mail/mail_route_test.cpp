// The mail path in front of the profile, as the C API calls it: what goes
// on to the profile, what is converted here, what is refused, and how the
// faults of the compressed form and --strict come out in the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "body_builders.h"
#include "mail/mail_route.h"
#include "mail/rtf_compressor.h"

namespace qrvl::mail {
namespace {

// Stands for the profile: writes "profile:" and the RTF it was given, and
// reports one repaired fault at offset 5 when the RTF holds "\fault".
int FakeProfile(const unsigned char* data, std::size_t size, qrvl_read_fn read, void* readUser, const qrvl_options&,
                qrvl_write_fn write, void* writeUser, qrvl_result& result) {
    // Null data means that the input comes through the read callback, the same convention that
    // Route uses for its stream runs.
    std::string rtf;
    if (data != nullptr) {
        rtf.assign(reinterpret_cast<const char*>(data), size);
    } else {
        // A tiny buffer forces many reads, so the route has to hand its RTF on correctly in small
        // pieces.
        char buffer[3];
        long long n;
        while ((n = read(buffer, sizeof buffer, readUser)) > 0) rtf.append(buffer, static_cast<std::size_t>(n));
        if (n < 0) return result.status = QRVL_READ_FAILED;
    }
    std::string out = "profile:" + rtf;
    write(out.data(), out.size(), writeUser);
    // Overwrites the fault fields instead of adding to them. A fault found before the profile ran
    // must therefore be merged in after this call returns, which the "bad CRC joins" case checks
    // with its 2 repairs.
    result.repairs = 0;
    result.first_fault = 0;
    result.first_fault_offset = 0;
    result.first_fault_message = "";
    if (rtf.find("\\fault") != std::string::npos) {
        result.repairs = 1;
        result.first_fault = QRVL_UNKNOWN_SYMBOL;
        result.first_fault_offset = 5;
        result.first_fault_message = "fake";
    }
    return result.status = QRVL_OK;
}

// Appends, because the output may arrive in several calls; user is the string that collects it.
int QRVL_LIB_CALL Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

// A read position in a string it does not own, which must outlive it. The position never passes
// the end, or the subtraction in ReadSource would wrap round.
struct Source {
    const std::string* bytes;
    std::size_t at;
};

long long QRVL_LIB_CALL ReadSource(void* buffer, std::size_t size, void* user) {
    auto& s = *static_cast<Source*>(user);
    // Gives at most 7 bytes a call and 0 at the end: 20 bytes arrive as 7, 7, 6, 0. That is one
    // less than the 8-byte compound file signature, so the route cannot recognise it from a single
    // read.
    std::size_t n = std::min({size, std::size_t{7}, s.bytes->size() - s.at});
    std::memcpy(buffer, s.bytes->data() + s.at, n);
    s.at += n;
    return static_cast<long long>(n);
}

struct Routed {
    int status;
    std::string out;
    qrvl_result result;
};

Routed Route(const std::string& input, unsigned flags, bool stream, int format = QRVL_FORMAT_HTML) {
    Routed r{0, {}, {}};
    // The caller states the size of its result struct before the call.
    r.result.size = sizeof r.result;
    qrvl_options options = QRVL_OPTIONS_INIT;
    options.flags = flags;
    options.format = format;
    Source source{&input, 0};
    r.status = stream ? ConvertWithMail(nullptr, 0, ReadSource, &source, options, Append, &r.out, r.result, FakeProfile)
                      : ConvertWithMail(reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr,
                                        nullptr, options, Append, &r.out, r.result, FakeProfile);
    // The status is reported twice, as the return value and in the result, and the two must agree.
    EXPECT_EQ(r.status, r.result.status);
    return r;
}

// Holds "\fault", so FakeProfile reports a fault for it; Html does not, so faults in its cases
// come from the mail path itself.
const std::string Rtf = "{\\rtf1\\ansi plain \\fault text}";
const std::string Html = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p onclick=x>}Hi{\\*\\htmltag </p>}}";

std::string WithBadCrc(const std::string& rtf) {
    std::string body = CompressRtf(rtf);
    // Byte 12 is the first byte of the CRC field in the compressed RTF header. Flipping one bit is
    // certain to make it wrong, while the compressed data still unpacks to the same text.
    body[12] = static_cast<char>(body[12] ^ 1);
    return body;
}

TEST(MailRoute, WhatGoesWhere) {
    std::string cfb(512, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(cfb.data(), signature, 8);
    // A firstFault of 0 means that none is expected, and offset is then not compared. The first
    // fault is the one at the lowest offset in the decompressed RTF: a bad CRC counts as lying at
    // its end, 30 for Rtf, so the profile's fault at 5 comes first though both are counted. With
    // strict the first fault ends the conversion, hence empty output and 1 repair.
    struct Case {
        const char* name;
        std::string input;
        unsigned flags;
        int format;
        int status;
        std::string out;
        int firstFault;
        unsigned long long offset;
        unsigned long long repairs;
    } cases[] = {
        {"plain RTF to the profile", Rtf, 0, QRVL_FORMAT_HTML, QRVL_OK, "profile:" + Rtf, QRVL_UNKNOWN_SYMBOL, 5, 1},
        {"compressed RTF decompressed for the profile", CompressRtf(Rtf), 0, QRVL_FORMAT_HTML, QRVL_OK,
         "profile:" + Rtf, QRVL_UNKNOWN_SYMBOL, 5, 1},
        {"bad CRC joins the profile's faults", WithBadCrc(Rtf), 0, QRVL_FORMAT_HTML, QRVL_OK, "profile:" + Rtf,
         QRVL_UNKNOWN_SYMBOL, 5, 2},
        {"bad CRC with strict fails before output", WithBadCrc(Rtf), QRVL_FLAG_STRICT, QRVL_FORMAT_HTML,
         QRVL_COMPRESSED_CRC, "", QRVL_COMPRESSED_CRC, Rtf.size(), 1},
        {"compound file refused", cfb, 0, QRVL_FORMAT_HTML, QRVL_COMPOUND_FILE, "", QRVL_COMPOUND_FILE, 0, 1},
        {"wrapped HTML, safe", Html, QRVL_FLAG_FRAGMENT, QRVL_FORMAT_HTML, QRVL_OK,
         "<div class=\"qrvl-mail\"><p>Hi</p></div>", 0, 0, 0},
        {"wrapped HTML, raw", Html, QRVL_FLAG_RAW_HTML, QRVL_FORMAT_HTML, QRVL_OK, "<p onclick=x>Hi</p>", 0, 0, 0},
        {"wrapped HTML, text", Html, 0, QRVL_FORMAT_TEXT, QRVL_OK, "Hi\n", 0, 0, 0},
        {"wrapped HTML, compressed with a bad CRC", WithBadCrc(Html), QRVL_FLAG_FRAGMENT, QRVL_FORMAT_HTML, QRVL_OK,
         "<div class=\"qrvl-mail\"><p>Hi</p></div>", QRVL_COMPRESSED_CRC, Html.size(), 1},
        {"wrapped HTML, strict and a group left open", Html.substr(0, Html.size() - 1), QRVL_FLAG_STRICT,
         QRVL_FORMAT_HTML, QRVL_UNMATCHED_BRACE, "", QRVL_UNMATCHED_BRACE, Html.size() - 1, 1},
        {"wrapped HTML, strict raw and a bad CRC", WithBadCrc(Html), QRVL_FLAG_STRICT | QRVL_FLAG_RAW_HTML,
         QRVL_FORMAT_HTML, QRVL_COMPRESSED_CRC, "", QRVL_COMPRESSED_CRC, Html.size(), 1},
        // The reference that cuts the RTF short and the group it leaves open
        // are at the same place: the reference, their cause, comes first.
        {"wrapped HTML cut by a bad reference", test::CompressedWithBadReference(Html.substr(0, Html.size() - 1)),
         QRVL_FLAG_FRAGMENT, QRVL_FORMAT_HTML, QRVL_OK, "<div class=\"qrvl-mail\"><p>Hi</p></div>",
         QRVL_COMPRESSED_REFERENCE, Html.size() - 1, 2},
        {"ordinary RTF cut by a bad reference", test::CompressedWithBadReference("{\\rtf1 cut"), 0, QRVL_FORMAT_HTML,
         QRVL_OK, "profile:{\\rtf1 cut", QRVL_COMPRESSED_REFERENCE, 10, 1},
        {"bad reference with strict", test::CompressedWithBadReference(Html.substr(0, Html.size() - 1)),
         QRVL_FLAG_STRICT, QRVL_FORMAT_HTML, QRVL_COMPRESSED_REFERENCE, "", QRVL_COMPRESSED_REFERENCE, Html.size() - 1,
         1},
    };
    for (const auto& c : cases) {
        // Memory and stream input must give identical results, so each case has one set of
        // expected values for both.
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stream ? " (stream)" : " (memory)"));
            Routed r = Route(c.input, c.flags, stream, c.format);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.result.first_fault, c.firstFault);
            EXPECT_EQ(r.result.repairs, c.repairs);
            if (c.firstFault != 0) {
                EXPECT_EQ(r.result.first_fault_offset, c.offset);
                // Needed before the next check, since EXPECT_STRNE treats a null pointer as
                // different from "" and would pass.
                ASSERT_NE(r.result.first_fault_message, nullptr);
                EXPECT_STRNE(r.result.first_fault_message, "");
            }
        }
    }
}

} // namespace
} // namespace qrvl::mail
