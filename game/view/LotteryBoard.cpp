/*
 * Runs a prize draw: an entry button with a chest, a board with a ring of prize pictures, and a
 * strip naming winners. BuildLotteryPanel comes first and makes the objects; LayoutLotteryPanel
 * places them in the table. A click on the draw button only sends a request. The answer reaches
 * ShowLotteryResult, which picks the stop and starts a chain of timed events: OnEvent receives
 * them, SpinLotteryChest moves the light and sends the next, and Reveal shows the prize. State
 * records and results also feed the winners' list, which the strip reads under a lock.
 */
#include "game/view/LotteryBoard.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/GameApp.h"
#include "app/MediaPlayback.h"
#include "app/services/LogFile.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/TableUtilities.h"
#include "game/view/CardTableView.h"
#include "game/view/GameViewBase.h"
#include "game/view/MarkupText.h"
#include "game/view/PhoneNumberBoard.h"
#include "game/view/TierAccess.h"
#include "net/GameRequestSender.h"
#include "platform/base/Path.h"
#include "platform/base/Thread.h"
#include "platform/base/Waitable.h"
#include "platform/window/Message.h"

namespace {

constexpr COLORREF KEY = 0xFF00FF;
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF GREEN = 0x00FF0C;
constexpr double TOP_DEPTH = 60002.0;
// Above the result box and its buttons (60000 to 60002): the board is opened over the result.
constexpr double PANEL_DEPTH = 60010.0;
constexpr double GLOW_DEPTH = 1000.0;
constexpr double NOTICE_DEPTH = 59998.0;
constexpr char PANEL_IMAGE[] = "抽奖底框";
constexpr char NOTICE_IMAGE[] = "NoticeBG";
constexpr char TICK_SOUND_FILE[] = "sound\\snd_Lottery.wav";
constexpr char DEFAULT_NOTICE[] = "\r\n  玩游戏，赢大奖！";

// Slot i takes its picture from here and its place from RING_OFFSETS, and the stops in PRIZES
// count the same slots, so the three tables must change together.
const char* const RING_IMAGES[LOTTERY_RING_SLOTS] = {
    "奖品_翻倍卡", "奖品_话费50元", "奖品_负分清零道具", "奖品_周服装", "奖品_空", "奖品_免扣卡", "奖品_Selm周",
    "奖品_积分跃龙门", "奖品_翻倍卡", "奖品_月服装", "奖品_空", "奖品_银子2000两", "奖品_免扣卡", "奖品_Selm月"};
// Offsets from the panel's centre, clockwise from the top left corner: five along the top, two
// down the right side, five back along the bottom and two up the left side. A rising slot number
// therefore moves the light clockwise.
const int RING_OFFSETS[LOTTERY_RING_SLOTS][2] = {{-243, -106}, {-121, -106}, {1, -106},  {123, -106}, {245, -106},
                                                 {245, -30},   {245, 46},    {245, 122}, {123, 122},  {1, 122},
                                                 {-121, 122},  {-243, 122},  {-243, 46}, {-243, -30}};

// Milliseconds before the next slot: slow at the start, 10 in the middle, slow again at the end.
// The last five entries, 170 to 700, belong to the last five moves whatever the length of the
// spin, as LotterySpinDelay picks them from the end.
const uint32_t SPIN_DELAYS[LOTTERY_SPIN_DELAYS] = {500, 400, 400, 200, 150, 100, 50,  20,  15,  12,  10,  10,  10, 10,
                                                   10,  10,  10,  10,  10,  10,  10,  10,  10,  10,  10,  10,  10, 12,
                                                   15,  20,  30,  40,  50,  60,  70,  80,  90,  99,  107, 114, 120, 125,
                                                   129, 132, 134, 135, 136, 137, 170, 250, 370, 520, 700};

// Costume names come from the platform's shop; these are this server's.
const LotteryPrize PRIZES[] = {
    {"红条_好运在后面", {46, 38}, nullptr},
    {"红条_恭喜你获得Selm会员", {48, 48}, "Selm(周)会员"},
    {"红条_恭喜你获得Selm会员", {41, 41}, "Selm(月)会员"},
    {"红条_恭喜你获得道具", {44, 44}, "道具(负分清零)"},
    {"红条_恭喜你获得道具", {49, 49}, "道具(积分跃龙门)"},
    {"红条_恭喜你获得2000银子", {39, 39}, "银子(2000两)"},
    {"红条_恭喜你获得服装", {51, 51}, "服装(锦绣唐装)"},
    {"红条_恭喜你获得服装", {51, 51}, "服装(青花旗袍)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(休闲卫衣)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(牛仔套装)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(运动短装)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(格子衬衫)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(学院风)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(海魂衫)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(小西装)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(连帽夹克)"},
    {"红条_恭喜你获得服装", {45, 45}, "服装(棉麻长衫)"},
    {"红条_恭喜你获得积分道具", {42, 50}, nullptr},
    {"红条_恭喜你获得积分道具", {40, 47}, nullptr},
    {"红条_恭喜你获得50元话费", {43, 43}, "话费(50元)"},
};
// While this is null StartLotterySoundThread makes a real thread; a function stored here gets the
// path instead.
std::atomic<LotterySoundStarter> g_soundStarter{nullptr};

// A worker thread of its own, detached: it owns the path it was given.
DWORD LotterySoundThreadProc(LPVOID pParam)
{
    // Takes ownership at once, so the path is freed on the early return for WM_QUIT too.
    std::unique_ptr<std::string> pPath(static_cast<std::string*>(pParam));
    MSG msg{};
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return static_cast<DWORD>(msg.wParam);
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    PlayMediaFileSync(pPath->c_str());
    return 1;
}

const LotteryPrize UNKNOWN_PRIZE = {nullptr, {LOTTERY_STOP_DEFAULT, LOTTERY_STOP_DEFAULT}, nullptr};

// Null is accepted because pictures and canvases may fail to be created, and callers here pass
// them unchecked.
void ShowOrHide(CEngineObject* p, bool bShow)
{
    if (!p) return;
    if (bShow)
        p->Show();
    else
        p->Hide();
    p->Changed();
}

int DecimalDigits(int n)
{
    int nDigits = 1;
    for (long long v = n < 0 ? -static_cast<long long>(n) : n; v >= 10; v /= 10)
        ++nDigits;
    return nDigits;
}

// A GBK field of a record from outside: never read past its end, never split a double-byte character at it.
std::string FieldText(const char* pField, size_t nSize)
{
    size_t n = 0;
    while (n < nSize && pField[n]) {
        // A lead byte takes its partner along. In a full field of five bytes with two-byte
        // characters, n stops at 4, since another pair would reach 6.
        const size_t nChar = static_cast<unsigned char>(pField[n]) >= 0x81 ? 2 : 1;
        if (n + nChar > nSize) break;
        n += nChar;
    }
    return std::string(pField, std::find(pField, pField + n, '\0'));
}

} // namespace

