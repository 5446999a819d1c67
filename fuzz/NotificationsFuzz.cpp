// The server's notifications through the client's whole dispatch: the game's handler (its own notifications, then
// the card tier's, then the platform tier's) over the game's table view, on a fresh application and table for each
// input, as the frame window hands them over (the handler, then its note of what it handled).
//
// Input: one byte of set-up (bit 0 the own player looks on, bit 1 a tournament, bit 2 a game is being played, bit 3
// the other chairs are taken already, bits 4-5 the own chair), then notifications of one byte choosing the id among the known ones, two of length and the
// body; after each the engine runs a little, so that what the view queued and animates is carried out.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTable.h"
#include "game/view/GameNotifyHandler.h"
#include "net/LotteryRecords.h"
#include "net/RequestIds.h"

namespace {

// The ids the three tiers handle, and one that none knows.
constexpr DWORD IDS[] = {
    // the game's
    NTF_GAME_START, NTF_GAME_RESULT, NTF_TABLE_STATE, NTF_CARD_TO_TABLE, NTF_TURN_STATE, NTF_CARDS_PLAYED,
    NTF_GAVE_UP, NTF_BOTTOM_SWAPPED, NTF_CARDS_PASSED, NTF_LOTTERY_STATE, LOTTERY_DRAW,
    // the card games'
    NTF_PLAYER_STARTED, 211240, 211300, 221165, 221168, 229500, 229550, 229570, 229580,
    // the platform's
    201200, 201210, 201212, 201213, 210530, 211000, 211010, 211011, 211020, 211025, 211028, 211030, 211110, 211120,
    211130, 211132, 211134, 211136, 211137, 211138, 211150, 211170, 211190, 211191, 211199, 211200, 211201, 211202,
    211203, 211204, 211205, 211206, 211210, 211220, 211230, 211241, 211242, 211243, 211400, 211410, 211510, 211600,
    211700, 211800, 211900, 211910, 211920,
    999999,
};
constexpr size_t ID_COUNT = sizeof(IDS) / sizeof(IDS[0]);
// The own player, a looker and the room, as the seeds' games against the stand-in server have them.
constexpr int PLAYER_ID = 5150;
constexpr int LOOKER_ID = 6000;
constexpr int ROOM = 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    const int nOwn = (setup >> 4) & 3;
    FuzzTable table([&](viewbench::TestApp& app) {
        if (setup & 8) viewbench::SeatFour(app);
        const bool bLooker = (setup & 1) != 0;
        app.SetOwn(nOwn, bLooker ? LOOKER_ID : PLAYER_ID, bLooker);
        if (!bLooker) app.Seat(nOwn, PLAYER_ID, "牌桌新秀");
        app.Session().Data().room.room.nRoomId = ROOM;
        app.bMatch = (setup & 2) != 0;
        if (setup & 4) app.SetPlaying();
    });
    CGameNotifyHandler handler;
    table.App().pHandler = &handler;
    for (int n = 0; n < 256 && in.Left(); ++n) {
        const DWORD dwId = IDS[in.Byte() % ID_COUNT];
        size_t nLength = 0;
        const uint8_t* pBody = in.Take(in.Word(), &nLength);
        // The body as the frame hands it over: its own block, exactly as long as what arrived.
        std::vector<BYTE> body(pBody, pBody + nLength);
        const BYTE* p = body.empty() ? nullptr : body.data();
        handler.OnNotify(dwId, p, static_cast<DWORD>(body.size()));
        handler.AfterNotify(dwId, p, static_cast<DWORD>(body.size()));
        FUZZ_CHECK(table.SpritesHoldCards());
        table.Step(30);
    }
    table.Step(1500);
    FUZZ_CHECK(table.SpritesHoldCards());
    table.App().pHandler = nullptr;
    return 0;
}
