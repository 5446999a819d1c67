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
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/window/IpcLink.h"
#include "platform/window/Window.h"

namespace {

using Handler = void (CNotifyHandlerBase::*)(const BYTE*);

struct Entry {
    DWORD dwId;
    Handler pfn;
    DWORD nLayout; // the bytes its handler reads (texts: up to their offset)
};

// Sorted by id.
const Entry ENTRIES[] = {
    {201200, &CNotifyHandlerBase::OnHailPlayer, 20},
    {201210, &CNotifyHandlerBase::OnChatLine, 48},
    {201212, &CNotifyHandlerBase::OnExitRequest, 84},
    {201213, &CNotifyHandlerBase::OnExitAnswer, 24},
    {210530, &CNotifyHandlerBase::OnServerMessageBox, 0},
    {211000, &CNotifyHandlerBase::OnNotify211000, 28},
    {211010, &CNotifyHandlerBase::OnPlayerLeft, 36},
    {211011, &CNotifyHandlerBase::OnPlayerEntered, sizeof(CompactPlayerRecord)},
    {211020, &CNotifyHandlerBase::OnNotify211020, 4},
    {211025, &CNotifyHandlerBase::OnHallForward, 4},
    {211028, &CNotifyHandlerBase::OnNotify211028, 12},
    {211030, &CNotifyHandlerBase::OnPlayerRecords, 20},
    {211110, &CNotifyHandlerBase::OnTableEndNoSilver, 4},
    {211120, &CNotifyHandlerBase::OnTableEndNotSeated, 0},
    {211130, &CNotifyHandlerBase::OnTableEndNoScore, 4},
    {211132, &CNotifyHandlerBase::OnTableEndScoreLimit, 4},
    {211134, &CNotifyHandlerBase::OnTableEndPlayerRounds, 16},
    {211136, &CNotifyHandlerBase::OnTableEndTableRounds, 12},
    {211137, &CNotifyHandlerBase::OnTableEndTimeWindow, 92},
    {211138, &CNotifyHandlerBase::OnTableEndServerText, 8},
    {211150, &CNotifyHandlerBase::OnNotify211150, 0},
    {211170, &CNotifyHandlerBase::OnPlayerExtraFields, RANKING_HEAD_SIZE},
    {211190, &CNotifyHandlerBase::OnNotify211190, MATCH_END_PAYLOAD_SIZE},
    {211191, &CNotifyHandlerBase::OnNotify211191, MATCH_RESULT_PAYLOAD_SIZE},
    {211199, &CNotifyHandlerBase::OnMatchBegin, 0},
    {211200, &CNotifyHandlerBase::OnChatRecord, 36},
    {211201, &CNotifyHandlerBase::OnMatchCancelled, 0},
    {211202, &CNotifyHandlerBase::OnNoAction, 0},
    {211203, &CNotifyHandlerBase::OnMatchSignedUp, 0},
    {211204, &CNotifyHandlerBase::OnMatchWithdrawn, 0},
    {211205, &CNotifyHandlerBase::OnMatchSignUpFailed, 16},
    {211206, &CNotifyHandlerBase::OnMatchWithdrawFailed, 16},
    {211210, &CNotifyHandlerBase::OnMatchOutFull, 12},
    {211220, &CNotifyHandlerBase::OnMatchPromotion, 28},
    {211230, nullptr, 0},
    {211241, &CNotifyHandlerBase::OnNotify211241, 160},
    {211242, &CNotifyHandlerBase::OnMatchSignUpCount, 12},
    {211243, &CNotifyHandlerBase::OnSystemBoardText, 24},
    {211400, &CNotifyHandlerBase::OnServerNotice, 32},
    {211410, &CNotifyHandlerBase::OnMatchResultBox, 32},
    {211510, &CNotifyHandlerBase::OnNotify211510, 64},
    {211600, &CNotifyHandlerBase::OnNotify211600, 20},
    {211700, &CNotifyHandlerBase::OnNotify211700, 0},
    {211800, &CNotifyHandlerBase::OnIdleRoundsChangeTable, 12},
    {211900, &CNotifyHandlerBase::OnAmuletNotice, 0},
    {211910, &CNotifyHandlerBase::OnNotify211910, 52 * 8},
    {211920, &CNotifyHandlerBase::OnTextEvent, 0},
};

const Entry* FindEntry(DWORD dwId)
{
    const Entry* end = ENTRIES + sizeof(ENTRIES) / sizeof(ENTRIES[0]);
    const Entry* it = std::lower_bound(ENTRIES, end, dwId, [](const Entry& e, DWORD id) { return e.dwId < id; });
    return it != end && it->dwId == dwId ? it : nullptr;
}

constexpr int RANKING_ENTRY_WORDS = 16;
constexpr int PLAYER_RECORD_ENTRY_WORDS = 13;
constexpr int TIME_WINDOW_SLOTS = 8;
constexpr size_t SERVER_NOTICE_SIZE = 256;

} // namespace