// One lock for the winners of every board in the process, made on first use; the language makes
// that first use thread-safe.
std::mutex& LotteryWinnersLock()
{
    static std::mutex lock;
    return lock;
}

// The prize number is the index in PRIZES; a number past its end gives an entry without banner or
// name. The stops count slots over several rounds from slot 0: on the ring of 14, stop 43 is three
// rounds and one more, so the light ends at slot 1.
const LotteryPrize& LotteryPrizeOf(uint32_t dwPrize)
{
    return dwPrize < sizeof(PRIZES) / sizeof(PRIZES[0]) ? PRIZES[dwPrize] : UNKNOWN_PRIZE;
}

// Unlike pszAnnounced this is never null: prizes that the winners' strip leaves out still need a
// name in the player's own chat line.
const char* LotteryPrizeName(uint32_t dwPrize)
{
    if (const char* pszName = LotteryPrizeOf(dwPrize).pszAnnounced) return pszName;
    if (dwPrize == PRIZE_DOUBLE_SCORE) return "积分道具(翻倍卡)";
    if (dwPrize == PRIZE_NO_DEDUCTION) return "积分道具(免扣卡)";
    return "奖品";
}

// nStep walks the table from its start while more than five slots remain, then the distance to the
// stop picks the entry. With stop 46, position 40 still uses nStep, position 41 the fifth entry
// from the end and position 45 the last one.
uint32_t LotterySpinDelay(int nStep, int nCurrent, int nStop)
{
    const int nIndex = nCurrent < nStop - 5 ? nStep : LOTTERY_SPIN_DELAYS + nCurrent - nStop;
    return SPIN_DELAYS[std::clamp(nIndex, 0, LOTTERY_SPIN_DELAYS - 1)];
}

CPictureObject* CLotteryBoard::GetRingPicture(int nSlot) const
{
    return nSlot >= 0 && nSlot < LOTTERY_RING_SLOTS ? m_pRing[nSlot] : nullptr;
}

