/*
 * Pins the byte layout of the table records and the values a reset leaves in them. WordAt reads a
 * 32-bit word by its byte offset, so the tests can set raw positions against the named fields. A
 * field that moves or changes size breaks the size or offset checks here.
 */
#include "game/rules/Combination.h"
#include "game/rules/GameResultBlock.h"
#include "game/rules/RoundHistoryRecord.h"
#include "game/rules/VeskTableState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

int32_t WordAt(const void* record, size_t offset)
{
    int32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(record) + offset, sizeof(word));
    return word;
}

TEST(Records, SizesAndOffsetsTheViewReads)
{
    EXPECT_EQ(sizeof(VeskTableState), 4936u);
    EXPECT_EQ(sizeof(TableStatusHeader), 152u);
    EXPECT_EQ(sizeof(CardRecord), 32u);
    EXPECT_EQ(sizeof(SeatTimerRecord), 60u);
    EXPECT_EQ(sizeof(GameResultBlock), 2300u);
    EXPECT_EQ(sizeof(RoundHistoryRecord), 1096u);
    EXPECT_EQ(sizeof(CombinationEntry), 272u);
    EXPECT_EQ(sizeof(CombinationList), 1364u);

    // A record laid down word by word from the server reads back through the named fields.
    auto state = std::make_unique<VeskTableState>();
    std::memset(state.get(), 0, sizeof(*state));
    auto* bytes = reinterpret_cast<unsigned char*>(state.get());
    auto put = [&](size_t offset, int32_t value) { std::memcpy(bytes + offset, &value, sizeof(value)); };
    // The body follows the 152-byte header, so its first word lies at 152. Card records of 32
    // bytes start at 468, which puts the status of card 3 at 468 + 96 + 16 = 580.
    put(152, 2);
    put(432, 7);
    put(468 + 32 * 3 + 16, CARD_ON_TABLE);
    put(3332, 1);
    put(3336, 3);
    put(3348, 41);
    put(4680 + 60 * 2 + 20, 11);
    EXPECT_EQ(state->body.nLastChair, 2);
    EXPECT_EQ(state->body.nLevel, 7);
    EXPECT_EQ(state->body.cards[3].nStatus, CARD_ON_TABLE);
    EXPECT_EQ(state->body.nThrowIn, 1);
    EXPECT_EQ(state->body.nAttacker, 3);
    EXPECT_EQ(state->body.nTableCards[0], 41);
    EXPECT_EQ(state->seats[2].nHandCount, 11);
}

TEST(Records, ResetTableState)
{
    auto state = std::make_unique<VeskTableState>();
    // A word the reset skips would read 0x5A5A5A5A and fail the comparison.
    std::memset(state.get(), 0x5A, sizeof(*state));
    ResetTableState(state.get());

    for (size_t offset = 0; offset < sizeof(VeskTableState); offset += 4) {
        SCOPED_TRACE(offset);
        int32_t expected = 0;
        if (offset >= 80 && offset < 296) expected = -1;    // header words 20..37, body words 0..35
        if (offset >= 2228 && offset < 2324) expected = -1; // the 24 words at 2228
        if (offset == 432) expected = 1;                    // level
        // The throw wait sits 4 bytes into each 60-byte seat record: 4684, 4744, 4804 and 4864.
        if (offset >= 4680 && offset < 4920 && (offset - 4680) % 60 == 4) expected = DEFAULT_THROW_WAIT;
        EXPECT_EQ(WordAt(state.get(), offset), expected);
    }
    // The flipped card stays 0 until the table's own reset; the card records until a deal.
    EXPECT_EQ(state->body.nFlippedCard, 0);
    EXPECT_EQ(state->body.cards[0].nCard, 0);
    EXPECT_EQ(state->body.nLastChair, -1);
    EXPECT_EQ(state->header.nFlippedCard, -1);

    ResetTableState(nullptr);
}

TEST(Records, RoundHistorySlotWraps)
{
    // Counts start at 1 and share 30 slots, so 31 lands on (31 - 1) % 30 = 0 again; a count of 0
    // has no slot.
    EXPECT_EQ(RoundHistorySlot(0), -1);
    EXPECT_EQ(RoundHistorySlot(1), 0);
    EXPECT_EQ(RoundHistorySlot(30), 29);
    EXPECT_EQ(RoundHistorySlot(31), 0);
}

} // namespace
