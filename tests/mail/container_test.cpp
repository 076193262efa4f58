// Recognition of the inputs that are not RTF but hold it: Compound Files
// (told apart by their directory) and TNEF streams; compressed RTF.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "body_builders.h"
#include "mail/container.h"
#include "mail/rtf_compressor.h"
#include "qrvl.h"
#include "status/faults.h"

namespace qrvl::mail {
namespace {

using test::MakeCompoundFile;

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
         MakeCompoundFile({"1Table", "\x05SummaryInformation", "Data", "WordDocument"}), InputKind::WordDocument},
        {"Word document, stream in the first sector", MakeCompoundFile({"WordDocument"}), InputKind::WordDocument},
        {"Outlook message", MakeCompoundFile({"__properties_version1.0", "__substg1.0_0037001F"}),
         InputKind::OutlookMessage},
        {"Outlook message by its property streams only", MakeCompoundFile({"__substg1.0_1009_0102"}),
         InputKind::OutlookMessage},
        {"Outlook message carrying a Word document",
         MakeCompoundFile({"WordDocument", "x", "y", "__nameid_version1.0"}), InputKind::OutlookMessage},
        {"Excel workbook", MakeCompoundFile({"Workbook"}), InputKind::CompoundFile},
        {"directory chain looping on itself", MakeCompoundFile({"a", "b", "c", "WordDocument"}, true),
         InputKind::CompoundFile},
        {"impossible sector size", MakeCompoundFile({"WordDocument"}, false, 7), InputKind::CompoundFile},
        {"directory past the end of the file", MakeCompoundFile({"WordDocument"}).substr(0, 1100),
         InputKind::CompoundFile},
        {"signature only", MakeCompoundFile({}).substr(0, 8), InputKind::CompoundFile},
        {"name that only starts like WordDocument", MakeCompoundFile({"WordDocumentX"}), InputKind::CompoundFile},
        {"TNEF", tnef, InputKind::Tnef},
        {"TNEF signature only", tnef.substr(0, 4), InputKind::Tnef},
        {"TNEF signature cut", tnef.substr(0, 3), InputKind::Other},
        {"compressed RTF", CompressRtf("{\\rtf1 hi}"), InputKind::CompressedRtf},
        {"stored RTF", CompressRtf("{\\rtf1 hi}", false), InputKind::CompressedRtf},
        {"RTF", "{\\rtf1\\ansi hello}", InputKind::Other},
        {"empty", "", InputKind::Other},
        {"seven bytes of the signature", MakeCompoundFile({}).substr(0, 7), InputKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(Classify(c.bytes), c.kind) << c.name;
}

TEST(ContainerRecognition, SniffingNeedsOnlyTheFirstBytes) {
    const std::string word = MakeCompoundFile({"WordDocument"});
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
        {InputKind::CompoundFile, QRVL_COMPOUND_FILE, "Compound File"},
        {InputKind::WordDocument, QRVL_COMPOUND_FILE, "Word"},
        {InputKind::OutlookMessage, QRVL_COMPOUND_FILE, "Outlook"},
        {InputKind::Tnef, QRVL_TNEF, "TNEF"},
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