// The view is the receiver, so the board gets the event back through OnEvent. Without a view the
// answer is 0, which m_nSpinEvent also uses for no event.
uint64_t CLotteryBoard::SendLater(uint32_t nCode, uint32_t ms, EventParam p1, EventParam p2)
{
    if (!m_pView) return 0;
    const EventRecord record = MakeEventRecord(m_pView->GetId(), nCode, p1, p2);
    return m_pView->Delay(ms, &record);
}

CGameApp* CLotteryBoard::App() const
{
    return m_pView ? m_pView->GetApp() : nullptr;
}

// m_pView doubles as the mark that the objects exist, so a second call changes nothing. The panel
// and the notice strip are made before their parts, whose places come from them and which are
// linked to them.
void CLotteryBoard::BuildLotteryPanel(CCardTableView* pView)
{
    if (!pView || m_pView) return;
    m_pView = pView;
    CCardTableView* v = pView;
    const uint32_t nView = v->GetId();
    ImageRefState state;

    EventRecord click = MakeEventRecord(nView, EVT_LOTTERY_TOGGLE);
    m_pEntry = v->CreateButton("btn抽奖按钮", &click, nullptr, 1, 0, 4);

    // What is made here starts hidden, in the size of its image. The lambda fills the same state
    // as the code around it, so the panel's image has to be drawn before the ring pictures are
    // made.
    auto makePicture = [v, &state](const char* pszImage, double depth) {
        CPictureObject* p = v->CreatePicture(v->FindResource(&state, pszImage, 0));
        if (!p) return p;
        p->SetSize(state.width, state.height);
        p->SetTopLayer();
        p->SetDepth(depth);
        p->Hide();
        return p;
    };
    m_pChestGlow = makePicture("宝箱_发光", GLOW_DEPTH);
    m_pChest = makePicture("宝箱_三分之", TOP_DEPTH);

    m_pChestCounter = new CNumberDisplay();
    v->AddObject(m_pChestCounter);
    m_pChestCounter->CreateDigits("宝箱_局数", 4);
    m_pChestCounter->SetTopLayer();
    m_pChestCounter->SetDepth(TOP_DEPTH);
    m_pChestCounter->Hide();

    m_pPhoneBoard = new CPhoneNumberBoard(v->GetApp());
    v->AddObject(m_pPhoneBoard);
    m_pPhoneBoard->Hide();

    m_pDoubleScore = makePicture("积分道具_积分翻倍", TOP_DEPTH);
    m_pLossReduction = makePicture("积分道具_输分减免", TOP_DEPTH);

    v->FindResource(&state, PANEL_IMAGE, 0);
    m_pPanel = v->CreateCanvas(state.width, state.height, KEY);
    if (m_pPanel) {
        m_pPanel->SetSize(state.width, state.height);
        m_pPanel->SetColorKey(KEY);
        m_pPanel->SetTopLayer();
        m_pPanel->SetDepth(PANEL_DEPTH);
        m_pPanel->MakeDraggable(TRUE);
        m_pPanel->Hide();
        m_pPanel->DrawImage(&state, 0, 0, -1, -1, 0.0, 1.0);
        const double cx = m_pPanel->GetX(), cy = m_pPanel->GetY(), depth = m_pPanel->GetDepth() + 1;
        for (int i = 0; i < LOTTERY_RING_SLOTS; ++i) {
            CPictureObject* p = makePicture(RING_IMAGES[i], depth);
            if (!p) continue;
            p->MoveTo(cx + RING_OFFSETS[i][0], cy + RING_OFFSETS[i][1]);
            m_pPanel->AddChild(p, LINK_BODY);
            m_pRing[i] = p;
        }
        const struct {
            CButtonObject** ppButton;
            const char* pszImage;
            uint32_t nCode;
            int dx, dy;
        } buttons[] = {{&m_pDraw, "btn开始抽奖", EVT_LOTTERY_DRAW, 0, 7},
                       {&m_pShop, "btn兑换", EVT_LOTTERY_SHOP, 27, 67},
                       {&m_pClose, "btn活动关闭", EVT_LOTTERY_CLOSE, 320, -195}};
        for (const auto& b : buttons) {
            click = MakeEventRecord(nView, b.nCode);
            CButtonObject* pButton = v->CreateButton(b.pszImage, &click, nullptr, 1, 0, 4);
            if (!pButton) continue;
            pButton->SetTopLayer();
            pButton->SetDepth(depth);
            pButton->MoveTo(cx + b.dx, cy + b.dy);
            m_pPanel->AddChild(pButton, LINK_BODY);
            *b.ppButton = pButton;
        }
        m_pBanner = makePicture("红条_好运在后面", depth);
        if (m_pBanner) {
            m_pBanner->MoveTo(cx, m_pPanel->GetTop() - 10);
            m_pPanel->AddChild(m_pBanner, LINK_BODY);
            m_pBanner->Hide();
        }
    }

    v->FindResource(&state, NOTICE_IMAGE, 0);
    m_pNotice = v->CreateCanvas(state.width, state.height, KEY);
    if (m_pNotice) {
        m_pNotice->SetSize(state.width, state.height);
        m_pNotice->SetColorKey(KEY);
        m_pNotice->DrawImage(&state, 0, 0, -1, -1, 0.0, 1.0);
        m_pNotice->SetTopLayer();
        m_pNotice->SetDepth(NOTICE_DEPTH);
        m_pNotice->Hide();
        const double depth = m_pNotice->GetDepth() + 1;
        m_pMascot = makePicture("kwf财神", depth);
        const double mascotWidth = m_pMascot ? m_pMascot->GetWidth() : 0;
        if (m_pMascot) {
            m_pMascot->MoveTo(m_pNotice->GetLeft() + mascotWidth / 2 + 11, m_pNotice->GetY());
            v->PlayFrames(m_pMascot, 0, -1, 0, 0, nullptr);
            m_pNotice->AddChild(m_pMascot, LINK_BODY);
        }
        // Room is left for the mascot and the margins. A notice 300 wide with a mascot of 60 gives
        // a text 214 wide, from 71 to 285 in the notice. Without a mascot its width counts as 0; a
        // notice too small for text gets none.
        const int w = static_cast<int>(m_pNotice->GetWidth() - mascotWidth - 26);
        const int h = static_cast<int>(m_pNotice->GetHeight() - 38);
        m_pNoticeText = w > 0 && h > 0 ? v->CreateCanvas(w, h, KEY) : nullptr;
        if (m_pNoticeText) {
            m_pNoticeText->SetSize(w, h);
            m_pNoticeText->SetColorKey(KEY);
            m_pNoticeText->SetTopLayer();
            m_pNoticeText->SetDepth(depth);
            m_pNoticeText->SetFont(16, 400, "宋体");
            // A winner's line runs over up to three lines of the strip.
            TextStyle style;
            m_pNoticeText->GetTextStyle(&style);
            style.wrap = 1;
            m_pNoticeText->SetTextStyle(&style);
            m_pNoticeText->MoveTo(m_pNotice->GetLeft() + w / 2.0 + mascotWidth + 11, m_pNotice->GetY());
            m_pNoticeText->DrawText(0, 0, DEFAULT_NOTICE);
            m_pNotice->AddChild(m_pNoticeText, LINK_BODY);
        }
    }

    const EventRecord announce = MakeEventRecord(nView, EVT_LOTTERY_ANNOUNCE);
    v->RepeatEvent(LOTTERY_ANNOUNCE_MS, -1, &announce);
}

