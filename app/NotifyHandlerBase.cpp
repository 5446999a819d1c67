/*
 * Turns the server's platform notifications into changes of the session, calls on the scene root,
 * panel events and message boxes. OnNotify looks the id up in one sorted table, whose entry
 * decodes the body into the handler's record and calls that handler; an id outside the table is
 * ignored. The application and the scene root can be absent, so handlers fetch them through App()
 * and Root() and skip what is missing. AfterNotify keeps the latest id, length and tick for
 * GetLastNotification; OnNotify does not call it itself.
 */
#include "app/NotifyHandlerBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/GameFrameWnd.h"
#include "app/MainGameBase.h"
#include "app/services/HallLinkRecords.h"
#include "net/GameDataHolderBase.h"
#include "net/RequestSenderBase.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/WireRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/window/IpcLink.h"
#include "platform/window/Window.h"

namespace {

// One entry of the table: the id and how its body reaches its handler.
struct Entry {
    DWORD dwId;
    void (*pfnDispatch)(CNotifyHandlerBase& handler, std::span<const BYTE> body);
    DWORD nRecordSize; // the size of the record its handler reads (0: no body)
};

// Decodes the body into the handler's record, by the record's rule, and calls the handler with it.
template <class Record, void (CNotifyHandlerBase::*PFN)(const Record&)>
void Typed(CNotifyHandlerBase& handler, std::span<const BYTE> body)
{
    // A body that Decode turns down never reaches the handler. The record lives in this stack
    // frame, so a handler may lend its address to an event only for the length of the call; a
    // receiver that needs the data later must copy it.
    Record record;
    if (Decode(body, record)) (handler.*PFN)(record);
}

template <void (CNotifyHandlerBase::*PFN)()> void Bodiless(CNotifyHandlerBase& handler, std::span<const BYTE>)
{
    (handler.*PFN)();
}

template <class Record, void (CNotifyHandlerBase::*PFN)(const Record&)> constexpr Entry On(DWORD dwId)
{
    return {dwId, &Typed<Record, PFN>, sizeof(Record)};
}

template <void (CNotifyHandlerBase::*PFN)()> constexpr Entry On(DWORD dwId) { return {dwId, &Bodiless<PFN>, 0}; }

// Records with a count read at least their head; their entries come as far as the body holds them. The chairs'
// texts come as far as the body holds them too.
template <class Message> constexpr DWORD HeadOf = 0;
template <> constexpr DWORD HeadOf<PlayerRecordsMessage> = sizeof(PlayerRecordsHead);
template <> constexpr DWORD HeadOf<TableRecordsMessage> = sizeof(TableRecordsHead);
template <> constexpr DWORD HeadOf<TableChangedMessage> = sizeof(TableChangedHead);
template <> constexpr DWORD HeadOf<MatchStartMessage> = sizeof(MatchStartRecord);
template <> constexpr DWORD HeadOf<MatchRankingMessage> = sizeof(MatchRankingHeader);
template <> constexpr DWORD HeadOf<ChairTextsMessage> = sizeof(ChairTextsBody);

template <class Message, void (CNotifyHandlerBase::*PFN)(const Message&)> constexpr Entry OnCounted(DWORD dwId)
{
    return {dwId, &Typed<Message, PFN>, HeadOf<Message>};
}

// A text to the body's end: its handler reads what arrived.
template <class Text, void (CNotifyHandlerBase::*PFN)(const Text&)> constexpr Entry OnText(DWORD dwId)
{
    return {dwId, &Typed<Text, PFN>, static_cast<DWORD>(Text::TEXT_OFFSET)};
}

using H = CNotifyHandlerBase;

// Sorted by id.
const Entry ENTRIES[] = {
    On<HailBody, &H::OnHailPlayer>(MSG_HAIL_PLAYER),
    On<ChatBody, &H::OnChatLine>(NTF_CHAT),
    On<ExitRequestBody, &H::OnExitRequest>(MSG_EXIT_REQUEST),
    On<AnswerBody, &H::OnExitAnswer>(MSG_EXIT_ANSWER),
    OnText<ServerMessageBoxText, &H::OnServerMessageBox>(NTF_SERVER_MESSAGE_BOX),
    On<TableClosedBody, &H::OnNotify211000>(NTF_PLATFORM_211000),
    On<PlayerLeftBody, &H::OnPlayerLeft>(NTF_PLAYER_LEFT),
    On<CompactPlayerRecord, &H::OnPlayerEntered>(NTF_PLAYER_ENTERED),
    On<UserIdBody, &H::OnNotify211020>(NTF_PLATFORM_211020),
    On<HallForwardBody, &H::OnHallForward>(NTF_HALL_FORWARD),
    OnCounted<TableRecordsMessage, &H::OnNotify211028>(NTF_PLATFORM_211028),
    OnCounted<PlayerRecordsMessage, &H::OnPlayerRecords>(NTF_PLAYER_RECORDS),
    On<TableEndBody, &H::OnTableEndNoSilver>(NTF_TABLE_END_NO_SILVER),
    On<&H::OnTableEndNotSeated>(NTF_TABLE_END_NOT_SEATED),
    On<TableEndBody, &H::OnTableEndNoScore>(NTF_TABLE_END_NO_SCORE),
    On<TableEndBody, &H::OnTableEndScoreLimit>(NTF_TABLE_END_SCORE_LIMIT),
    On<TableEndBody, &H::OnTableEndPlayerRounds>(NTF_TABLE_END_PLAYER_ROUNDS),
    On<TableEndBody, &H::OnTableEndTableRounds>(NTF_TABLE_END_TABLE_ROUNDS),
    On<TimeWindowBody, &H::OnTableEndTimeWindow>(NTF_TABLE_END_TIME_WINDOW),
    OnText<TableEndServerText, &H::OnTableEndServerText>(NTF_TABLE_END_SERVER_TEXT),
    OnCounted<MatchStartMessage, &H::OnNotify211150>(NTF_PLATFORM_211150),
    OnCounted<MatchRankingMessage, &H::OnPlayerExtraFields>(NTF_PLAYER_EXTRA_FIELDS),
    On<MatchStatusBody, &H::OnNotify211190>(NTF_PLATFORM_211190),
    On<MatchResultRecord, &H::OnNotify211191>(NTF_PLATFORM_211191),
    On<MatchStatusBody, &H::OnMatchBegin>(NTF_MATCH_BEGIN),
    On<ChatRecordBody, &H::OnChatRecord>(NTF_CHAT_RECORD),
    On<&H::OnMatchCancelled>(NTF_MATCH_CANCELLED),
    On<&H::OnNoAction>(NTF_PLATFORM_211202),
    On<&H::OnMatchSignedUp>(NTF_MATCH_SIGNED_UP),
    On<&H::OnMatchWithdrawn>(NTF_MATCH_WITHDRAWN),
    On<MatchSignOutcome, &H::OnMatchSignUpFailed>(NTF_MATCH_SIGN_UP_FAILED),
    On<MatchSignOutcome, &H::OnMatchWithdrawFailed>(NTF_MATCH_WITHDRAW_FAILED),
    On<MatchStatusBody, &H::OnMatchOutFull>(NTF_MATCH_OUT_FULL),
    On<MatchPromotionBody, &H::OnMatchPromotion>(NTF_MATCH_PROMOTION),
    On<&H::OnMatchRoundTimeout>(NTF_MATCH_ROUND_TIMEOUT),
    On<MatchPlayerDetail, &H::OnNotify211241>(NTF_PLATFORM_211241),
    On<MatchStatusBody, &H::OnMatchSignUpCount>(NTF_MATCH_SIGN_UP_COUNT),
    On<SystemBoardBody, &H::OnSystemBoardText>(NTF_SYSTEM_BOARD_TEXT),
    On<ServerNoticeBody, &H::OnServerNotice>(NTF_SERVER_NOTICE),
    OnText<MatchResultBoxText, &H::OnMatchResultBox>(NTF_MATCH_RESULT_BOX),
    On<PenaltyBody, &H::OnNotify211510>(NTF_PLATFORM_211510),
    On<ChairScoreBody, &H::OnNotify211600>(NTF_PLATFORM_211600),
    OnCounted<TableChangedMessage, &H::OnNotify211700>(NTF_PLATFORM_211700),
    On<IdleRoundsBody, &H::OnIdleRoundsChangeTable>(NTF_IDLE_ROUNDS_CHANGE_TABLE),
    On<AmuletNoticeBody, &H::OnAmuletNotice>(NTF_AMULET_NOTICE),
    OnCounted<ChairTextsMessage, &H::OnNotify211910>(NTF_PLATFORM_211910),
    On<TextEventBody, &H::OnTextEvent>(NTF_TEXT_EVENT),
};

// Returns null for an id outside the table. The binary search depends on the ascending order: an
// entry out of place could be missed, and its notification would then be dropped without a sign.
const Entry* FindEntry(DWORD dwId)
{
    const Entry* end = ENTRIES + sizeof(ENTRIES) / sizeof(ENTRIES[0]);
    const Entry* it = std::lower_bound(ENTRIES, end, dwId, [](const Entry& e, DWORD id) { return e.dwId < id; });
    return it != end && it->dwId == dwId ? it : nullptr;
}

} // namespace