CGameApp* CNotifyHandlerBase::App() { return GetGameApp(); }

CMainGameBase* CNotifyHandlerBase::Root()
{
    CGameApp* pApp = App();
    return pApp ? pApp->GetRootObject() : nullptr;
}

DWORD CNotifyHandlerBase::GetLayoutSize(DWORD dwId)
{
    const Entry* e = FindEntry(dwId);
    return e ? e->nLayout : 0;
}

BOOL CNotifyHandlerBase::IsPlatformNotification(DWORD dwId) { return FindEntry(dwId) != nullptr; }

void CNotifyHandlerBase::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    const Entry* e = FindEntry(dwId);
    if (!e) return;
    if (!pBody) nLength = 0;
    // A zero-filled copy, one byte longer than the longest read, so that a short body reads as zeros and a text at
    // its end stops at the extra NUL.
    std::vector<BYTE> padded(std::max<size_t>(nLength, e->nLayout) + 1, 0);
    if (nLength) std::memcpy(padded.data(), pBody, nLength);
    const DWORD nSavedLength = m_nBodyLength;
    const size_t nSavedPadded = m_nPaddedSize;
    m_nBodyLength = nLength;
    m_nPaddedSize = padded.size();
    if (e->pfn) {
        (this->*(e->pfn))(padded.data());
    } else {
        OnMatchRoundTimeout();
    }
    m_nBodyLength = nSavedLength;
    m_nPaddedSize = nSavedPadded;
}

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

int32_t CNotifyHandlerBase::Word(const BYTE* pBody, int n) const
{
    const size_t nOffset = static_cast<size_t>(n) * 4;
    if (!pBody || n < 0 || nOffset + 4 > m_nPaddedSize) return 0;
    int32_t v;
    std::memcpy(&v, pBody + nOffset, 4);
    return v;
}

CString CNotifyHandlerBase::BodyText(const BYTE* pBody, size_t nOffset, size_t nField) const
{
    if (!pBody || nOffset >= m_nPaddedSize) return CString();
    const char* p = reinterpret_cast<const char*>(pBody + nOffset);
    const size_t nMax = std::min(m_nPaddedSize - nOffset, nField);
    const size_t n = strnlen(p, nMax);
    // A text cut at its field must not end in half a character.
    const std::string s(p, n < nMax ? n : GbkFitLength(std::string_view(p, n), nMax - 1));
    return CString(s.c_str());
}

void CNotifyHandlerBase::EventTo(CEngineObject* pObject, uint32_t code, UINT_PTR param1, UINT_PTR param2)
{
    if (!pObject) return;
    const EventRecord record = MakeEventRecord(0, code, param1, param2);
    pObject->OnEvent(&record);
}

// ---- the table

void CNotifyHandlerBase::OnHailPlayer(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const int nCaller = Word(pBody, 0), nTarget = Word(pBody, 4);
    CString strLine;
    strLine.Format(" %s呼叫 <c=%d>%s\n", pApp->GetUserLabel(nCaller).GetString(), 32768,
                   pApp->GetUserLabel(nTarget).GetString());
    pApp->AddSystemText(strLine);
    if (nTarget == pApp->GetUserId())
        if (CMainGameBase* pRoot = Root()) pRoot->PlaySound("SndAhoo", 1, nullptr);
}

void CNotifyHandlerBase::OnChatLine(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (pApp) EventTo(pApp->GetSubSystem(), EVT_CHAT_LINE, ToEventParam(pBody));
}