void CLotteryBoard::LayoutLotteryPanel()
{
    if (!m_pView) return;
    const RECT rc = m_pView->GetTableRect();
    const double L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    // Each object moved is marked changed: after a resize the window's picture is new, and an object that only
    // moved would not be drawn into it.
    auto place = [](CEngineObject* p, double x, double y) {
        if (!p) return;
        p->MoveTo(x, y);
        p->Changed();
    };
    if (m_pEntry) {
        // The button sits 20 above the bottom left corner, and the chest, its counter and the
        // score items are placed from it. With the bottom at 600, the left at 0 and a button of
        // 100 x 40, its centre is (50, 560) and the chest's (55, 595).
        const double bx = L + m_pEntry->GetWidth() / 2, by = B - m_pEntry->GetHeight() / 2 - 20;
        place(m_pEntry, bx, by);
        place(m_pChestGlow, bx, by);
        if (m_pChest) {
            place(m_pChest, bx + 5, by + 35);
            place(m_pChestCounter, m_pChest->GetX() - 10, by + 35);
        }
        place(m_pDoubleScore, bx, by - m_pEntry->GetHeight() / 2);
        place(m_pLossReduction, bx, by - m_pEntry->GetHeight() / 2 - 20);
    }
    place(m_pPanel, L + (R - L) / 2, T + (B - T) / 2);
    if (m_pNotice) place(m_pNotice, R - m_pNotice->GetWidth() / 2, T + m_pNotice->GetHeight() / 2);
    place(m_pPhoneBoard, L + (R - L) / 2, T + (B - T) / 2);
}

