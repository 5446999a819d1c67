#pragma once
// The table view on a headless engine for tests: the built packs, a scene root "GameFrame" that records the boxes it
// is asked for, the view "MainGame" over the window, and an application whose request sender records what it was
// asked to send (and answers as scripted), whose data holder is the game's own and whose system lines are kept.
// The engine runs on a manual clock; input is injected as the host window hands it over.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CardGameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/GameSettings.h"
#include "app/MainGameBase.h"
#include "app/NotifyHandlerBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MusicModule.h"
#include "game/view/CardNotifyHandler.h"
#include "game/view/CardTableView.h"
#include "game/view/PlayerBoard.h"
#include "game/view/TierAccess.h"
#include "net/GameRequestSender.h"
#include "net/protocol/MessageIds.h"
#include "net/WireBytes.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/WidgetBench.h"

namespace viewbench {

using Bytes = std::vector<BYTE>;

inline void PutWord(Bytes& b, size_t nWord, int32_t v)
{
    if (b.size() < 4 * (nWord + 1)) b.resize(4 * (nWord + 1));
    std::memcpy(b.data() + 4 * nWord, &v, 4);
}

inline int32_t WordOf(const Bytes& b, size_t nWord)
{
    if (b.size() < 4 * (nWord + 1)) return 0;
    int32_t v;
    std::memcpy(&v, b.data() + 4 * nWord, 4);
    return v;
}

struct SentRequest {
    DWORD dwId;
    Bytes body;
    int bWait;
};

// Records every request; answers as scripted per id (by default: sent, code 10 when waited for, no reply).
class RecordingSender : public CGameRequestSender {
public:
    struct Answer {
        BOOL bOk = TRUE;
        DWORD dwCode = RC_SUCCESS;
        Bytes reply;
        CString strError;
    };
    BOOL SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody, DWORD& dwResultCode,
                     BYTE*& pReply, int bWait) override
    {
        const auto* p = static_cast<const BYTE*>(pBody);
        sent.push_back({dwRequestId, p ? Bytes(p, p + nLength) : Bytes(), bWait});
        pReply = nullptr;
        auto it = answers.find(dwRequestId);
        const Answer answer = it == answers.end() ? Answer{} : it->second;
        strError = answer.strError;
        dwResultCode = bWait ? answer.dwCode : 0;
        nLength = 0;
        if (answer.bOk && bWait && !answer.reply.empty()) {
            pReply = new BYTE[answer.reply.size()];
            std::memcpy(pReply, answer.reply.data(), answer.reply.size());
            nLength = static_cast<DWORD>(answer.reply.size());
        }
        return answer.bOk;
    }
    size_t Count(DWORD dwId) const
    {
        size_t n = 0;
        for (const SentRequest& r : sent)
            n += r.dwId == dwId;
        return n;
    }
    const SentRequest* Last(DWORD dwId) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->dwId == dwId) return &*it;
        return nullptr;
    }
    std::map<DWORD, Answer> answers;
    std::vector<SentRequest> sent;
};

// A body as its record, by the record's rule (zeros where a refused body was).
template <class T> T As(std::span<const BYTE> body)
{
    T record{};
    Decode(body, record);
    return record;
}

// The notifications fed back to the application's handler.
class RecordingHandler : public CNotifyHandlerBase {
public:
    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override
    {
        notified.push_back({dwId, pBody ? Bytes(pBody, pBody + nLength) : Bytes()});
    }
    std::vector<std::pair<DWORD, Bytes>> notified;
};

struct Box {
    std::string text;
    EventRecord ok;
    EventRecord cancel;
    bool hasOk;
    bool hasCancel;
    int seconds;
    int flags;
    std::string face;
};

// The scene root: the built packs, and the boxes it was asked for.
class RecordingRoot : public CMainGameBase {
public:
    void OnCreate() override
    {
        SetName("GameFrame");
        if (ResourceModule* pResources = GetResourceModule()) builtassets::LoadBuiltPacks(pResources);
        FillBackground(0x2E5A1E);
    }
    void OnViewResized() override {}
    void ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds, int nFlags,
                        LPCSTR pszFace) override
    {
        boxes.push_back({pszText ? pszText : "", pOk ? *pOk : EventRecord{}, pCancel ? *pCancel : EventRecord{},
                         pOk != nullptr, pCancel != nullptr, nSeconds, nFlags, pszFace ? pszFace : ""});
        if (realBoxes) CMainGameBase::ShowConfirmBox(pszText, pOk, pCancel, nSeconds, nFlags, pszFace);
    }
    // A notice after which the player leaves: its answers are the real one's, leave the table and close.
    void ShowMessageBox(LPCSTR pszText, int nSeconds, int nFlags, LPCSTR pszFace) override
    {
        boxes.push_back({pszText ? pszText : "", MakeEventRecord(GetId(), EVT_ROOT_LEAVE),
                         MakeEventRecord(GetId(), EVT_ROOT_POST_CLOSE), true, true, nSeconds, nFlags,
                         pszFace ? pszFace : ""});
        if (realBoxes) CMainGameBase::ShowMessageBox(pszText, nSeconds, nFlags, pszFace);
    }
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record) events.push_back(*record);
        return CMainGameBase::OnEvent(record);
    }
    std::vector<Box> boxes;
    std::vector<EventRecord> events;
    bool realBoxes = false; // the boxes are shown too, and answer as they do
};

