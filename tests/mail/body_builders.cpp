#include "body_builders.h"

#include <cstddef>
#include <cstdint>

#include "mail/compressed_rtf.h"

namespace qrvl::mail::test {

namespace {

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutEntry(std::string& s, std::size_t at, const std::string& name, unsigned type) {
    for (std::size_t i = 0; i < name.size(); ++i) Put16(s, at + 2 * i, static_cast<unsigned char>(name[i]));
    Put16(s, at + 64, static_cast<unsigned>(2 * (name.size() + 1)));
    s[at + 66] = static_cast<char>(type);
}

} // namespace

std::string MakeCompoundFile(const std::vector<std::string>& names, bool loop, unsigned shift) {
    std::string s(512 * 4, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(signature[i]);
    Put16(s, 26, 3);
    Put16(s, 28, 0xFFFE);
    Put16(s, 30, shift);
    Put16(s, 32, 6);
    Put32(s, 44, 1); // one FAT sector
    Put32(s, 48, 1); // the directory starts at sector 1
    Put32(s, 76, 0); // the FAT is sector 0
    for (std::size_t i = 1; i < 109; ++i) Put32(s, 76 + 4 * i, 0xFFFFFFFF);
    const std::size_t fat = 512;
    for (std::size_t i = 0; i < 128; ++i) Put32(s, fat + 4 * i, 0xFFFFFFFF);
    Put32(s, fat + 0, 0xFFFFFFFD);
    Put32(s, fat + 4, loop ? 1 : 2);
    Put32(s, fat + 8, 0xFFFFFFFE);
    PutEntry(s, 1024, "Root Entry", 5);
    for (std::size_t i = 0; i < names.size() && i < 7; ++i) PutEntry(s, 1024 + 128 * (i + 1), names[i], 2);
    return s;
}

std::string CompressedWithBadReference(std::string_view rtf) {
    std::string data;
    std::size_t control = 0;
    for (std::size_t token = 0; token <= rtf.size(); ++token) {
        if (token % 8 == 0) {
            control = data.size();
            data += '\0';
        }
        if (token < rtf.size()) {
            data += rtf[token];
        } else {
            data[control] = static_cast<char>(data[control] | (1 << (token % 8)));
            data += '\xFF'; // position 0xFFF, length 2
            data += '\xF0';
        }
    }
    std::string body(CompressedHeaderSize, '\0');
    body += data;
    Put32(body, 0, static_cast<std::uint32_t>(body.size() - 4));
    Put32(body, 4, static_cast<std::uint32_t>(rtf.size()));
    Put32(body, 8, MagicCompressed);
    Put32(body, 12, CompressedCrc(0, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    return body;
}

} // namespace qrvl::mail::test
