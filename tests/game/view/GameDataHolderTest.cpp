// The game-data holder keeps the server's records; bodies are bounded by their length.

#include "game/view/GameDataHolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GameDataHolderTest, GameStartClearsTheMarksAndTheResult)
{
    CGameDataHolder holder;
    // The chair is the fourth word of the body, and SetChairStarted answers it.
    const int32_t started[4] = {0, 0, 0, 2};
    EXPECT_EQ(holder.SetChairStarted(reinterpret_cast<const BYTE*>(started), sizeof(started)), 2);
    EXPECT_TRUE(holder.IsChairStarted(2));
    std::vector<BYTE> result(GAME_RESULT_SIZE, 0x5A);
    // Set before the result is stored, because storing a result must put this word back to 0.
    holder.SetStateWord15(0x101);
    holder.StoreResult(result.data(), static_cast<DWORD>(result.size()));
    EXPECT_EQ(holder.GetStateWord15(), 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(holder.GetResultBlock())[100], 0x5A);
    // The game start is longer than its head. Word 12 lies at byte 48, where the 77 is written,
    // and has to survive while the marks and the result are wiped.
    std::vector<BYTE> start(GAME_START_HEAD_SIZE + 40, 0);
    const int32_t word12 = 77;
    std::memcpy(start.data() + 48, &word12, 4);
    holder.BeginGame(start.data(), static_cast<DWORD>(start.size()));
    EXPECT_FALSE(holder.IsChairStarted(2));
    EXPECT_EQ(holder.GetStateWord12(), 77);
    const std::vector<BYTE> zeros(GAME_RESULT_SIZE, 0);
    EXPECT_EQ(std::memcmp(holder.GetResultBlock(), zeros.data(), zeros.size()), 0);
}

TEST(GameDataHolderTest, ShortOrOutOfRangeBodiesChangeNothingTheyDoNotHold)
{
    CGameDataHolder holder;
    const int32_t badChair[4] = {0, 0, 0, 8};
    EXPECT_EQ(holder.SetChairStarted(reinterpret_cast<const BYTE*>(badChair), sizeof(badChair)), -1);
    // Twelve bytes end just before the fourth word, so the chair is not in the body and the answer
    // is again -1.
    EXPECT_EQ(holder.SetChairStarted(reinterpret_cast<const BYTE*>(badChair), 12), -1);
    const BYTE shortResult[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    holder.StoreResult(shortResult, sizeof(shortResult));
    // Eight bytes fill offsets 0 to 7, and the block stays zero from offset 8 on.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(holder.GetResultBlock())[7], 8);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(holder.GetResultBlock())[8], 0);
    // The body is 100 bytes longer than the table state, so the copy has to stop at the record's
    // own size.
    std::vector<BYTE> huge(TABLE_STATE_SIZE + 100, 0x11);
    holder.StoreTableState(huge.data(), static_cast<DWORD>(huge.size()));
    EXPECT_EQ(holder.GetStateWord13(), 0x11111111);
    holder.ResetTableState();
    // The reset leaves -1 and not 0, since 0 is a real chair.
    EXPECT_EQ(holder.GetTableState()->body.nLastChair, -1);
    EXPECT_EQ(holder.GetValue13(), 13);
}

} // namespace