// The application as the view sees it; its session is set up by the test.
class TestApp : public CCardGameApp {
public:
    TestApp() : CCardGameApp("Vesk", DEFAULT_SERVER_PORT, 5, 0)
    {
        sender.SetApp(this);
        Session().Data().cmd.nChairNo = 0;
        Session().Data().cmd.nTableNo = 3;
        Session().Data().cmd.nUserId = 1000;
        Session().Data().room.room.nRoomId = 7;
        Session().SetPlayerCount(4);
    }
    int GetChairCount() override { return 4; }
    CRequestSenderBase* GetRequestSender() override { return pSender ? pSender : &sender; }
    CNotifyHandlerBase* GetNotifyHandler() override { return pHandler ? pHandler : &handler; }
    CGameDataHolderBase* GetGameDataHolder() override { return &holder; }
    VeskTableState* GetTableState() { return holder.GetTableState(); }
    BYTE* GetTableStateBytes(DWORD* pSize) override
    {
        *pSize = sizeof(VeskTableState);
        return reinterpret_cast<BYTE*>(holder.GetTableState());
    }
    RoundHistoryRecord* GetRoundHistory() override { return &m_session.Data().roundHistory; }
    CMainGameBase* GetRootObject() override { return pRoot; }
    void AddSystemText(LPCSTR pszText) override { lines.push_back(pszText ? pszText : ""); }
    BOOL IsRejectKanPaiAsk() override { return bRejectLookOn; }
    int GetValue13() override { return 13; }
    int GetStateWord16() override { return holder.GetStateWord16(); }
    int GetCardCount() override { return 54; }
    BOOL IsRecordingEnabled() override { return bRecording; }
    BOOL IsSoundMuted() override { return bMuted; }
    BOOL IsMatch() override { return bMatch; }
    GameSettings* GetGameSettingsRecord() override { return &settings; }

    CGameSession& Session() { return m_session; }
    // A player on a chair (a looker when bLooker).
    void Seat(int nChair, int nUserId, const char* pszName, int nCharacter = 2, int nSilver = 12800)
    {
        PlayerRecord* p = m_session.ChairSlot(nChair);
        std::memset(p, 0, sizeof(*p));
        p->nUserId = nUserId;
        std::strncpy(p->szName, pszName, PLAYER_NAME_SIZE - 1);
        p->nCharacterId = nCharacter;
        p->nSilver = nSilver;
        p->nChairNo = nChair;
        p->nTableNo = m_session.GetTableNo();
    }
    void Leave(int nChair) { std::memset(m_session.ChairSlot(nChair), 0, sizeof(PlayerRecord)); }
    void SetOwn(int nChair, int nUserId, bool bLooker = false)
    {
        m_session.Data().cmd.nChairNo = nChair;
        m_session.Data().cmd.nUserId = nUserId;
        m_session.Data().cmd.nLookOn = bLooker ? 1 : 0;
    }
    void SetRoomOptions(DWORD dwOptions) { m_session.Data().room.room.dwOptions = dwOptions; }
    void SetTypeFlags(DWORD dwFlags) { m_session.Data().room.room.dwTypeFlags = dwFlags; }
    // Status word 15 of the table state: bit 0 a game is played, 0x100 its playing phase.
    void SetStatus(int nStatus) { holder.SetStateWord15(nStatus); }
    void SetCurrentChair(int nChair) { holder.SetStateWord14(nChair); }
    void SetTurnSeconds(int n) { holder.GetTableState()->header.nWaitSeconds = n; }

    RecordingSender sender;
    // Another sender in its place (the stand-in server's connection), or null.
    CRequestSenderBase* pSender = nullptr;
    RecordingHandler handler;
    // Another handler in its place (the game's own), or null.
    CNotifyHandlerBase* pHandler = nullptr;
    CGameDataHolder holder;
    RecordingRoot* pRoot = nullptr;
    std::vector<std::string> lines;
    BOOL bRejectLookOn = FALSE;
    BOOL bRecording = FALSE;
    BOOL bMuted = FALSE;
    BOOL bMatch = FALSE;
    GameSettings settings;
};