uint32_t CLotteryBoard::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case EVT_LOTTERY_TOGGLE:
        ToggleLotteryPanel();
        return 1;
    case EVT_LOTTERY_SHOP:
        OpenLotteryShop();
        return 1;
    case EVT_LOTTERY_DRAW:
        RequestLotteryDraw();
        return 1;
    case EVT_LOTTERY_CLOSE:
        CloseLotteryPanel();
        return 1;
    case EVT_LOTTERY_SPIN_STEP:
        // The event has fired, so its id must not be kept: ShowLotteryResult would take it for a
        // running spin. SpinLotteryChest stores the next one.
        m_nSpinEvent = 0;
        SpinLotteryChest(static_cast<int>(record->param1), static_cast<uint32_t>(record->param2));
        return 1;
    case EVT_LOTTERY_GLOW_END:
        ShowOrHide(m_pChestGlow, false);
        return 1;
    case EVT_LOTTERY_REVEAL:
        m_nSpinEvent = 0;
        Reveal(static_cast<int>(record->param1), static_cast<uint32_t>(record->param2));
        return 1;
    case EVT_LOTTERY_REVEAL_END:
        ShowOrHide(m_pBanner, false);
        DarkenRing();
        return 1;
    case EVT_LOTTERY_ANNOUNCE:
        AnnounceLotteryWin();
        return 1;
    default:
        return 0;
    }
}

// A list is taken only if it is longer than the known one: with 5 known, a report of 3 or 5
// changes nothing and one of 6 replaces the whole list. An empty one clears it only when
// bClearOnZero is set. Counts above LOTTERY_MAX_WINNERS are cut to it, and pRecords must hold as
// many records as remain.
void CLotteryBoard::TakeWinners(const LotteryWinnerRecord* pRecords, uint32_t dwCount, bool bClearOnZero)
{
    const int nCount = static_cast<int>(std::min<uint32_t>(dwCount, LOTTERY_MAX_WINNERS));
    if (nCount == 0 && dwCount == 0) {
        if (!bClearOnZero) return;
        m_nKnownWinners = 0;
        std::lock_guard<std::mutex> guard(LotteryWinnersLock());
        m_winners.clear();
        return;
    }
    if (nCount <= m_nKnownWinners) return;
    m_nKnownWinners = nCount;
    std::lock_guard<std::mutex> guard(LotteryWinnersLock());
    m_winners.assign(pRecords, pRecords + nCount);
}

void CLotteryBoard::ShowNoticeIfWinners() { ShowOrHide(m_pNotice, m_nKnownWinners >= 1); }

std::vector<LotteryWinnerRecord> CLotteryBoard::GetWinners() const
{
    std::lock_guard<std::mutex> guard(LotteryWinnersLock());
    return m_winners;
}

void CLotteryBoard::OnLotteryState(const LotteryStateRecord& r)
{
    if (!r.dwOpen) {
        for (CEngineObject* p : {static_cast<CEngineObject*>(m_pEntry), static_cast<CEngineObject*>(m_pChestCounter),
                                 static_cast<CEngineObject*>(m_pChest), static_cast<CEngineObject*>(m_pPanel),
                                 static_cast<CEngineObject*>(m_pBanner), static_cast<CEngineObject*>(m_pDoubleScore),
                                 static_cast<CEngineObject*>(m_pLossReduction), static_cast<CEngineObject*>(m_pNotice),
                                 static_cast<CEngineObject*>(m_pPhoneBoard)})
            ShowOrHide(p, false);
        return;
    }
    ShowOrHide(m_pEntry, true);
    const int nGamesShown = static_cast<int>(r.dwGamesShown);
    const int nDrawsLeft = static_cast<int>(r.dwDrawsLeft);
    const int nGamesCounted = static_cast<int>(r.dwGamesCounted);
    DrawLotteryProgress(nGamesShown, nDrawsLeft);
    // A draw needs both a chance left and three games counted: 1 and 3 allow it, 2 and 2 do not.
    // ShowLotteryResult applies the same rule.
    const bool bMayDraw = nDrawsLeft >= 1 && nGamesCounted >= 3;
    if (m_pDraw) m_pDraw->SetActive(bMayDraw ? TRUE : FALSE);
    if (m_pChestCounter) m_pChestCounter->SetValue(nDrawsLeft >= 1 ? nGamesCounted : 0);
    ShowOrHide(m_pChestCounter, true);
    ShowOrHide(m_pChest, true);
    if (bMayDraw) StartChestGlow();
    const uint32_t flags[2] = {r.dwDoubleScore, r.dwLossReduction};
    ShowScoreItems(flags);
    TakeWinners(r.winners, r.dwWinnerCount, true);
    ShowNoticeIfWinners();
}

