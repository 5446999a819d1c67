// The server's notifications through the client's whole dispatch: the game's handler (its own notifications, then
// the card tier's, then the platform tier's) over the game's table view, on a fresh application and table for each
// input, as the frame window hands them over (the handler, then its note of what it handled).
//
// Input: one byte of set-up (bit 0 the own player looks on, bit 1 a tournament, bit 2 a game is being played, bit 3
// the other chairs are taken already, bits 4-5 the own chair), then notifications of one byte choosing the id among the known ones, two of length and the
// body. After each the engine runs a little, so that what the view queued and animates is carried out, unless bit 7
// of its id byte says that the next one came in the same read: those are handled before one frame, as the frame
// window hands over what arrived together.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTable.h"
#include "game/view/GameNotifyHandler.h"
#include "net/protocol/MessageIds.h"

namespace {

// The ids the three tiers handle, and one that none knows.
constexpr DWORD IDS[] = {
    // the game's
    NTF_GAME_START, NTF_GAME_RESULT, NTF_TABLE_STATE, NTF_CARD_TO_TABLE, NTF_TURN_STATE, NTF_CARDS_PLAYED,
    NTF_GAVE_UP, NTF_BOTTOM_SWAPPED, NTF_CARDS_PASSED, NTF_LOTTERY_STATE, LOTTERY_DRAW,
    // the card games'
    NTF_PLAYER_STARTED, NTF_PLAYER_OFFLINE, NTF_BOARDS_RESET, NTF_CARD_NOTICE_221165, NTF_CARD_NOTICE_221168,
    NTF_CARD_GAME_DATA, MSG_LOOK_ON_REQUEST, NTF_LOOK_ON_REPLY, NTF_CARD_HAND_SHOWN,
    // the platform's
    MSG_HAIL_PLAYER, NTF_CHAT, MSG_EXIT_REQUEST, MSG_EXIT_ANSWER, NTF_SERVER_MESSAGE_BOX, NTF_PLATFORM_211000,
    NTF_PLAYER_LEFT, NTF_PLAYER_ENTERED, NTF_PLATFORM_211020, NTF_HALL_FORWARD, NTF_PLATFORM_211028, NTF_PLAYER_RECORDS,
    NTF_TABLE_END_NO_SILVER, NTF_TABLE_END_NOT_SEATED,
    NTF_TABLE_END_NO_SCORE, NTF_TABLE_END_SCORE_LIMIT, NTF_TABLE_END_PLAYER_ROUNDS, NTF_TABLE_END_TABLE_ROUNDS,
    NTF_TABLE_END_TIME_WINDOW, NTF_TABLE_END_SERVER_TEXT, NTF_PLATFORM_211150, NTF_PLAYER_EXTRA_FIELDS,
    NTF_PLATFORM_211190, NTF_PLATFORM_211191, NTF_MATCH_BEGIN, NTF_CHAT_RECORD, NTF_MATCH_CANCELLED,
    NTF_PLATFORM_211202,
    NTF_MATCH_SIGNED_UP, NTF_MATCH_WITHDRAWN, NTF_MATCH_SIGN_UP_FAILED, NTF_MATCH_WITHDRAW_FAILED, NTF_MATCH_OUT_FULL,
    NTF_MATCH_PROMOTION, NTF_MATCH_ROUND_TIMEOUT, NTF_PLATFORM_211241, NTF_MATCH_SIGN_UP_COUNT, NTF_SYSTEM_BOARD_TEXT,
    NTF_SERVER_NOTICE, NTF_MATCH_RESULT_BOX, NTF_PLATFORM_211510, NTF_PLATFORM_211600,
    NTF_PLATFORM_211700, NTF_IDLE_ROUNDS_CHANGE_TABLE, NTF_AMULET_NOTICE, NTF_PLATFORM_211910, NTF_TEXT_EVENT,
    999999,
};
constexpr size_t ID_COUNT = sizeof(IDS) / sizeof(IDS[0]);
static_assert(ID_COUNT <= 0x80, "an id byte's bit 7 is the same-read mark");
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
        const uint8_t choice = in.Byte();
        const DWORD dwId = IDS[(choice & 0x7f) % ID_COUNT];
        size_t nLength = 0;
        const uint8_t* pBody = in.Take(in.Word(), &nLength);
        // The body as the frame hands it over: its own block, exactly as long as what arrived.
        std::vector<BYTE> body(pBody, pBody + nLength);
        const BYTE* p = body.empty() ? nullptr : body.data();
        handler.OnNotify(dwId, p, static_cast<DWORD>(body.size()));
        handler.AfterNotify(dwId, p, static_cast<DWORD>(body.size()));
        FUZZ_CHECK(table.SpritesHoldCards());
        if (!(choice & 0x80)) table.Step(30);
    }
    table.Step(1500);
    FUZZ_CHECK(table.SpritesHoldCards());
    table.App().pHandler = nullptr;
    return 0;
}