void CNotifyHandlerBase::OnExitRequest(const BYTE* pBody)
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowExitRequestBox(pBody);
}

constexpr uint32_t AGREED_LEAVE_DELAY_MS = 2000;

void CNotifyHandlerBase::OnExitAnswer(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const BOOL bAgreed = Word(pBody, 5) == 1;
    CString strLine;
    strLine.Format(" <c=%d>%s%s%s的退出请求 \r\n", 2906200, pApp->GetSession().GetUserName(Word(pBody, 0)).GetString(),
                   bAgreed ? "答应" : "拒绝", pApp->GetSession().GetUserName(Word(pBody, 4)).GetString());
    pApp->AddSystemText(strLine);
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    if (!pHolder) return;
    if (!bAgreed) {
        pHolder->m_dwLastExitRequestTick = 0;
        pHolder->m_dwExitAgreedChairs = 0;
        return;
    }
    // The own request pending: once every other player at the table has agreed, the player leaves as asked,
    // rather than staying seated and played for until a second close.
    CGameSession& session = pApp->GetSession();
    const PlayerRecord* pAnswerer = session.FindUser(Word(pBody, 0));
    if (Word(pBody, 4) != pApp->GetUserId() || pHolder->m_dwLastExitRequestTick == 0 || !pAnswerer ||
        pAnswerer->nChairNo < 0 || pAnswerer->nChairNo >= SESSION_CHAIRS)
        return;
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

void CNotifyHandlerBase::OnServerMessageBox(const BYTE* pBody)
{
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !pMain->m_hWnd) return;
    ::MessageBox(pMain->m_hWnd, BodyText(pBody, 0), nullptr, MB_OK);
}

void CNotifyHandlerBase::OnNotify211000(const BYTE* /*pBody*/)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    if (CGameFrameWnd* pFrame = pApp->GetFrame()) pFrame->SetConnected(FALSE);
    PostStatusText(nullptr, FALSE);
    pApp->CloseConnection();
}

void CNotifyHandlerBase::OnPlayerLeft(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    if (pApp->IsPlaying() && !(session.GetRoomOptions() & 0x1000)) return;
    const int nUser = Word(pBody, 0), nChair = Word(pBody, 1);
    PlayerRecord* pRecord = session.FindUser(nUser);
    if (!pRecord || pRecord->nTableNo != Word(pBody, 7) || pRecord->nChairNo != nChair || pRecord->nLookOn != 0) return;
    if (nChair < 0 || nChair >= SESSION_CHAIRS) return;
    if (nChair == session.GetChairNo()) {
        if (session.IsLookOn()) {
            CString strText;
            strText.Format("%s 已经离开，旁观结束。", session.GetChairUserLabel(nChair).GetString());
            pApp->ShowMessageBox(strText, 10, 0x30, "kwf抱歉");
        } else if (Word(pBody, 8)) {
            pApp->ShowMessageBox("其他玩家同意您退出游戏！", 10, 0x30, "kwf胜利");
        }
    }
    PlayerRecord* pSlot = session.ChairSlot(nChair);
    if (session.IsChairTaken(nChair))
        if (CMainGameBase* pRoot = Root()) pRoot->OnPlayerLeft(pSlot);
    std::memset(pSlot, 0, sizeof(*pSlot));
    if (pRecord != pSlot) std::memset(pRecord, 0, sizeof(*pRecord));
    session.SetPlayerCount(std::max(0, session.GetPlayerCount() - 1));
}

void CNotifyHandlerBase::OnPlayerEntered(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    if (pApp->IsPlaying() && !(session.GetRoomOptions() & 0x1000)) return;
    CompactPlayerRecord record;
    std::memcpy(&record, pBody, sizeof(record));
    if (BodyLength() == 0 || record.nUserId <= 0) return;
    const int nChair = record.nChairNo;
    if (nChair < 0 || nChair >= std::min(pApp->GetChairCount(), SESSION_CHAIRS)) return;
    if (!session.IsChairTaken(nChair))
        session.SetPlayerCount(std::min(pApp->GetChairCount(), session.GetPlayerCount() + 1));
    PlayerRecord* pSlot = session.ChairSlot(nChair);
    std::memset(pSlot, 0, sizeof(*pSlot));
    session.UnpackPlayerRecord(record, *pSlot);
    TerminatePlayerTexts(*pSlot);
    if (CMainGameBase* pRoot = Root()) pRoot->OnPlayerEntered(pSlot);
}