void CLotteryBoard::ShowLotteryResult(const LotteryDrawBody& r)
{
    CGameApp* pApp = App();
    // Chair and user id must both match, so another player's result starts no spin here; its
    // winners' list is still taken below.
    const bool bOwn = pApp && static_cast<int>(r.dwChair) == pApp->GetChairNo() &&
                      static_cast<int>(r.dwUserId) == pApp->GetUserId();
    if (bOwn && m_pView) {
        // A result that comes while a spin runs replaces that spin.
        if (m_nSpinEvent) m_pView->StopTimedEvent(m_nSpinEvent);
        m_nSpinEvent = 0;
        ShowOrHide(m_pBanner, false);
        m_nStop = LOTTERY_STOP_DEFAULT;
        // Stops are counted from slot 0, so the light's position is brought back into one round.
        // After a spin to 46 it becomes 4, and the way to stop 43 is 39 steps; left at 46 it would
        // be past the stop at once.
        m_nCurrent = ((m_nCurrent % LOTTERY_RING_SLOTS) + LOTTERY_RING_SLOTS) % LOTTERY_RING_SLOTS;
        const LotteryPrize& prize = LotteryPrizeOf(r.dwPrize);
        // Equal stops mean that the prize has a single slot on the ring; otherwise one of the two
        // is picked at random.
        m_nStop = prize.nStops[prize.nStops[0] == prize.nStops[1] ? 0 : RandomBelow(2)];
        if (prize.pszBanner && m_pBanner) {
            ImageRefState state;
            m_pBanner->SetImage(m_pView->FindResource(&state, prize.pszBanner, 0), FALSE);
        }
        DarkenRing();
        LightSlot(m_nCurrent);
        m_nStep = 0;
        // The button stays off during the spin. bAgain travels with the events, and
        // SpinLotteryChest sets the button by it at the stop.
        if (m_pDraw) m_pDraw->SetActive(FALSE);
        const int bAgain = r.dwDrawsLeft >= 1 && r.dwGamesCounted >= 3 ? 1 : 0;
        m_nSpinEvent = SendLater(EVT_LOTTERY_SPIN_STEP, SPIN_DELAYS[0], bAgain, r.dwPrize);
        DrawLotteryProgress(static_cast<int>(r.dwGamesShown), static_cast<int>(r.dwDrawsLeft));
        if (m_pChestCounter) m_pChestCounter->SetValue(r.dwDrawsLeft >= 1 ? static_cast<int>(r.dwGamesCounted) : 0);
    }
    // A result without winners keeps the known list, unlike a state record.
    TakeWinners(r.winners, r.dwWinnerCount, false);
    ShowNoticeIfWinners();
}

void CLotteryBoard::DarkenRing()
{
    for (CPictureObject* p : m_pRing) {
        if (!p) continue;
        p->SetFrame(0);
        p->Changed();
    }
}

void CLotteryBoard::LightSlot(int nSlot)
{
    CPictureObject* p = GetRingPicture(((nSlot % LOTTERY_RING_SLOTS) + LOTTERY_RING_SLOTS) % LOTTERY_RING_SLOTS);
    if (!p) return;
    p->SetFrame(1);
    p->Changed();
}

// One step of the spin. m_nCurrent runs on past the ring's length, because it is compared with
// m_nStop; only the slot lookups wrap it.
void CLotteryBoard::SpinLotteryChest(int bMayDrawAgain, uint32_t dwPrize)
{
    PlayLotteryTick();
    ++m_nCurrent;
    ++m_nStep;
    if (CPictureObject* p = GetRingPicture((m_nCurrent - 1) % LOTTERY_RING_SLOTS)) {
        p->SetFrame(0);
        p->Changed();
    }
    LightSlot(m_nCurrent);
    if (m_nCurrent < m_nStop) {
        m_nSpinEvent = SendLater(EVT_LOTTERY_SPIN_STEP, LotterySpinDelay(m_nStep, m_nCurrent, m_nStop), bMayDrawAgain,
                                 dwPrize);
        return;
    }
    if (m_pDraw) m_pDraw->SetActive(bMayDrawAgain ? TRUE : FALSE);
    // Prize 0 is the blank, so only higher numbers count as won. The reveal's id is kept as well,
    // so a new result can stop it.
    m_nSpinEvent = SendLater(EVT_LOTTERY_REVEAL, LOTTERY_REVEAL_MS, dwPrize > 0 ? 1 : 0, dwPrize);
}

