// Every notification the client's three dispatch tiers know, cut to every length from nothing to its whole record,
// through the game's handler over the game's table view and the system area, as the frame or a replay file hands
// it over: no handler reads past what arrived (AddressSanitizer watches the body's own block), whatever the id's
// record says a short body gets.

#include <gtest/gtest.h>

#include <vector>

#include "app/NotifyHandlerBase.h"
#include "game/view/GameNotifyHandler.h"
#include "game/view/GameTableView.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
#include "tests/game/view/SystemArea.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

struct Notification {
    DWORD dwId;
    size_t nSize; // the whole record
};

// The platform tier's records say their own size; texts get a little beyond their offset.
size_t PlatformSize(DWORD dwId) { return CNotifyHandlerBase::GetLayoutSize(dwId) + 8; }

// The notifications without a body: their handlers read none.
bool HasNoBody(DWORD dwId)
{
    for (DWORD d : {NTF_TABLE_END_NOT_SEATED, NTF_MATCH_CANCELLED, NTF_PLATFORM_211202, NTF_MATCH_SIGNED_UP,
                    NTF_MATCH_WITHDRAWN, NTF_MATCH_ROUND_TIMEOUT, NTF_BOARDS_RESET, NTF_CARD_NOTICE_221168})
        if (d == dwId) return true;
    return false;
}

std::vector<Notification> KnownNotifications()
{
    std::vector<Notification> all = {
        // This game's.
        {NTF_GAME_START, sizeof(TableStatusHeader)},
        {NTF_GAME_RESULT, sizeof(GameResultBlock)},
        {NTF_TABLE_STATE, sizeof(VeskTableState)},
        {NTF_CARD_TO_TABLE, sizeof(NotifyCardToTable)},
        {NTF_TURN_STATE, sizeof(NotifyTurnState)},
        {NTF_CARDS_PLAYED, sizeof(PlayCardsBody)},
        {NTF_GAVE_UP, sizeof(GiveUpBody)},
        {NTF_BOTTOM_SWAPPED, sizeof(SwapBottomBody)},
        {NTF_CARDS_PASSED, sizeof(PassCardsBody)},
        {NTF_LOTTERY_STATE, sizeof(LotteryStateRecord)},
        {LOTTERY_DRAW, sizeof(LotteryDrawBody)},
        // The card layer's.
        {NTF_PLAYER_STARTED, sizeof(IdentityBody)},
        {NTF_PLAYER_OFFLINE, sizeof(UserIdBody)},
        {NTF_BOARDS_RESET, 0},
        {NTF_CARD_NOTICE_221165, sizeof(TurnNoticeBody)},
        {NTF_CARD_NOTICE_221168, 0},
        {NTF_CARD_GAME_DATA, sizeof(CardGameDataHead) + sizeof(ChairCards)},
        {MSG_LOOK_ON_REQUEST, sizeof(LookOnRequestBody)},
        {NTF_LOOK_ON_REPLY, sizeof(LookOnAnswerBody)},
        {NTF_CARD_HAND_SHOWN, sizeof(ChairCards)},
    };
    for (DWORD dwId :
         {MSG_HAIL_PLAYER, NTF_CHAT, MSG_EXIT_REQUEST, MSG_EXIT_ANSWER, NTF_SERVER_MESSAGE_BOX, NTF_PLATFORM_211000,
          NTF_PLAYER_LEFT, NTF_PLAYER_ENTERED, NTF_PLATFORM_211020, NTF_HALL_FORWARD, NTF_PLATFORM_211028,
          NTF_PLAYER_RECORDS, NTF_TABLE_END_NO_SILVER, NTF_TABLE_END_NOT_SEATED, NTF_TABLE_END_NO_SCORE,
          NTF_TABLE_END_SCORE_LIMIT, NTF_TABLE_END_PLAYER_ROUNDS, NTF_TABLE_END_TABLE_ROUNDS, NTF_TABLE_END_TIME_WINDOW,
          NTF_TABLE_END_SERVER_TEXT, NTF_PLATFORM_211150, NTF_PLAYER_EXTRA_FIELDS, NTF_PLATFORM_211190,
          NTF_PLATFORM_211191, NTF_MATCH_BEGIN, NTF_CHAT_RECORD, NTF_MATCH_CANCELLED, NTF_PLATFORM_211202,
          NTF_MATCH_SIGNED_UP, NTF_MATCH_WITHDRAWN, NTF_MATCH_SIGN_UP_FAILED, NTF_MATCH_WITHDRAW_FAILED,
          NTF_MATCH_OUT_FULL, NTF_MATCH_PROMOTION, NTF_MATCH_ROUND_TIMEOUT, NTF_PLATFORM_211241,
          NTF_MATCH_SIGN_UP_COUNT, NTF_SYSTEM_BOARD_TEXT, NTF_SERVER_NOTICE, NTF_MATCH_RESULT_BOX, NTF_PLATFORM_211510,
          NTF_PLATFORM_211600, NTF_PLATFORM_211700, NTF_IDLE_ROUNDS_CHANGE_TABLE, NTF_AMULET_NOTICE,
          NTF_PLATFORM_211910, NTF_TEXT_EVENT}) {
        EXPECT_TRUE(CNotifyHandlerBase::IsPlatformNotification(dwId)) << dwId;
        all.push_back({dwId, HasNoBody(dwId) ? 0 : PlatformSize(dwId)});
    }
    return all;
}

// A whole body whose words are small enough to pass the handlers' checks and reach what reads them: chair 1 (a
// taken one), a set flag, a kind of silver move, a count of one. The card-game data carries a chair's cards.
std::vector<BYTE> WholeBody(const Notification& n)
{
    Bytes body(n.nSize, 0);
    for (size_t w = 0; w < n.nSize / 4; ++w)
        PutWord(body, w, 1);
    if (n.dwId == NTF_CARD_GAME_DATA) {
        PutWord(body, 2, static_cast<int32_t>(CARD_SUB_CHAIR_CARDS));
        PutWord(body, 4, static_cast<int32_t>(n.nSize - sizeof(CardGameDataHead)));
        PutWord(body, 7, 4 + 2); // the count of this path carries four more than the cards
    }
    return body;
}

TEST(DispatchLengthsTest, EveryNotificationCutShortIsReadOnlyWithinWhatArrived)
{
    ViewBench b(
        1024, 768,
        [](TestApp& app) {
            SeatFour(app);
            app.SetStatus(1);
        },
        [] { return new CGameTableView(); });
    AttachSystemArea(b);
    CGameNotifyHandler handler;
    b.App().pHandler = &handler;
    for (const Notification& n : KnownNotifications()) {
        SCOPED_TRACE(n.dwId);
        const Bytes whole = WholeBody(n);
        for (size_t nLength = 0; nLength <= whole.size(); ++nLength) {
            // The body alone in a block of its own length, as the frame and the replay panel hand it over.
            const Bytes body(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(nLength));
            handler.OnNotify(n.dwId, body.empty() ? nullptr : body.data(), static_cast<DWORD>(body.size()));
            handler.AfterNotify(n.dwId, body.empty() ? nullptr : body.data(), static_cast<DWORD>(body.size()));
            if (nLength % 64 == 0) b.Step(1);
        }
        b.Step(30);
    }
    b.Step(1500);
    b.App().pHandler = nullptr;
}

} // namespace