CGameApp* CNotifyHandlerBase::App() const
{
    return m_pApp ? m_pApp : GetGameApp();
}

CMainGameBase* CNotifyHandlerBase::Root() const
{
    CGameApp* pApp = App();
    return pApp ? pApp->GetRootObject() : nullptr;
}

// 0 stands both for an unknown id and for one without a body; IsPlatformNotification tells the two
// apart.
DWORD CNotifyHandlerBase::GetLayoutSize(DWORD dwId)
{
    const Entry* e = FindEntry(dwId);
    return e ? e->nRecordSize : 0;
}

BOOL CNotifyHandlerBase::IsPlatformNotification(DWORD dwId) { return FindEntry(dwId) != nullptr; }

// A null body becomes an empty span whatever nLength says, so that no decoder gets a length
// without bytes behind it.
void CNotifyHandlerBase::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    const Entry* e = FindEntry(dwId);
    if (!e) return;
    e->pfnDispatch(*this, pBody ? std::span<const BYTE>(pBody, nLength) : std::span<const BYTE>());
}

// Keeps a trace of the last notification. The body is not looked at, and the sub code is set to 0
// here each time.
void CNotifyHandlerBase::AfterNotify(DWORD dwId, const BYTE* /*pBody*/, DWORD nLength)
{
    m_dwLastId = dwId;
    m_dwLastSubCode = 0;
    m_dwLastLength = nLength;
    m_dwLastTick = GetTickCount();
}