void CLotteryBoard::Reveal(int bWon, uint32_t dwPrize)
{
    if (bWon && m_pView) m_pView->PlaySound("snd_WinAward", 1, nullptr);
    // The banner belongs to the board, which the player may have closed during the spin: the chat says it too.
    if (CGameApp* pApp = m_pView ? m_pView->GetApp() : nullptr) {
        const char* pszPrize = LotteryPrizeName(dwPrize);
        CString strLine;
        if (!bWon)
            strLine = " <z=zr系统通知> 抽奖结果：很遗憾，这次没有中奖，好运在后面！\r\n";
        else
            strLine.Format(" <z=zr系统通知> 抽奖结果：恭喜您抽中 <c=255>%s<> ！\r\n", pszPrize);
        pApp->AddSystemText(strLine);
    }
    // The phone prize opens the number board in place of the banner. No end event is sent for it,
    // so the slot stays lit until the ring is next darkened.
    if (dwPrize == PRIZE_PHONE_CREDIT) {
        if (m_pPhoneBoard) {
            m_pPhoneBoard->Show();
            m_pPhoneBoard->Changed();
        }
        return;
    }
    ShowOrHide(m_pBanner, true);
    SendLater(EVT_LOTTERY_REVEAL_END, LOTTERY_BANNER_MS);
    if (dwPrize == PRIZE_DOUBLE_SCORE) ShowOrHide(m_pDoubleScore, true);
    if (dwPrize == PRIZE_NO_DEDUCTION) ShowOrHide(m_pLossReduction, true);
}

void CLotteryBoard::StartChestGlow()
{
    if (!m_pChestGlow || !m_pView) return;
    ShowOrHide(m_pChestGlow, true);
    const EventRecord end = MakeEventRecord(m_pView->GetId(), EVT_LOTTERY_GLOW_END);
    m_pView->PlayFrames(m_pChestGlow, 0, 5, 0, 500, &end);
}

void CLotteryBoard::ShowScoreItems(const uint32_t flags[2])
{
    ShowOrHide(m_pDoubleScore, flags[0] >= 1);
    ShowOrHide(m_pLossReduction, flags[1] >= 1);
}

void CLotteryBoard::DrawLotteryProgress(int nGamesShown, int nDrawsLeft)
{
    if (!m_pPanel || !m_pView) return;
    CCanvasObject* c = m_pPanel;
    ImageRefState state;
    // The text is painted into the board's own canvas, so the background has to be drawn again
    // first or new figures would lie over the old ones.
    c->Clear();
    c->DrawImage(m_pView->FindResource(&state, PANEL_IMAGE, 0), 0, 0, -1, -1, 0.0, 1.0);
    auto text = [c](COLORREF colour, int size, int x, int y, const char* psz) {
        c->SetColor(colour, 1.0);
        c->SetFont(size, 600, "宋体");
        c->DrawText(x, y, psz);
    };
    char sz[32];
    text(WHITE, 14, 255, 145, "您已进行:  ");
    std::snprintf(sz, sizeof(sz), "%d /3", nGamesShown);
    text(GREEN, 18, 320, 143, sz);
    // The word moves right by 10 for each digit before it: x is 360 after one digit and 370 after
    // two.
    text(WHITE, 14, 10 * (DecimalDigits(nGamesShown) + 35), 145, " 局");
    if (nDrawsLeft >= 1) {
        text(WHITE, 14, 255, 165, "今日还剩  ");
        std::snprintf(sz, sizeof(sz), "%d", nDrawsLeft);
        text(GREEN, 18, 320, 163, sz);
        text(WHITE, 14, 337, 165, "次抽奖机会");
    } else {
        text(WHITE, 14, 255, 165, "今日抽奖机会已经用完");
    }
    text(WHITE, 14, 208, 238, "1、3 局即可抽奖，每天可抽 2 次");
    text(WHITE, 14, 208, 258, "2、中奖后，请点击         领取奖品");
    c->Changed();
}

