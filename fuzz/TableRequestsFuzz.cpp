// A dealt table taking the requests of its seats: plays, give-ups and snapshots asked for by any chair, with any
// cards. Only what the table accepts is applied, as the server does; the deck stays whole throughout.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "game/rules/CardRules.h"
#include "game/rules/VeskTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CVeskTable table(1, -1, 1, 4, 0, 0, 3, 54, 1, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue,
                     CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
    table.SetServerIniPath("/nonexistent/VeskSvr.ini");
    table.SetRoundCount(1 + in.Byte() % 3);
    table.GetRandom().Seed(in.Dword());
    table.StartGame();
    table.BeginPlay();
    table.GiveTurnToBanker();
    FUZZ_CHECK(table.CheckDeck());
    std::vector<uint8_t> out(8192);
    for (int step = 0; step < 200 && in.Left(); ++step) {
        // The low two bits pick the request, 0x40 is the flag handed to the snapshot and status
        // calls, and 0x80 lets the card count disagree with the cards filled in.
        const uint8_t op = in.Byte();
        PlayRecord play{};
        // Bytes of 0xFF make each signed element -1, which is CARD_NONE, so slots not filled below
        // hold no card.
        std::memset(play.nCards, 0xFF, sizeof(play.nCards));
        // The remainder keeps the sign of the byte, so chairs run from -5 to 5.
        play.nChair = static_cast<int8_t>(in.Byte()) % 6;
        play.nKinds = in.Dword();
        // Ranges from 0 to one more than the record holds. The fill loop stops at the array's end,
        // while nCardCount may still claim the extra card.
        const int count = in.Byte() % (PLAY_RECORD_CARDS + 2);
        play.nCardCount = (op & 0x80) ? static_cast<int8_t>(in.Byte()) : count;
        for (int i = 0; i < count && i < PLAY_RECORD_CARDS; ++i)
            play.nCards[i] = static_cast<int8_t>(in.Byte());
        switch (op % 4) {
        case 0:
            if (table.CheckPlay(&play)) {
                table.ApplyPlay(&play);
                table.NextActor(&play);
            }
            break;
        case 1:
            // Giving up applies no cards; it only passes the turn on.
            if (table.CanGiveUp(&play)) table.NextActor(&play);
            break;
        case 2:
            table.BuildSeatSnapshot(out.data(), static_cast<int>(out.size()), play.nChair, op & 0x40);
            break;
        default:
            table.BuildStatus(out.data(), static_cast<int>(out.size()), play.nChair, op & 0x40);
            break;
        }
        // Checked after refused requests and plain reads too, not just after plays.
        FUZZ_CHECK(table.CheckDeck());
        table.GetSeatRecord(play.nChair);
    }
    return 0;
}