void CNotifyHandlerBase::GetLastNotification(DWORD out[4]) const
{
    out[0] = m_dwLastId;
    out[1] = m_dwLastSubCode;
    out[2] = m_dwLastLength;
    out[3] = m_dwLastTick;
}

// Reads a fixed field that may lack its terminator. With a zero byte in the field the text ends
// there; without one it is cut to at most nField - 1 bytes at a character boundary. A 4-byte field
// filled by two 2-byte characters has a limit of 3, so only the first character, 2 bytes, is kept.
CString CNotifyHandlerBase::FieldString(const char* pField, size_t nField)
{
    const size_t n = strnlen(pField, nField);
    // A text cut at its field must not end in half a character.
    const std::string s(pField, n < nField ? n : GbkFitLength(std::string_view(pField, n), nField - 1));
    return CString(s.c_str());
}

// Calls the object's OnEvent directly and returns when the object has dealt with the event. That
// is what lets handlers pass the address of a local record as a parameter. A null object is
// skipped, so callers need not test for a missing panel.
void CNotifyHandlerBase::EventTo(CEngineObject* pObject, uint32_t code, UINT_PTR param1, UINT_PTR param2)
{
    if (!pObject) return;
    const EventRecord record = MakeEventRecord(0, code, param1, param2);
    pObject->OnEvent(&record);
}

// ---- the table