// This game's view as far as the tests need one: 54 cards, the game's boards and their seat records, and a record of
// the sounds it plays.
class TestView : public CCardTableView {
public:
    int GetCardCount() override { return 54; }
    void CreatePlayerBoards(int nCount) override
    {
        m_nBoardCount = std::min(nCount, VIEW_MAX_BOARDS);
        for (int nChair = 0; nChair < m_nBoardCount; ++nChair) {
            int nSeat = ChairToSeat(nChair);
            if (nSeat < 0) nSeat = nChair;
            auto* pBoard = new CPlayerBoard(GetApp());
            AddObject(pBoard);
            pBoard->BuildPlayerBoard(nSeat);
            m_pBoards[nSeat] = pBoard;
        }
    }
    SeatTimerRecord* GetSeatRecord(int nChair) override
    {
        CGameApp* pApp = GetApp();
        VeskTableState* pState = GetHeldTableState(pApp);
        return pState && nChair >= 0 && nChair < TABLE_CHAIRS ? &pState->seats[nChair] : nullptr;
    }
    uint32_t PlaySound(const char* name, uint32_t times, const EventRecord* record) override
    {
        sounds.push_back(name ? name : "");
        return CCardTableView::PlaySound(name, times, record);
    }
    void SetTurn(int nChair, int nSeconds) override
    {
        calls.push_back("SetTurn " + std::to_string(nChair) + " " + std::to_string(nSeconds));
        CCardTableView::SetTurn(nChair, nSeconds);
    }
    void UpdateTurnControls() override
    {
        calls.push_back("UpdateTurnControls");
        CCardTableView::UpdateTurnControls();
    }
    void AutoPlayStep() override
    {
        calls.push_back("AutoPlayStep");
        CCardTableView::AutoPlayStep();
    }
    void AutoPlayTick() override
    {
        calls.push_back("AutoPlayTick");
        CCardTableView::AutoPlayTick();
    }
    void ToggleAutoPlay() override
    {
        calls.push_back("ToggleAutoPlay");
        CCardTableView::ToggleAutoPlay();
    }
    void OnCardClick(CCardSpriteBase* pSprite) override
    {
        calls.push_back("OnCardClick");
        CCardTableView::OnCardClick(pSprite);
    }
    void OnThrowButton() override
    {
        calls.push_back("OnThrowButton");
        CCardTableView::OnThrowButton();
    }
    void OnPassButton() override
    {
        calls.push_back("OnPassButton");
        CCardTableView::OnPassButton();
    }
    void OnTextNotice(const TextEventBody& body) override
    {
        calls.push_back("OnTextNotice");
        noticeText = std::string(FieldView(body.szText));
        CCardTableView::OnTextNotice(body);
    }
    CPlayerBoard* Board(int nSeat) { return dynamic_cast<CPlayerBoard*>(BoardAtSeat(nSeat)); }
    CButtonObject* SortBigButton() const { return m_pBtnSortBig; }
    // The game's result box and its element that is active only between games.
    void SetResultBox(CPanelObject* pBox, CPanelObject* pAction)
    {
        m_pResultBox = pBox;
        m_pResultBoxAction = pAction;
    }
    std::vector<std::string> sounds;
    std::vector<std::string> calls;
    std::string noticeText;
};

class ViewBench {
public:
    // The view is made by the factory (a TestView by default) once the application is set up by prepare.
    explicit ViewBench(int32_t width = 1024, int32_t height = 768, std::function<void(TestApp&)> prepare = nullptr,
                       std::function<CCardTableView*()> factory = nullptr, bool bSoundOutput = true)
        : m_bench(width, height, bSoundOutput)
    {
        // The avatars of the built program's platform folder.
        setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
        m_pApp = std::make_unique<TestApp>();
        if (prepare) prepare(*m_pApp);
        m_pRoot = new RecordingRoot();
        m_pApp->pRoot = m_pRoot;
        m_bench.Objects().AddObject(m_pRoot, nullptr);
        m_pView = factory ? factory() : new TestView();
        m_pRoot->AttachTableView(m_pView);
        const RECT rc{0, 0, width, height};
        m_pView->SetRect(&rc);
        Deliver();
    }
    // The application goes before the engine, whose objects it no longer reaches then.
    ~ViewBench() { m_bench.Core().UnloadAll(); }
    ViewBench(const ViewBench&) = delete;
    ViewBench& operator=(const ViewBench&) = delete;

