// The server's replies to the client's waited requests, read where the client reads them: the request sender's
// version check, log-in, tournament entry, quit and exit checks, seat, table change and safe-box requests, the draw
// and the card-game data whose reply goes on to the notification handler, on a fresh application and table for
// each input. Every request of a step gets the step's reply.
//
// Input: one byte of set-up (bit 0 the own player looks on, bit 1 a tournament), two words of room options and
// room type, then steps of one byte choosing the request, one choosing the result code among the known ones, two of
// length and the reply's body.
#include <cstring>
#include <vector>

#include "app/services/TextHelpers.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTable.h"
#include "game/view/GameNotifyHandler.h"
#include "net/GameRequestSender.h"
#include "net/protocol/MessageIds.h"

namespace {

constexpr DWORD CODES[] = {
    RC_SUCCESS,           RPL_LOGIN_210200,          RPL_LOGIN_210210,        RPL_LOGIN_210220,
    RPL_MATCH_SEAT,       RPL_MATCH_NO_SIGN_UP,      RPL_MATCH_TEXT_AND_QUIT, RPL_MATCH_WASHOUT,
    RPL_MATCH_STARTED,    RPL_MATCH_END,             RPL_MATCH_SYSTEM_CANCEL, RPL_MATCH_SELF_CANCEL,
    RPL_MATCH_WAIT_SIGN_UP_CHECK, RPL_MATCH_SYSTEM_REJECTED, RPL_MATCH_LATE, RPL_SEAT_210541,
    RPL_SEAT_210542,      RPL_CHANGE_TABLE_TOO_OFTEN, RPL_EXIT_QUERY_OK,      RPL_QUIT_WAIT_RANDOM_SEAT,
    RPL_QUIT_REFUSED_PLAYING, RC_SERVER_TEXT,        RC_NOT_ENOUGH_SILVER,    RC_KEY_RESULT_LOCKED,
    RC_SILVER_NOT_ALLOWED, RC_GIFT_MIN_ROUNDS,       RC_GIFT_MIN_MINUTES,     RC_DAILY_TRANSFER_LIMIT,
    RC_GIFT_MAX_TRANSFER, RC_TRANSFER_WHILE_READY,   RC_TRANSFER_WHILE_PLAYING, RC_BELOW_ROOM_MIN_SILVER,
    RC_ABOVE_ROOM_MAX_SILVER, RC_INVALID_PARAM,      RC_GAME_REQUEST_FAILED,  RC_OBJECT_NOT_FOUND,
};

// Answers every request with the reply in hand, as the connection hands a reply over: a block of its own.
class ReplySender : public CGameRequestSender {
public:
    BOOL SendRequest(CString& strError, DWORD, DWORD& nLength, const void*, DWORD& dwResultCode, BYTE*& pReply,
                     int bWait) override
    {
        pReply = nullptr;
        nLength = 0;
        dwResultCode = bWait ? m_dwCode : 0;
        if (!bWait) return TRUE;
        // A server text becomes the error, as the connection reads it.
        if (m_dwCode == RC_SERVER_TEXT) {
            const char* pText = m_reply.empty() ? "" : reinterpret_cast<const char*>(m_reply.data());
            strError = CString(FieldText(pText, m_reply.size()).c_str());
            return FALSE;
        }
        if (!m_reply.empty()) {
            pReply = new BYTE[m_reply.size()];
            std::memcpy(pReply, m_reply.data(), m_reply.size());
            nLength = static_cast<DWORD>(m_reply.size());
        }
        GetEnterResultText(strError, m_dwCode);
        return TRUE;
    }
    void Answer(DWORD dwCode, std::vector<BYTE> reply)
    {
        m_dwCode = dwCode;
        m_reply = std::move(reply);
    }

private:
    DWORD m_dwCode = RC_SUCCESS;
    std::vector<BYTE> m_reply;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    const DWORD dwOptions = in.Dword(), dwType = in.Dword();
    FuzzTable table([&](viewbench::TestApp& app) {
        viewbench::SeatFour(app);
        app.SetOwn(0, (setup & 1) ? 6000 : 1000, (setup & 1) != 0);
        app.bMatch = (setup & 2) != 0;
        app.SetRoomOptions(dwOptions);
        app.SetTypeFlags(dwType);
    });
    viewbench::TestApp& app = table.App();
    ReplySender sender;
    sender.SetApp(&app);
    app.pSender = &sender;
    CGameNotifyHandler handler;
    app.pHandler = &handler;
    for (int n = 0; n < 16 && in.Left(); ++n) {
        const uint8_t what = in.Byte();
        const DWORD dwCode = CODES[in.Byte() % (sizeof(CODES) / sizeof(CODES[0]))];
        size_t nLength = 0;
        const uint8_t* pReply = in.Take(in.Word(), &nLength);
        sender.Answer(dwCode, std::vector<BYTE>(pReply, pReply + nLength));
        CString strError;
        DWORD dwResult = 0;
        int nAmount = 100;
        BYTE record[32] = {};
        switch (what % 15) {
        case 0: {
            int nMajor = 0, nMinor = 0;
            sender.CheckVersion(strError, &nMajor, &nMinor);
            break;
        }
        case 1: sender.LoginGame(strError); break;
        case 2: sender.EnterGame(strError); break;
        case 3: sender.AskQuitGame(strError, 1000, 0); break;
        case 4: sender.SendExitQuery(); break;
        case 5: sender.SendQuery201140(); break;
        case 6: sender.SendRequest201165(strError); break;
        case 7: sender.ChangeTable(strError); break;
        case 8: sender.SendRequest201302(strError); break;
        case 9: sender.OpenSafeBox(strError, record, dwResult); break;
        case 10: sender.QuerySafeBox(strError, record, dwResult); break;
        case 11: sender.TakeSilver(strError, 100, 7); break;
        case 12: sender.SaveSilver(strError, nAmount, dwResult); break;
        case 13: sender.SendLotteryRequest(); break;
        default: table.View()->SendCardGameData(what, 0, nullptr, 1); break;
        }
        table.Step(30);
    }
    table.Step(500);
    FUZZ_CHECK(table.SpritesHoldCards());
    app.pSender = nullptr;
    app.pHandler = nullptr;
    return 0;
}
