// Recognition of the inputs that are not RTF but hold it: Compound Files
// (told apart by their directory) and TNEF streams; compressed RTF.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mail/container.h"
#include "mail/mail_status.h"
#include "mail/rtf_compressor.h"

namespace qrvl::mail {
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

// A version 3 Compound File (512-byte sectors): sector 0 the FAT, the
// directory in sectors 1 and 2 (four entries each), chained through the FAT
// unless `loop` makes sector 1 point to itself.
std::string CompoundFile(const std::vector<std::string>& names, bool loop = false, unsigned shift = 9) {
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

InputKind Classify(const std::string& s) {
    return ClassifyInput(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(ContainerRecognition, CasesByFirstBytesAndDirectory) {
    const std::string tnef("\x78\x9f\x3e\x22\x01\x00\x01\x06\x90\x08\x00", 11);
    struct Case {
        const char* name;
        std::string bytes;
        InputKind kind;
    } cases[] = {
        {"Word document, stream in the second directory sector",
         CompoundFile({"1Table", "\x05SummaryInformation", "Data", "WordDocument"}), InputKind::WordDocument},
        {"Word document, stream in the first sector", CompoundFile({"WordDocument"}), InputKind::WordDocument},
        {"Outlook message", CompoundFile({"__properties_version1.0", "__substg1.0_0037001F"}),
         InputKind::OutlookMessage},
        {"Outlook message by its property streams only", CompoundFile({"__substg1.0_1009_0102"}),
         InputKind::OutlookMessage},
        {"Outlook message carrying a Word document", CompoundFile({"WordDocument", "x", "y", "__nameid_version1.0"}),
         InputKind::OutlookMessage},
        {"Excel workbook", CompoundFile({"Workbook"}), InputKind::CompoundFile},
        {"directory chain looping on itself", CompoundFile({"a", "b", "c", "WordDocument"}, true),
         InputKind::CompoundFile},
        {"impossible sector size", CompoundFile({"WordDocument"}, false, 7), InputKind::CompoundFile},
        {"directory past the end of the file", CompoundFile({"WordDocument"}).substr(0, 1100), InputKind::CompoundFile},
        {"signature only", CompoundFile({}).substr(0, 8), InputKind::CompoundFile},
        {"name that only starts like WordDocument", CompoundFile({"WordDocumentX"}), InputKind::CompoundFile},
        {"TNEF", tnef, InputKind::Tnef},
        {"TNEF signature only", tnef.substr(0, 4), InputKind::Tnef},
        {"TNEF signature cut", tnef.substr(0, 3), InputKind::Other},
        {"compressed RTF", CompressRtf("{\\rtf1 hi}"), InputKind::CompressedRtf},
        {"stored RTF", CompressRtf("{\\rtf1 hi}", false), InputKind::CompressedRtf},
        {"RTF", "{\\rtf1\\ansi hello}", InputKind::Other},
        {"empty", "", InputKind::Other},
        {"seven bytes of the signature", CompoundFile({}).substr(0, 7), InputKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(Classify(c.bytes), c.kind) << c.name;
}

TEST(ContainerRecognition, SniffingNeedsOnlyTheFirstBytes) {
    const std::string word = CompoundFile({"WordDocument"});
    EXPECT_EQ(SniffInput(reinterpret_cast<const unsigned char*>(word.data()), SniffSize), InputKind::CompoundFile);
    EXPECT_EQ(SniffInput(nullptr, 0), InputKind::Other);
    EXPECT_EQ(ClassifyInput(nullptr, 10), InputKind::Other);
}

TEST(ContainerRecognition, RefusedKindsHaveAStatusAndAMessage) {
    struct Case {
        InputKind kind;
        int status;
        const char* says; // a word the message must hold
    } cases[] = {
        {InputKind::CompoundFile, StatusCompoundFile, "Compound File"},
        {InputKind::WordDocument, StatusCompoundFile, "Word"},
        {InputKind::OutlookMessage, StatusCompoundFile, "Outlook"},
        {InputKind::Tnef, StatusTnef, "TNEF"},
        {InputKind::CompressedRtf, 0, nullptr},
        {InputKind::Other, 0, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerStatus(c.kind), c.status);
        EXPECT_EQ(IsContainer(c.kind), c.status != 0);
        const char* message = ContainerMessage(c.kind);
        if (c.says == nullptr) {
            EXPECT_EQ(message, nullptr);
        } else {
            ASSERT_NE(message, nullptr);
            EXPECT_NE(std::string(message).find(c.says), std::string::npos) << message;
            EXPECT_NE(std::string(message).find("first"), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace qrvl::mail
