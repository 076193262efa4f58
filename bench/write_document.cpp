// Writes one generated benchmark document to a file, for whole-process
// comparisons: write_document CONSTRUCT SIZE_MB OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "documents.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: write_document CONSTRUCT SIZE_MB OUTPUT\nconstructs:", stderr);
        for (const auto& c : qrvl::bench::Constructs())
            std::fprintf(stderr, " %.*s", int(c.name.size()), c.name.data());
        std::fputc('\n', stderr);
        return 64;
    }
    double sizeMb = std::atof(argv[2]);
    std::string doc = qrvl::bench::GenerateDocument(argv[1], static_cast<std::size_t>(sizeMb * 1e6));
    if (doc.empty() || !(sizeMb > 0)) {
        std::fprintf(stderr, "write_document: unknown construct '%s' or bad size '%s'\n", argv[1], argv[2]);
        return 64;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(doc.data(), 1, doc.size(), out) != doc.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