void CNotifyHandlerBase::OnHailPlayer(const HailBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const int nCaller = body.id.nUserId, nTarget = body.nTargetUserId;
    CString strLine;
    strLine.Format(" %s呼叫 <c=%d>%s\n", pApp->GetUserLabel(nCaller).GetString(), 32768,
                   pApp->GetUserLabel(nTarget).GetString());
    pApp->AddSystemText(strLine);
    if (nTarget == pApp->GetUserId())
        if (CMainGameBase* pRoot = Root()) pRoot->PlaySound("SndAhoo", 1, nullptr);
}

void CNotifyHandlerBase::OnChatLine(const ChatBody& body)
{
    CGameApp* pApp = App();
    if (pApp) EventTo(pApp->GetSubSystem(), EVT_CHAT_LINE, ToEventParam(&body));
}

void CNotifyHandlerBase::OnExitRequest(const ExitRequestBody& body)
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowExitRequestBox(body);
}

constexpr uint32_t AGREED_LEAVE_DELAY_MS = 2000;

// body.id names the player who answers, nValueA the one who asked to leave, and nValueB is 1 for
// consent; any other value counts as a refusal. The line is shown for each answer, also when the
// request was another player's. The rest gathers consents in a bit mask until the own request can
// be carried out.
void CNotifyHandlerBase::OnExitAnswer(const AnswerBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const BOOL bAgreed = body.nValueB == 1;
    CString strLine;
    strLine.Format(" <c=%d>%s%s%s的退出请求 \r\n", 2906200, pApp->GetSession().GetUserName(body.id.nUserId).GetString(),
                   bAgreed ? "答应" : "拒绝", pApp->GetSession().GetUserName(body.nValueA).GetString());
    pApp->AddSystemText(strLine);
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    if (!pHolder) return;
    if (!bAgreed) {
        // A refusal ends the pending request and drops the consents gathered so far, so a new
        // request counts from none.
        pHolder->m_dwLastExitRequestTick = 0;
        pHolder->m_dwExitAgreedChairs = 0;
        return;
    }
    // The own request pending: once every other player at the table has agreed, the player leaves as asked,
    // rather than staying seated and played for until a second close.
    CGameSession& session = pApp->GetSession();
    const PlayerRecord* pAnswerer = session.FindUser(body.id.nUserId);
    // The chair range is tested before the shift below, as a negative or too large chair number
    // would make the shift undefined.
    if (body.nValueA != pApp->GetUserId() || pHolder->m_dwLastExitRequestTick == 0 || !pAnswerer ||
        pAnswerer->nChairNo < 0 || pAnswerer->nChairNo >= SESSION_CHAIRS)
        return;
    // One bit per chair, so a repeated answer changes nothing. For example, with the own chair 0
    // and chairs 1 to 3 taken, consents from 1 and 3 give 2 + 8 = 10; chair 2 is missing and the
    // loop returns. Its consent adds 4, the mask is 14 and the loop runs through. Empty chairs are
    // not waited for.
    pHolder->m_dwExitAgreedChairs |= 1u << pAnswerer->nChairNo;
    for (int c = 0; c < std::min(pApp->GetChairCount(), SESSION_CHAIRS); ++c)
        if (c != pApp->GetChairNo() && session.IsChairTaken(c) && !(pHolder->m_dwExitAgreedChairs & (1u << c))) return;
    pHolder->m_dwExitAgreedChairs = 0;
    strLine.Format(" <c=%d>其他玩家都已同意您退出，现在离开牌桌。\r\n", 2906200);
    pApp->AddSystemText(strLine);
    // Not inside this notification (the leave waits for the server's answer), and after a moment to read the line.
    if (CMainGameBase* pRoot = pApp->GetRootObject()) {
        const EventRecord leave = MakeEventRecord(pRoot->GetId(), EVT_ROOT_LEAVE);
        pRoot->Delay(AGREED_LEAVE_DELAY_MS, &leave);
    }
}

void CNotifyHandlerBase::OnServerMessageBox(const ServerMessageBoxText& body)
{
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !pMain->m_hWnd) return;
    ::MessageBox(pMain->m_hWnd, body.strText.c_str(), nullptr, MB_OK);
}

