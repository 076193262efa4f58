#include "mail/container.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "mail/compressed_rtf.h"
#include "qrvl.h"
#include "status/faults.h"

namespace qrvl::mail {

namespace {

constexpr unsigned char CompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr unsigned char TnefSignature[4] = {0x78, 0x9F, 0x3E, 0x22};

// Compound File layout: a 512-byte header, then sectors; sector n starts at
// (n + 1) << shift. The FAT chains sectors; the header lists the first 109
// FAT sectors. The directory is a chain of 128-byte entries, each a UTF-16
// name (64 bytes), its length in bytes (at 64) and its type (at 66).
constexpr std::size_t HeaderSize = 512;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;
constexpr std::size_t EntrySize = 128;
constexpr unsigned MaxDirectorySectors = 4096; // bounds a looping chain

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
unsigned Le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// Stream and storage names that tell what a Compound File holds.
struct NameSign {
    std::string_view prefix; // the name, or its start
    bool wholeName;
    InputKind kind;
};
constexpr NameSign NameSigns[] = {
    /* 0 */ {"WordDocument", true, InputKind::WordDocument},
    /* 1 */ {"__substg1.0_", false, InputKind::OutlookMessage},
    /* 2 */ {"__properties_version1.0", true, InputKind::OutlookMessage},
    /* 3 */ {"__nameid_version1.0", true, InputKind::OutlookMessage},
};

// The name of a directory entry as ASCII ('?' for anything else), or empty.
std::size_t EntryName(const unsigned char* entry, char* name) {
    unsigned bytes = Le16(entry + 64);
    if (bytes < 2 || bytes > 64 || bytes % 2 != 0) return 0;
    std::size_t length = bytes / 2 - 1; // without the terminating null
    for (std::size_t i = 0; i < length; ++i) {
        unsigned unit = Le16(entry + 2 * i);
        name[i] = unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    }
    return length;
}

InputKind KindOfEntry(const unsigned char* entry) {
    char buffer[32];
    std::size_t length = EntryName(entry, buffer);
    std::string_view name(buffer, length);
    for (const NameSign& sign : NameSigns) {
        if (sign.wholeName ? name == sign.prefix : name.substr(0, sign.prefix.size()) == sign.prefix) return sign.kind;
    }
    return InputKind::CompoundFile;
}

// The next sector of a chain from the FAT, or EndOfChain when it cannot be read.
std::uint32_t NextSector(const unsigned char* data, std::size_t size, unsigned shift, std::uint32_t sector) {
    const std::size_t perFatSector = (std::size_t{1} << shift) / 4;
    const std::size_t fatIndex = sector / perFatSector;
    if (fatIndex >= 109) return EndOfChain; // FAT sectors listed past the header: not followed
    const std::uint32_t fatSector = Le32(data + 76 + 4 * fatIndex);
    if (fatSector > MaxRegularSector) return EndOfChain;
    const std::size_t at = ((static_cast<std::size_t>(fatSector) + 1) << shift) + 4 * (sector % perFatSector);
    if (at + 4 > size) return EndOfChain;
    return Le32(data + at);
}

InputKind ReadDirectory(const unsigned char* data, std::size_t size) {
    if (size < HeaderSize) return InputKind::CompoundFile;
    const unsigned shift = Le16(data + 30);
    if (shift != 9 && shift != 12) return InputKind::CompoundFile;
    const std::size_t sectorSize = std::size_t{1} << shift;
    std::uint32_t sector = Le32(data + 48);
    bool word = false, message = false;
    for (unsigned count = 0; sector <= MaxRegularSector && count < MaxDirectorySectors; ++count) {
        const std::size_t at = (static_cast<std::size_t>(sector) + 1) << shift;
        if (at + sectorSize > size) break;
        for (std::size_t e = 0; e < sectorSize; e += EntrySize) {
            InputKind kind = KindOfEntry(data + at + e);
            word = word || kind == InputKind::WordDocument;
            message = message || kind == InputKind::OutlookMessage;
        }
        sector = NextSector(data, size, shift, sector);
    }
    // A message can carry a Word document as an attachment; its own
    // property streams say what the file is.
    if (message) return InputKind::OutlookMessage;
    if (word) return InputKind::WordDocument;
    return InputKind::CompoundFile;
}

} // namespace

InputKind SniffInput(const unsigned char* data, std::size_t size) {
    if (data == nullptr) return InputKind::Other;
    if (size >= sizeof CompoundSignature && std::memcmp(data, CompoundSignature, sizeof CompoundSignature) == 0)
        return InputKind::CompoundFile;
    if (size >= sizeof TnefSignature && std::memcmp(data, TnefSignature, sizeof TnefSignature) == 0)
        return InputKind::Tnef;
    if (LooksCompressed(data, size)) return InputKind::CompressedRtf;
    return InputKind::Other;
}

InputKind ClassifyInput(const unsigned char* data, std::size_t size) {
    InputKind kind = SniffInput(data, size);
    if (kind == InputKind::CompoundFile) return ReadDirectory(data, size);
    return kind;
}

bool IsContainer(InputKind kind) { return ContainerStatus(kind) != 0; }

int ContainerStatus(InputKind kind) {
    switch (kind) {
    case InputKind::CompoundFile:
    case InputKind::WordDocument:
    case InputKind::OutlookMessage: return QRVL_COMPOUND_FILE;
    case InputKind::Tnef: return QRVL_TNEF;
    case InputKind::Other:
    case InputKind::CompressedRtf: return 0;
    }
    return 0;
}

const char* ContainerMessage(InputKind kind) {
    switch (kind) {
    case InputKind::CompoundFile:
        return "a Compound File document (a Word .doc or an Outlook .msg, for example), not RTF: take the RTF out of "
               "it first";
    case InputKind::WordDocument:
        return "a Word document in the binary .doc format (a Compound File), not RTF: save it as RTF from a word "
               "processor first";
    case InputKind::OutlookMessage:
        return "an Outlook message (.msg, a Compound File), not RTF: take its RTF body (the compressed RTF property) "
               "out of it first";
    case InputKind::Tnef:
        return "a TNEF attachment (winmail.dat), not RTF: take its RTF body (the compressed RTF property) out of it "
               "first";
    case InputKind::Other:
    case InputKind::CompressedRtf: return nullptr;
    }
    return nullptr;
}

} // namespace qrvl::mail