    void Step(int64_t ms) { m_bench.Step(ms); }
    void Deliver() { m_bench.Deliver(); }
    void MouseMove(int32_t x, int32_t y) { m_bench.MouseMove(x, y); }
    void LeftDown(int32_t x, int32_t y) { m_bench.LeftDown(x, y); }
    void LeftUp(int32_t x, int32_t y) { m_bench.LeftUp(x, y); }
    void Click(int32_t x, int32_t y) { m_bench.Click(x, y); }
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { m_bench.Drag(x0, y0, x1, y1); }
    void RightDown(int32_t x, int32_t y)
    {
        m_bench.Input().OnRButtonDown(x, y, 0);
        Deliver();
    }
    void RightUp(int32_t x, int32_t y)
    {
        m_bench.Input().OnRButtonUp(x, y, 0);
        Deliver();
    }
    // A notification through the card tier of the handler, cut to nLength bytes, as the frame hands it over.
    void Notify(DWORD dwId, const Bytes& body, size_t nLength = SIZE_MAX)
    {
        CCardNotifyHandler handler;
        const size_t n = std::min(nLength, body.size());
        handler.OnNotify(dwId, n ? body.data() : nullptr, static_cast<DWORD>(n));
    }
    // An event to the view, as an engine object would send it.
    uint32_t Send(uint32_t nCode, EventParam p1 = 0, EventParam p2 = 0)
    {
        const EventRecord record = MakeEventRecord(m_pView->GetId(), nCode, p1, p2);
        return m_pView->OnEvent(&record);
    }
    bool Presented(GdiSurface* out) { return m_bench.Presented(out); }

    TestApp& App() { return *m_pApp; }
    TestView* View() { return dynamic_cast<TestView*>(m_pView); }
    CCardTableView* Table() { return m_pView; }
    RecordingRoot* Root() { return m_pRoot; }
    RecordingSender& Sender() { return m_pApp->sender; }
    ResourceModule& Resources() { return m_bench.Resources(); }
    ObjectModule& Objects() { return m_bench.Objects(); }
    uint32_t Now() const { return m_bench.Now(); }
    int32_t Width() const { return m_bench.Width(); }
    int32_t Height() const { return m_bench.Height(); }

private:
    widgetbench::WidgetBench m_bench;
    std::unique_ptr<TestApp> m_pApp;
    RecordingRoot* m_pRoot = nullptr;
    CCardTableView* m_pView = nullptr;
};

// Four players seated around the own chair; the game's hand of each chair dealt face down (the own face up).
inline void SeatFour(TestApp& app)
{
    const char* names[4] = {"牌桌新秀", "梅花三弄", "老李头", "小桃红"};
    const int characters[4] = {2, 3, 1, 0};
    for (int c = 0; c < 4; ++c)
        app.Seat(c, 1000 + c, names[c], characters[c]);
}

} // namespace viewbench

namespace viewbench {

// Deals as the game does once its deal is over: each chair's sprites in the hand state, the own cards known and
// sorted, the others face down; every hand laid out.
inline void DealHands(CCardTableView* v, const std::vector<int32_t>& ownCards, int nOthers)
{
    // A game hides the boards' figures.
    for (int seat = 0; seat < 4; ++seat)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtSeat(seat))) pBoard->HideFigure();
    int next = 0;
    const int nOwn = v->SeatToChair(0);
    for (int seat = 0; seat < 4; ++seat) {
        const int nChair = v->SeatToChair(seat);
        const int n = seat == 0 ? static_cast<int>(ownCards.size()) : nOthers;
        for (int i = 0; i < n; ++i) {
            CCardSpriteBase* p = v->GetSprite(next++);
            p->ResetSprite();
            p->m_nState = SPRITE_STATE_HAND;
            p->m_nOwnerChair = nChair;
            p->m_nSeat = seat;
            p->m_nIndex = i;
            p->m_nCardId = -1;
        }
    }
    v->RevealHand(nOwn, ownCards.data(), static_cast<int>(ownCards.size()));
    for (int seat = 0; seat < 4; ++seat)
        v->LayOutHand(v->SeatToChair(seat));
    v->SortHand(1);
}

// Where a canvas's pixels now differ from those it held when `before` was taken (CanvasPixels), bounded by a
// rectangle, among the pixels `counted` takes (all when it is empty); an empty rectangle (left ≥ right) when none do.
std::vector<COLORREF> CanvasPixels(CCanvasObject* pCanvas);
RECT ChangedBox(CCanvasObject* pCanvas, const std::vector<COLORREF>& before,
                const std::function<bool(int x, int y)>& counted = {});

// The window's pixels as a PNG in the build tree, for a person to look at.
bool SavePng(const GdiSurface& screen, const std::string& path);

} // namespace viewbench