void CNotifyHandlerBase::OnNotify211000(const TableClosedBody& /*body*/)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    if (CGameFrameWnd* pFrame = pApp->GetFrame()) pFrame->SetConnected(FALSE);
    PostStatusText(nullptr, FALSE);
    pApp->CloseConnection();
}

// Frees the chair of a player who has left. The notice is acted on only if the stored record
// agrees on table and chair and is not a looker's, so a late notice about a player who has since
// moved does not empty a chair.
void CNotifyHandlerBase::OnPlayerLeft(const PlayerLeftBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    // During play the seats stay as they are, unless the room options have this bit;
    // OnPlayerEntered keeps the same rule.
    if (pApp->IsPlaying() && !(session.GetRoomOptions() & 0x1000)) return;
    const int nUser = body.nUserId, nChair = body.nChair;
    PlayerRecord* pRecord = session.FindUser(nUser);
    if (!pRecord || pRecord->nTableNo != body.nTableNo || pRecord->nChairNo != nChair || pRecord->nLookOn != 0) return;
    if (nChair < 0 || nChair >= SESSION_CHAIRS) return;
    if (nChair == session.GetChairNo()) {
        // This is the own chair: a looker has lost the player being watched, while a seated player
        // is told only when the exit was agreed. The label is read from the chair and so must come
        // before the slot is wiped.
        if (session.IsLookOn()) {
            CString strText;
            strText.Format("%s 已经离开，旁观结束。", session.GetChairUserLabel(nChair).GetString());
            pApp->ShowMessageBox(strText, 10, 0x30, "kwf抱歉");
        } else if (body.bAgreedExit) {
            pApp->ShowMessageBox("其他玩家同意您退出游戏！", 10, 0x30, "kwf胜利");
        }
    }
    PlayerRecord* pSlot = session.ChairSlot(nChair);
    // The scene gets the slot while it still holds the leaving player's data; after the memset
    // below there would be nothing to read.
    if (session.IsChairTaken(nChair))
        if (CMainGameBase* pRoot = Root()) pRoot->OnPlayerLeft(pSlot);
    std::memset(pSlot, 0, sizeof(*pSlot));
    // FindUser may have given a record outside the chair slot, and that one must go too or the
    // player could still be found.
    if (pRecord != pSlot) std::memset(pRecord, 0, sizeof(*pRecord));
    session.SetPlayerCount(std::max(0, session.GetPlayerCount() - 1));
}

void CNotifyHandlerBase::OnPlayerEntered(const CompactPlayerRecord& record)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    if (pApp->IsPlaying() && !(session.GetRoomOptions() & 0x1000)) return;
    // A missing body reads as user 0.
    if (record.nUserId <= 0) return;
    const int nChair = record.nChairNo;
    if (nChair < 0 || nChair >= std::min(pApp->GetChairCount(), SESSION_CHAIRS)) return;
    // Counted before the slot is filled, while an empty chair can still be told from a taken one.
    // With 4 chairs and a count of 2, a player taking an empty chair makes it 3; the same notice
    // again finds the chair taken and leaves it at 3.
    if (!session.IsChairTaken(nChair))
        session.SetPlayerCount(std::min(pApp->GetChairCount(), session.GetPlayerCount() + 1));
    PlayerRecord* pSlot = session.ChairSlot(nChair);
    std::memset(pSlot, 0, sizeof(*pSlot));
    session.UnpackPlayerRecord(record, *pSlot);
    TerminatePlayerTexts(*pSlot);
    if (CMainGameBase* pRoot = Root()) pRoot->OnPlayerEntered(pSlot);
}

void CNotifyHandlerBase::OnNotify211020(const UserIdBody& body)
{
    CGameApp* pApp = App();
    PlayerRecord* pRecord = pApp ? pApp->GetSession().FindUser(body.nUserId) : nullptr;
    if (pRecord)
        if (CMainGameBase* pRoot = Root()) pRoot->OnLookerLeft(pRecord);
}