void CNotifyHandlerBase::OnNotify211020(const BYTE* pBody)
{
    CGameApp* pApp = App();
    PlayerRecord* pRecord = pApp ? pApp->GetSession().FindUser(Word(pBody, 0)) : nullptr;
    if (pRecord)
        if (CMainGameBase* pRoot = Root()) pRoot->OnLookerLeft(pRecord);
}

void CNotifyHandlerBase::OnHallForward(const BYTE* pBody)
{
    CGameApp* pApp = App();
    CWnd* pMain = AfxGetMainWnd();
    if (pApp && pMain)
        pApp->GetHallLink().PostNotice(UM_HALL_FORWARD, HwndToId(pMain->m_hWnd), static_cast<LPARAM>(Word(pBody, 0)));
}

void CNotifyHandlerBase::OnNotify211028(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().LoadTableRecords(pBody, BodyLength());
    if (CMainGameBase* pRoot = Root()) pRoot->OnRandomTable();
    const int32_t n = Word(pBody, 2);
    const int64_t nOffset = 64 + 136 * static_cast<int64_t>(n);
    if (n >= 0 && nOffset <= BodyLength())
        OnGameStartHook(pBody + nOffset, BodyLength() - static_cast<DWORD>(nOffset));
}

void CNotifyHandlerBase::OnPlayerRecords(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const int64_t nFit = (static_cast<int64_t>(BodyLength()) - 20) / (PLAYER_RECORD_ENTRY_WORDS * 4);
    const int n = static_cast<int>(std::min<int64_t>(Word(pBody, 0), std::max<int64_t>(0, nFit)));
    for (int i = 0; i < n; ++i) {
        const BYTE* pEntry = pBody + 20 + i * PLAYER_RECORD_ENTRY_WORDS * 4;
        int32_t w[5];
        std::memcpy(w, pEntry, sizeof(w));
        PlayerRecord* pRecord = pApp->GetSession().FindUser(w[0]);
        if (!pRecord) continue;
        pRecord->nScore = w[2];
        pRecord->nSilver = w[3];
        pRecord->nLevelId = w[4];
        const char* pText = reinterpret_cast<const char*>(pEntry + 20);
        std::memset(pRecord->szLevelText, 0, sizeof(pRecord->szLevelText));
        CopyGbkField(pRecord->szLevelText, sizeof(pRecord->szLevelText), pText, strnlen(pText, 32));
    }
}

