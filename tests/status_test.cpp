// The one fault record: what is kept of the first fault, how the faults of a
// compressed body join the RTF's, and when strict mode fails a conversion.
#include <gtest/gtest.h>

#include <string>

#include "qrvl.h"
#include "status/faults.h"
#include "status/status_table.h"

namespace qrvl {
namespace {

TEST(Faults, TheFirstFaultIsKeptWithTheTablesRepairSentenceOrTheCallers) {
    Faults f;
    ReportFault(f, QRVL_STACK_UNDERFLOW, 7);
    // This fault is reported second but at the smaller offset, 3 against 7. The record must still
    // hold the first one, so reporting keeps the order of calls and compares no offsets. Only the
    // count moves, to 2.
    ReportFault(f, QRVL_INVALID_HEX, 3, "a later fault");
    EXPECT_EQ(f.count, 2u);
    EXPECT_EQ(f.first, QRVL_STACK_UNDERFLOW);
    EXPECT_EQ(f.firstOffset, 7u);
    EXPECT_STREQ(f.firstMessage, RepairText(QRVL_STACK_UNDERFLOW));

    Faults own;
    // A message passed by the caller takes the place of the table's sentence for that code.
    ReportFault(own, QRVL_COMPRESSED_SIZE, 12, "the compressed data ends inside a literal");
    EXPECT_STREQ(own.firstMessage, "the compressed data ends inside a literal");
}

TEST(Faults, RepairSentencesSayWhatWasDoneAndOtherCodesGetAGeneralOne) {
    EXPECT_STREQ(RepairText(QRVL_STACK_UNDERFLOW), "a closing brace with no open group was ignored");
    EXPECT_STREQ(RepairText(QRVL_SIZE_LIMIT), "a part held in memory reached its size limit and was written out early");
    // Besides codes that name no repair, the list holds -1 and 1000, so a lookup that used the
    // code as an unchecked index would be caught here.
    const int noFault[] = {QRVL_OK, QRVL_BAD_TABLE, QRVL_INVALID_ARGUMENT, -1, 1000};
    for (int code : noFault) EXPECT_STREQ(RepairText(code), "a fault in the input was repaired") << code;
}

// The last three fields are what into must hold after the merge.
struct MergeCase {
    const char* what;
    Faults into, from;
    int first;
    std::uint64_t offset, count;
};

// Builds a record with a count of 1, so the counts expected from a merge are plain sums of its two
// sides.
Faults One(int status, std::uint64_t offset) {
    Faults f;
    ReportFault(f, status, offset);
    return f;
}

// Merging, unlike reporting, goes by offset: 9 merged with 2 gives 2, and 9 with 20 stays 9. On a
// tie at 5 the fault from the second record wins. An empty side must not pass for a fault at a low
// offset, so empty merged with 4 gives 4 and a count of 1.
TEST(Faults, MergingKeepsTheEarlierFaultAndAtOneOffsetTheCompressedOne) {
    const MergeCase cases[] = {
        {"nothing to add", One(QRVL_INVALID_HEX, 9), Faults{}, QRVL_INVALID_HEX, 9, 1},
        {"into was empty", Faults{}, One(QRVL_COMPRESSED_SIZE, 4), QRVL_COMPRESSED_SIZE, 4, 1},
        {"the added one is earlier", One(QRVL_INVALID_HEX, 9), One(QRVL_COMPRESSED_CRC, 2), QRVL_COMPRESSED_CRC, 2, 2},
        {"the added one is later", One(QRVL_INVALID_HEX, 9), One(QRVL_COMPRESSED_CRC, 20), QRVL_INVALID_HEX, 9, 2},
        {"same offset: the cause wins", One(QRVL_UNMATCHED_BRACE, 5), One(QRVL_COMPRESSED_REFERENCE, 5),
         QRVL_COMPRESSED_REFERENCE, 5, 2},
    };
    // Each case is taken by value because MergeFaults changes its first argument and the table is
    // const.
    for (MergeCase c : cases) {
        MergeFaults(c.into, c.from);
        EXPECT_EQ(c.into.first, c.first) << c.what;
        EXPECT_EQ(c.into.firstOffset, c.offset) << c.what;
        EXPECT_EQ(c.into.count, c.count) << c.what;
    }
}

TEST(Faults, StrictFailsOnlyASuccessThatRepairedSomething) {
    const Faults none;
    const Faults one = One(QRVL_UNKNOWN_FONT, 3);
    EXPECT_EQ(StrictStatus(QRVL_OK, one, true), QRVL_UNKNOWN_FONT);
    EXPECT_EQ(StrictStatus(QRVL_OK, one, false), QRVL_OK);
    EXPECT_EQ(StrictStatus(QRVL_OK, none, true), QRVL_OK);
    // A conversion that has already failed keeps its own status; strict mode must not hide a write
    // failure behind a repaired font.
    EXPECT_EQ(StrictStatus(QRVL_WRITE_FAILED, one, true), QRVL_WRITE_FAILED);
    // StrictStops sees no status, so its answer rests on the faults and the strict flag alone.
    EXPECT_TRUE(StrictStops(one, true));
    EXPECT_FALSE(StrictStops(one, false));
    EXPECT_FALSE(StrictStops(none, true));
}

TEST(Faults, TheResultRecordTakesTheFaultsAndGivesThemBack) {
    qrvl_result r = QRVL_RESULT_INIT;
    StoreFaults(r, Faults{});
    EXPECT_EQ(r.repairs, 0u);
    EXPECT_EQ(r.first_fault, 0);
    // With no fault the message must be an empty string and not null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(r.first_fault_message, "");

    Faults f = One(QRVL_BAD_NUMBER, 11);
    ReportFault(f, QRVL_INVALID_HEX, 12);
    StoreFaults(r, f);
    EXPECT_EQ(r.repairs, 2u);
    EXPECT_EQ(r.first_fault, QRVL_BAD_NUMBER);
    EXPECT_EQ(r.first_fault_offset, 11u);
    // The trip through the public record must lose nothing: count, code, offset and message text
    // all come back as they were.
    const Faults back = FaultsOf(r);
    EXPECT_EQ(back.count, f.count);
    EXPECT_EQ(back.first, f.first);
    EXPECT_EQ(back.firstOffset, f.firstOffset);
    EXPECT_STREQ(back.firstMessage, f.firstMessage);
}

} // namespace
} // namespace qrvl