void CNotifyHandlerBase::OnHallForward(const HallForwardBody& body)
{
    CGameApp* pApp = App();
    CWnd* pMain = AfxGetMainWnd();
    if (pApp && pMain)
        pApp->GetHallLink().PostNotice(UM_HALL_FORWARD, HwndToId(pMain->m_hWnd), static_cast<LPARAM>(body.nValue));
}

// The order matters: the scene and the start hook both find the new players already in the
// session. The hook is skipped when nothing follows the records.
void CNotifyHandlerBase::OnNotify211028(const TableRecordsMessage& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().LoadTableRecords(body);
    if (CMainGameBase* pRoot = Root()) pRoot->OnRandomTable();
    // The game's start data follows the players the head counts.
    if (!body.rest.empty()) OnGameStartHook(body.rest);
}

// Refreshes score, silver, level and level text for users the session knows; an unknown id is
// skipped and the remaining entries still go through.
void CNotifyHandlerBase::OnPlayerRecords(const PlayerRecordsMessage& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    for (const PlayerRecordsEntry& entry : body.entries) {
        PlayerRecord* pRecord = pApp->GetSession().FindUser(entry.nUserId);
        if (!pRecord) continue;
        pRecord->nScore = entry.nScore;
        pRecord->nSilver = entry.nSilver;
        pRecord->nLevelId = entry.nLevelId;
        const std::string_view text = FieldView(entry.szLevelText);
        // Zeroed before the copy so that a shorter text leaves no tail of the old one in the
        // field.
        std::memset(pRecord->szLevelText, 0, sizeof(pRecord->szLevelText));
        CopyGbkField(pRecord->szLevelText, sizeof(pRecord->szLevelText), text.data(), text.size());
    }
}