void CLotteryBoard::AnnounceLotteryWin()
{
    if (!m_pNotice || !m_pNotice->IsVisible() || m_nKnownWinners < 1 || !m_pNoticeText) return;
    // After the last winner one tick only rewinds the cursor, and drawing goes on with the next:
    // with two announced winners the text changes twice, then stands for a tick.
    if (m_nCursor < 0 || m_nCursor >= LOTTERY_MAX_WINNERS || m_nCursor >= m_nKnownWinners) {
        m_nCursor = 0;
        return;
    }
    // Held to the end, since w refers into m_winners and TakeWinners could replace the list
    // meanwhile.
    std::lock_guard<std::mutex> guard(LotteryWinnersLock());
    if (m_nCursor >= static_cast<int>(m_winners.size())) return;
    const LotteryWinnerRecord& w = m_winners[static_cast<size_t>(m_nCursor)];
    const char* pszPrize = LotteryPrizeOf(w.dwPrize).pszAnnounced;
    if (!pszPrize) {
        // A prize that is not announced is passed over; the rotation would stop at it for good otherwise.
        if (++m_nCursor > m_nKnownWinners) m_nCursor = 0;
        return;
    }
    // The fields come from outside and may lack a terminator, which FieldText handles;
    // MarkupSafeText is there to keep their characters from being read as tags like those in the
    // line below.
    const CString strName = MarkupSafeText(FieldText(w.szName, sizeof(w.szName)).c_str());
    const CString strWhen = MarkupSafeText(FieldText(w.szWhen, sizeof(w.szWhen)).c_str());
    CString strLine;
    strLine.Format("恭喜玩家 <c=%d>%s<c=%d> 于 <c=%d>%s<c=%d> 抽中 <c=%d>%s<c=%d> !", 255, strName.GetString(), 0, 255,
                   strWhen.GetString(), 0, 255, pszPrize, 0);
    m_strAnnouncement = strLine.GetString();
    m_pNoticeText->Clear();
    m_pNoticeText->SetColor(0, 1.0);
    m_pNoticeText->DrawText(0, 0, strLine);
    m_pNoticeText->Changed();
    if (++m_nCursor > m_nKnownWinners) m_nCursor = 0;
}

void CLotteryBoard::RequestLotteryDraw()
{
    CGameApp* pApp = App();
    auto* pSender = GetGameRequestSender(pApp);
    if (pSender) pSender->SendLotteryRequest();
}

void CLotteryBoard::OpenLotteryShop()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    std::string strUrl = pApp->GetShopHost().GetString();
    if (strUrl.find("://") == std::string::npos) strUrl = "http://" + strUrl;
    strUrl += "/myitem";
    // Signed on the way out, so that the signature shows nowhere.
    pApp->OpenWebPage(strUrl.c_str(), TRUE);
}

// No separator is added, so the program folder has to end with one.
std::string BuildLotterySoundPath()
{
    return GetProgramFolder() + TICK_SOUND_FILE;
}

void SetLotterySoundStarter(LotterySoundStarter pfnStart)
{
    g_soundStarter.store(pfnStart);
}

// The path is copied to the heap because the caller's string may be gone before the thread reads
// it. The thread frees the copy; if it cannot be started, the copy is freed here.
void StartLotterySoundThread(const std::string& strPath)
{
    if (const LotterySoundStarter pfnStart = g_soundStarter.load()) {
        pfnStart(strPath);
        return;
    }
    auto* pPath = new std::string(strPath);
    HANDLE hThread = ::CreateThread(nullptr, 0, LotterySoundThreadProc, pPath, 0, nullptr);
    if (!hThread) {
        delete pPath;
        return;
    }
    ::CloseHandle(hThread);
}

// Called for each slot the light moves to. Playing on a thread of its own keeps the sound from
// holding up the spin.
void CLotteryBoard::PlayLotteryTick()
{
    CGameApp* pApp = App();
    if (pApp && pApp->IsSoundMuted()) return;
    StartLotterySoundThread(BuildLotterySoundPath());
}

void CLotteryBoard::ShowLotteryPanel(int bShow) { ShowOrHide(m_pPanel, bShow != 0); }

// A board that could not be made counts as hidden. The banner is hidden both ways, so opening the
// board does not show an old result.
void CLotteryBoard::ToggleLotteryPanel()
{
    ShowOrHide(m_pPanel, !(m_pPanel && m_pPanel->IsVisible()));
    ShowOrHide(m_pBanner, false);
}

// A running spin is not stopped by this; Reveal still writes the result into the chat.
void CLotteryBoard::CloseLotteryPanel()
{
    ShowOrHide(m_pPanel, false);
    ShowOrHide(m_pBanner, false);
}