void CNotifyHandlerBase::OnTableEndNoSilver(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的银子不够了，这一桌游戏结束。", pApp->GetSession().GetUserName(Word(pBody, 0)).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndNotSeated(const BYTE* /*pBody*/)
{
    if (CGameApp* pApp = App()) pApp->ShowMessageBox("有玩家未入座，游戏结束。", 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndNoScore(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的积分不够了，这一桌游戏结束。", pApp->GetSession().GetUserName(Word(pBody, 0)).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndScoreLimit(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的积分超出限制，这一桌游戏结束。", pApp->GetSession().GetUserName(Word(pBody, 0)).GetString());
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndPlayerRounds(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("%s的总局数超出限制(%d局)，这一桌游戏结束。", pApp->GetSession().GetUserName(Word(pBody, 0)).GetString(),
             Word(pBody, 3));
    pApp->ShowMessageBox(s, 30, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndTableRounds(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format("这一桌的局数超出限制(%d局)，游戏结束。", Word(pBody, 2));
    pApp->ShowMessageBox(s, 30, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndTimeWindow(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s = "已超出限定时间，不能继续游戏。";
    // Eight start words fit before the end words.
    const int n = std::min(Word(pBody, 2), TIME_WINDOW_SLOTS);
    if (n > 0) {
        s += "下列时间段开放：\r\n\r\n";
        for (int i = 0; i < n; ++i) {
            const int a = Word(pBody, 7 + i), b = Word(pBody, 15 + i);
            s.AppendFormat("%d点%02d分 ~ %d点%02d分\r\n", a / 100, a % 100, b / 100, b % 100);
        }
    }
    pApp->ShowMessageBox(s, 60, 1, nullptr);
}

void CNotifyHandlerBase::OnTableEndServerText(const BYTE* pBody)
{
    if (CGameApp* pApp = App()) pApp->ShowMessageBox(BodyText(pBody, 8), 60, 1, nullptr);
}

void CNotifyHandlerBase::OnNotify211150(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp || !pApp->GetSession().SetMatchStart(pBody, BodyLength())) return;
    if (CMainGameBase* pRoot = Root()) pRoot->OnEliminationRoundStart();
    pApp->SetPlaying();
}

void CNotifyHandlerBase::OnPlayerExtraFields(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    GameSessionData& data = pApp->GetSession().Data();
    const int64_t nFit = (static_cast<int64_t>(BodyLength()) - RANKING_HEAD_SIZE) / RANKING_ENTRY_SIZE;
    const int n = static_cast<int>(std::min<int64_t>({Word(pBody, 1), std::max<int64_t>(0, nFit), RANKING_ENTRIES}));
    if (n < 0) return;
    std::memset(&data.ranking, 0, sizeof(data.ranking));
    std::memcpy(&data.ranking, pBody, RANKING_HEAD_SIZE + static_cast<size_t>(n) * RANKING_ENTRY_SIZE);
    // The kept head counts only the entries kept.
    std::memcpy(data.ranking.head + 4, &n, 4);
    for (int i = 0; i < n; ++i) {
        const int w = 6 + i * RANKING_ENTRY_WORDS;
        if (MatchPlayerRecord* pRecord = pApp->GetSession().FindMatchPlayer(Word(pBody, w))) {
            SetMatchWord(*pRecord, 188 / 4, Word(pBody, w + 1));
            SetMatchWord(*pRecord, 192 / 4, Word(pBody, w + 2));
            SetMatchWord(*pRecord, 184 / 4, Word(pBody, w + 3));
        }
    }
    pApp->SortMatchRanking();
}

void CNotifyHandlerBase::OnNotify211190(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().Data().matchStatus[2] = 600;
    EventTo(pApp->GetSubSystem(), EVT_MATCH_ENDED, 0);
    if (CMainGameBase* pRoot = Root()) pRoot->QueueMatchEnd(pBody);
}

void CNotifyHandlerBase::OnNotify211191(const BYTE* pBody)
{
    if (CMainGameBase* pRoot = Root()) pRoot->QueueMatchResult(pBody);
}

void CNotifyHandlerBase::OnMatchBegin(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().Data().matchStatus[2] = 500;
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchBegin(pBody);
}

void CNotifyHandlerBase::OnChatRecord(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (pApp) EventTo(pApp->GetSubSystem(), EVT_CHAT_RECORD, ToEventParam(pBody));
}

void CNotifyHandlerBase::OnMatchCancelled(const BYTE* /*pBody*/)
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemCancel();
}

void CNotifyHandlerBase::OnMatchSignedUp(const BYTE* /*pBody*/)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnSignUpDone();
}

void CNotifyHandlerBase::OnMatchWithdrawn(const BYTE* /*pBody*/)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnWithdrawn();
}

void CNotifyHandlerBase::OnMatchSignUpFailed(const BYTE* pBody)
{
    CString s = BodyText(pBody, 16);
    if (s.IsEmpty()) s = "报名失败,请重试!";
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(s, 0xffffff, 16);
}

void CNotifyHandlerBase::OnMatchWithdrawFailed(const BYTE* pBody)
{
    CString s = BodyText(pBody, 16);
    if (s.IsEmpty()) s = "退赛失败,请重试!";
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(s, 0xffffff, 16);
}

void CNotifyHandlerBase::OnMatchOutFull(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString s;
    s.Format(" <z=zr系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n", Word(pBody, 2));
    pApp->AddSystemText(s);
}

void CNotifyHandlerBase::OnMatchPromotion(const BYTE* pBody)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchPromotion(pBody, static_cast<DWORD>(m_nPaddedSize - 1));
}

void CNotifyHandlerBase::OnMatchRoundTimeout()
{
    if (CGameApp* pApp = App()) pApp->AddSystemText(" <z=zr系统通知>#r 游戏超时，本局结束!\r\n");
}

void CNotifyHandlerBase::OnNotify211241(const BYTE* pBody)
{
    if (CMainGameBase* pRoot = Root()) pRoot->OnMatchPlayerDetail(pBody);
}

void CNotifyHandlerBase::OnMatchSignUpCount(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const UINT_PTR n = static_cast<UINT_PTR>(Word(pBody, 2));
    EventTo(pApp->GetTableView(), EVT_SIGN_UP_COUNT, n);
    EventTo(pApp->GetSubSystem(), EVT_SIGN_UP_COUNT, n);
}

void CNotifyHandlerBase::OnSystemBoardText(const BYTE* pBody)
{
    if (CMainGameBase* pRoot = Root()) pRoot->ShowSystemBoard(BodyText(pBody, 24), 0xffffff, 16);
}

void CNotifyHandlerBase::OnServerNotice(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // Kept cut to its 255 bytes; the system area gets the same text.
    const CString strText = BodyText(pBody, 32, SERVER_NOTICE_SIZE);
    GameSessionData& data = pApp->GetSession().Data();
    CopyGbkField(data.szLastServerNotice, sizeof(data.szLastServerNotice), strText);
    CRectPanelObject* pArea = pApp->GetSubSystem();
    if (!pArea) return;
    const size_t n = static_cast<size_t>(strText.GetLength());
    char* pCopy = new char[n + 2]();
    std::memcpy(pCopy, strText.GetString(), n);
    EventTo(pArea, EVT_SERVER_NOTICE, ToEventParam(pCopy));
}

void CNotifyHandlerBase::OnMatchResultBox(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->Disconnect();
    const std::string strAll = BodyText(pBody, 32).GetString();
    const size_t nBar = strAll.find('|');
    const std::string strText = strAll.substr(0, nBar);
    const std::string strLink = nBar == std::string::npos ? std::string() : strAll.substr(nBar + 1);
    pApp->ShowTitledBox(strText.c_str(), strLink.c_str(), TRUE, 60, 1, nullptr, "查看成绩", "退出");
}

void CNotifyHandlerBase::OnNotify211510(const BYTE* pBody)
{
    if (CGameApp* pApp = App()) pApp->ApplyPlayerPenalty(pBody, BodyLength());
}

void CNotifyHandlerBase::OnNotify211600(const BYTE* pBody)
{
    if (CGameApp* pApp = App()) pApp->SetChairScore(pBody, BodyLength());
}

void CNotifyHandlerBase::OnNotify211700(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->GetSession().LoadTableRecordsByChair(pBody, BodyLength());
    if (CMainGameBase* pRoot = Root()) pRoot->OnTableChanged();
}

void CNotifyHandlerBase::OnIdleRoundsChangeTable(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp || pApp->IsLookOn() || Word(pBody, 0) != pApp->GetUserId() || Word(pBody, 1) != pApp->GetChairNo()) return;
    CString s;
    s.Format("您已经连续%d局未参与本桌游戏了，请您换张桌子！", Word(pBody, 2));
    pApp->ShowMessageBox(s, 5, 1, nullptr);
}

void CNotifyHandlerBase::OnAmuletNotice(const BYTE* pBody)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    EventTo(pApp->GetSubSystem(), EVT_AMULET_NOTICE, ToEventParam(pBody));
    EventTo(pApp->GetTableView(), EVT_AMULET_NOTICE, ToEventParam(pBody));
}

void CNotifyHandlerBase::OnNotify211910(const BYTE* pBody)
{
    if (CGameApp* pApp = App()) pApp->SetChairTexts(pBody, BodyLength());
}

void CNotifyHandlerBase::OnTextEvent(const BYTE* pBody)
{
    CGameApp* pApp = App();
    // The view reads the text only within the length that arrived.
    if (pApp) EventTo(pApp->GetTableView(), EVT_TEXT_EVENT, ToEventParam(pBody), BodyLength());
}
