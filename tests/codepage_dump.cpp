// Prints what the decoders of src/codepage make of bytes, for
// tests/codepage_check.py to compare with Python's codecs.
//   codepage_dump single PAGE   every byte alone: "hh=cp cp..."
//   codepage_dump pairs PAGE    every byte pair after a byte that waits: "hhhh=cp..."
//   codepage_dump bytes PAGE    each line of stdin (hex bytes) decoded: "hex=cp..."
//   codepage_dump lang          each line of stdin (an LCID in decimal): "lcid=tag"
// Every sequence starts from a reset decoder and ends with a flush.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codepage/codepage.h"

namespace {

using namespace qrvl::rtf;

void PrintDecoded(ByteDecoder& d, const std::vector<unsigned char>& bytes) {
    std::string line;
    char buf[16];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
    }
    line += '=';
    char32_t out[2];
    bool first = true;
    auto put = [&](int n) {
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, first ? "%X" : " %X", static_cast<unsigned>(out[i]));
            line += buf;
            first = false;
        }
    };
    for (unsigned char b : bytes) put(DecodeByte(d, b, out));
    put(DecoderFlush(d, out));
    std::puts(line.c_str());
}

bool Reset(ByteDecoder& d, int page) {
    if (!DecoderReset(d, page)) {
        std::fprintf(stderr, "codepage_dump: page %d is not supported\n", page);
        return false;
    }
    return true;
}

int Usage() {
    std::fputs("usage: codepage_dump single|pairs|bytes PAGE, or codepage_dump lang\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "lang") == 0) {
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            int lcid = std::atoi(line);
            const char* tag = LanguageTag(lcid);
            std::printf("%d=%s\n", lcid, tag ? tag : "(null)");
        }
        return 0;
    }
    if (argc != 3) return Usage();
    int page = std::atoi(argv[2]);
    ByteDecoder d;
    if (!Reset(d, page)) return 1;
    if (std::strcmp(argv[1], "single") == 0) {
        for (int b = 0; b < 256; ++b) {
            Reset(d, page);
            PrintDecoded(d, {static_cast<unsigned char>(b)});
        }
    } else if (std::strcmp(argv[1], "pairs") == 0) {
        for (int lead = 0; lead < 256; ++lead) {
            Reset(d, page);
            char32_t out[2];
            if (DecodeByte(d, static_cast<unsigned char>(lead), out) != 0) continue;
            for (int trail = 0; trail < 256; ++trail) {
                Reset(d, page);
                PrintDecoded(d, {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)});
            }
        }
    } else if (std::strcmp(argv[1], "bytes") == 0) {
        std::string line;
        int c;
        while ((c = std::getchar()) != EOF) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            std::vector<unsigned char> bytes;
            for (std::size_t i = 0; i + 1 < line.size(); i += 2)
                bytes.push_back(static_cast<unsigned char>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16)));
            Reset(d, page);
            PrintDecoded(d, bytes);
            line.clear();
        }
    } else {
        return Usage();
    }
    return 0;
}