// The five handlers that take a TableEndBody read only what their text names: the user, a round
// count or both.
void CNotifyHandlerBase::OnTableEndNoSilver(const TableEndBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的银子不够了，这一桌游戏结束。", pApp->GetSession().GetUserName(body.nUserId).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndNotSeated()
{
    if (CGameApp* pApp = App()) pApp->ShowMessageBox("有玩家未入座，游戏结束。", 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndNoScore(const TableEndBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的积分不够了，这一桌游戏结束。", pApp->GetSession().GetUserName(body.nUserId).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndScoreLimit(const TableEndBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的积分超出限制，这一桌游戏结束。", pApp->GetSession().GetUserName(body.nUserId).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndPlayerRounds(const TableEndBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的总局数超出限制(%d局)，这一桌游戏结束。", pApp->GetSession().GetUserName(body.nUserId).GetString(),
             body.nPlayerRounds);
    pApp->ShowMessageBox(s, 30, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndTableRounds(const TableEndBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("这一桌的局数超出限制(%d局)，游戏结束。", body.nTableRounds);
    pApp->ShowMessageBox(s, 30, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndTimeWindow(const TimeWindowBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s = "已超出限定时间，不能继续游戏。";
    // Eight start words fit before the end words.
    const int n = std::min(body.nCount, TIME_WINDOW_SLOTS);
    if (n > 0) {
        s += "下列时间段开放：\r\n\r\n";
        for (int i = 0; i < n; ++i) {
            // Times are packed as hour * 100 + minute: 830 gives 8 and 30, and 2205 gives 22 and
            // 05, the minutes padded to two digits.
            const int a = body.nStarts[i], b = body.nEnds[i];
            s.AppendFormat("%d点%02d分 ~ %d点%02d分\r\n", a / 100, a % 100, b / 100, b % 100);
        }
    }
    pApp->ShowMessageBox(s, 60, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndServerText(const TableEndServerText& body)
{
    if (CGameApp* pApp = App()) pApp->ShowMessageBox(body.strText.c_str(), 60, 1, nullptr);
}

// A start record the session turns down changes nothing. Otherwise the scene hears of the round
// before SetPlaying, so its round start runs ahead of the switch to play.
void CNotifyHandlerBase::OnNotify211150(const MatchStartMessage& body)
{
    CGameApp* pApp = App();
    if (!pApp || !pApp->GetSession().SetMatchStart(body)) return;
    if (CMainGameBase* pRoot = Root()) pRoot->OnEliminationRoundStart();
    pApp->SetPlaying();
}

// Replaces the whole ranking with the one received and copies points, chips and rank to the match
// players the session knows. An entry for an unknown user still stays in the ranking. The sort
// comes last, when all the new values are in place.
void CNotifyHandlerBase::OnPlayerExtraFields(const MatchRankingMessage& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    GameSessionData& data = pApp->GetSession().Data();
    const int n = static_cast<int>(body.entries.size());
    std::memset(&data.ranking, 0, sizeof(data.ranking));
    // The kept head counts only the entries kept.
    MatchRankingHeader head = body.head;
    // With a head that announces 10 entries and a body that holds 6, the stored count is 6, so a
    // later reader does not run into the zeroed rows.
    head.nEntryCount = n;
    std::memcpy(data.ranking.head, &head, sizeof(head));
    for (int i = 0; i < n; ++i) {
        const MatchRankingEntry& entry = body.entries[static_cast<size_t>(i)];
        std::memcpy(data.ranking.entries[i], &entry, sizeof(entry));
        if (MatchPlayerRecord* pRecord = pApp->GetSession().FindMatchPlayer(static_cast<int>(entry.nUserId))) {
            pRecord->nMatchPoints = entry.nValue;
            pRecord->nMatchChips = entry.nChips;
            pRecord->nMatchRank = entry.nRank;
        }
    }
    pApp->SortMatchRanking();
}

void CNotifyHandlerBase::OnNotify211190(const MatchStatusBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // The state is set before the event and the scene's queue, so both find the match ended. The
    // change is kept even when there is no scene root.
    pApp->GetSession().Data().matchStatus[2] = MATCH_STATE_ENDED;
    EventTo(pApp->GetSubSystem(), EVT_MATCH_ENDED, 0);
    if (CMainGameBase* pRoot = Root()) pRoot->QueueMatchEnd(body);
}

void CNotifyHandlerBase::OnNotify211191(const MatchResultRecord& body)
{
    if (CMainGameBase* pRoot = Root()) pRoot->QueueMatchResult(body);
}

void CNotifyHandlerBase::OnMatchBegin(const MatchStatusBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().Data().matchStatus[2] = MATCH_STATE_RUNNING;
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchBegin(body);
}

void CNotifyHandlerBase::OnChatRecord(const ChatRecordBody& body)
{
    CGameApp* pApp = App();
    if (pApp) EventTo(pApp->GetSubSystem(), EVT_CHAT_RECORD, ToEventParam(&body));
}

void CNotifyHandlerBase::OnMatchCancelled()
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemCancel();
}

void CNotifyHandlerBase::OnMatchSignedUp()
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnSignUpDone();
}

void CNotifyHandlerBase::OnMatchWithdrawn()
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnWithdrawn();
}

// The server's own reason is shown if the field holds one; an empty field gets the fixed text.
// OnMatchWithdrawFailed works alike.
void CNotifyHandlerBase::OnMatchSignUpFailed(const MatchSignOutcome& body)
{
    CString s = FieldString(body.szText);
    if (s.IsEmpty()) s = "报名失败,请重试!";
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(s, 0xffffff, 16);
}

void CNotifyHandlerBase::OnMatchWithdrawFailed(const MatchSignOutcome& body)
{
    CString s = FieldString(body.szText);
    if (s.IsEmpty()) s = "退赛失败,请重试!";
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(s, 0xffffff, 16);
}

void CNotifyHandlerBase::OnMatchOutFull(const MatchStatusBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format(" <z=zr系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n", body.nValue);
    pApp->AddSystemText(s);
}

void CNotifyHandlerBase::OnMatchPromotion(const MatchPromotionBody& body)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchPromotion(body);
}

void CNotifyHandlerBase::OnMatchRoundTimeout()
{
    if (CGameApp* pApp = App()) pApp->AddSystemText(" <z=zr系统通知>#r 游戏超时，本局结束!\r\n");
}

void CNotifyHandlerBase::OnNotify211241(const MatchPlayerDetail& body)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchPlayerDetail(body);
}

// The count travels in the parameter itself, not as an address, so the receivers have nothing to
// copy. Either panel may be absent.
void CNotifyHandlerBase::OnMatchSignUpCount(const MatchStatusBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const UINT_PTR n = static_cast<UINT_PTR>(body.nValue);
    EventTo(pApp->GetTableView(), EVT_SIGN_UP_COUNT, n);
    EventTo(pApp->GetSubSystem(), EVT_SIGN_UP_COUNT, n);
}

void CNotifyHandlerBase::OnSystemBoardText(const SystemBoardBody& body)
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(FieldString(body.szText), 0xffffff, 16);
}

void CNotifyHandlerBase::OnServerNotice(const ServerNoticeBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // Kept cut to its 255 bytes; the system area gets the same text.
    const CString strText = FieldString(body.szText);
    GameSessionData& data = pApp->GetSession().Data();
    CopyGbkField(data.szLastServerNotice, sizeof(data.szLastServerNotice), strText);
    CRectPanelObject* pArea = pApp->GetSubSystem();
    if (!pArea) return;
    const size_t n = static_cast<size_t>(strText.GetLength());
    // The panel gets a heap copy that outlives this call, unlike the records other handlers lend
    // for its length. The buffer is zero-filled and two bytes longer than the text, so the text is
    // terminated without a further step.
    char* pCopy = new char[n + 2]();
    std::memcpy(pCopy, strText.GetString(), n);
    EventTo(pArea, EVT_SERVER_NOTICE, ToEventParam(pCopy));
}

void CNotifyHandlerBase::OnMatchResultBox(const MatchResultBoxText& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->Disconnect();
    const std::string& strAll = body.strText;
    // Only the first bar splits: "a|b|c" gives the text "a" and the link "b|c". Without a bar find
    // returns npos, so substr takes the whole text and the link stays empty.
    const size_t nBar = strAll.find('|');
    const std::string strText = strAll.substr(0, nBar);
    const std::string strLink = nBar == std::string::npos ? std::string() : strAll.substr(nBar + 1);
    pApp->ShowTitledBox(strText.c_str(), strLink.c_str(), TRUE, 60, 1, nullptr, "查看成绩", "退出");
}

void CNotifyHandlerBase::OnNotify211510(const PenaltyBody& body)
{
    if (CGameApp* pApp = App()) pApp->ApplyPlayerPenalty(body);
}

void CNotifyHandlerBase::OnNotify211600(const ChairScoreBody& body)
{
    if (CGameApp* pApp = App()) pApp->SetChairScore(body);
}

void CNotifyHandlerBase::OnNotify211700(const TableChangedMessage& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // Loaded before the scene is told, so that it finds the new seating in the session.
    pApp->GetSession().LoadTableRecordsByChair(body);
    if (CMainGameBase* pRoot = Root()) pRoot->OnTableChanged();
}

void CNotifyHandlerBase::OnIdleRoundsChangeTable(const IdleRoundsBody& body)
{
    CGameApp* pApp = App();
    // Lookers do not get the advice, and both user and chair must match the own ones, so a notice
    // for a chair the player has already left is ignored.
    if (!pApp || pApp->IsLookOn() || body.nUserId != pApp->GetUserId() || body.nChair != pApp->GetChairNo()) return;
    CString s;
    s.Format("您已经连续%d局未参与本桌游戏了，请您换张桌子！", body.nRounds);
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnAmuletNotice(const AmuletNoticeBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    EventTo(pApp->GetSubSystem(), EVT_AMULET_NOTICE, ToEventParam(&body));
    EventTo(pApp->GetTableView(), EVT_AMULET_NOTICE, ToEventParam(&body));
}

void CNotifyHandlerBase::OnNotify211910(const ChairTextsMessage& body)
{
    if (CGameApp* pApp = App()) pApp->SetChairTexts(body);
}

// Only the table view gets this event, and the record's address is good only until its OnEvent
// returns.
void CNotifyHandlerBase::OnTextEvent(const TextEventBody& body)
{
    CGameApp* pApp = App();
    if (pApp) EventTo(pApp->GetTableView(), EVT_TEXT_EVENT, ToEventParam(&body));
}
