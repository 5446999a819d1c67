#pragma once
// The table's prize draw, held by the table view: the entry button with the chest and its game counter, the panel
// with the progress texts, the ring of 14 prize pictures, the draw, shop and close buttons and the result banner,
// the two score-item pictures, the notice strip that rotates other players' prizes, and the phone board for a
// phone-credit prize. The server counts games and draws and picks every prize; the board shows its state, sends
// the draw request, spins the ring to the prize the server chose and reveals it. Every button and timed step
// addresses the view, whose event handler hands the board's codes to OnEvent. UI thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/EventRecord.h"
#include "net/protocol/LotteryRecords.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CCardTableView;
class CGameApp;
class CNumberDisplay;
class CPhoneNumberBoard;
class CPictureObject;

constexpr uint32_t EVT_LOTTERY_TOGGLE = 80000175;
constexpr uint32_t EVT_LOTTERY_SHOP = 80000176;
constexpr uint32_t EVT_LOTTERY_DRAW = 80000177;
constexpr uint32_t EVT_LOTTERY_CLOSE = 80000178;
constexpr uint32_t EVT_LOTTERY_SPIN_STEP = 80000179;
constexpr uint32_t EVT_LOTTERY_GLOW_END = 80000180;
constexpr uint32_t EVT_LOTTERY_REVEAL = 80000181;
constexpr uint32_t EVT_LOTTERY_REVEAL_END = 80000182;
constexpr uint32_t EVT_LOTTERY_ANNOUNCE = 80000183;

constexpr int LOTTERY_RING_SLOTS = 14;
constexpr int LOTTERY_SPIN_DELAYS = 53;
constexpr int LOTTERY_STOP_DEFAULT = 42;
constexpr uint32_t LOTTERY_ANNOUNCE_MS = 15000;
constexpr uint32_t LOTTERY_REVEAL_MS = 500;
constexpr uint32_t LOTTERY_BANNER_MS = 3000;

// The guard of every winners list's changes and reads.
std::mutex& LotteryWinnersLock();

// What the board does for a prize code: the banner, the stop positions (one of two at random where there are
// two), the announcement name (null: not announced).
struct LotteryPrize {
    const char* pszBanner; // null: the banner keeps its image
    int nStops[2];
    const char* pszAnnounced;
};
const LotteryPrize& LotteryPrizeOf(uint32_t dwPrize);
// What the player is told it won: the announcement name, or one of the score items'.
const char* LotteryPrizeName(uint32_t dwPrize);
// The delay before spin step nStep (1 on) of a spin that stands at nCurrent and stops at nStop; always inside the
// delay table.
uint32_t LotterySpinDelay(int nStep, int nCurrent, int nStop);

// The tick of a spin step: the program folder's "sound\snd_Lottery.wav", played to its end on a detached worker
// thread of its own, so that the ticks of the fast steps sound over each other.
std::string BuildLotterySoundPath();
void StartLotterySoundThread(const std::string& strPath);
// Tests count the ticks instead of playing them; null restores the worker threads.
using LotterySoundStarter = void (*)(const std::string& strPath);
void SetLotterySoundStarter(LotterySoundStarter pfnStart);

class CLotteryBoard {
public:
    CLotteryBoard() = default;
    ~CLotteryBoard() = default;
    CLotteryBoard(const CLotteryBoard&) = delete;
    CLotteryBoard& operator=(const CLotteryBoard&) = delete;

    // Creates every object of the board under the view; once.
    void BuildLotteryPanel(CCardTableView* pView);
    // Places the top-level pieces in the view's rectangle.
    void LayoutLotteryPanel();
    // The board's events (80000175 to 80000183); 1 when it took the record.
    uint32_t OnEvent(const EventRecord* record);

    // The two notifications, with their bodies' lengths: a body shorter than its record is dropped.
    void OnLotteryState(const LotteryStateRecord& state);
    void ShowLotteryResult(const LotteryDrawBody& result);

    void ShowLotteryPanel(int bShow);
    void ToggleLotteryPanel();
    void CloseLotteryPanel();
    void OpenLotteryShop();
    void RequestLotteryDraw();
    void SpinLotteryChest(int bMayDrawAgain, uint32_t dwPrize);
    void DrawLotteryProgress(int nGamesShown, int nDrawsLeft);
    void StartChestGlow();
    void ShowScoreItems(const uint32_t flags[2]);
    void AnnounceLotteryWin();
    // One tick of the spin, unless the player turned the sounds off.
    void PlayLotteryTick();

    // Read by tests.
    CButtonObject* GetEntryButton() const { return m_pEntry; }
    CButtonObject* GetDrawButton() const { return m_pDraw; }
    CButtonObject* GetShopButton() const { return m_pShop; }
    CCanvasObject* GetPanel() const { return m_pPanel; }
    CPictureObject* GetRingPicture(int nSlot) const;
    CPictureObject* GetChest() const { return m_pChest; }
    CPictureObject* GetChestGlow() const { return m_pChestGlow; }
    CNumberDisplay* GetChestCounter() const { return m_pChestCounter; }
    CPictureObject* GetBanner() const { return m_pBanner; }
    CPictureObject* GetDoubleScore() const { return m_pDoubleScore; }
    CPictureObject* GetLossReduction() const { return m_pLossReduction; }
    CCanvasObject* GetNoticeBoard() const { return m_pNotice; }
    CCanvasObject* GetNoticeText() const { return m_pNoticeText; }
    CPhoneNumberBoard* GetPhoneBoard() const { return m_pPhoneBoard; }
    int GetStopPosition() const { return m_nStop; }
    int GetCurrentPosition() const { return m_nCurrent; }
    int GetStep() const { return m_nStep; }
    int GetKnownWinnerCount() const { return m_nKnownWinners; }
    int GetAnnouncementCursor() const { return m_nCursor; }
    // The line the last announcement drew; empty before the first.
    const std::string& GetAnnouncement() const { return m_strAnnouncement; }
    std::vector<LotteryWinnerRecord> GetWinners() const;

private:
    uint64_t SendLater(uint32_t nCode, uint32_t ms, EventParam p1 = 0, EventParam p2 = 0);
    void TakeWinners(const LotteryWinnerRecord* pRecords, uint32_t dwCount, bool bClearOnZero);
    void ShowNoticeIfWinners();
    void LightSlot(int nSlot);
    void DarkenRing();
    void Reveal(int bWon, uint32_t dwPrize);

    // The application of the view the board was built under; null before.
    CGameApp* App() const;
    CCardTableView* m_pView = nullptr;
    CButtonObject* m_pEntry = nullptr;
    CButtonObject* m_pDraw = nullptr;
    CButtonObject* m_pShop = nullptr;
    CButtonObject* m_pClose = nullptr;
    CCanvasObject* m_pPanel = nullptr;
    CPictureObject* m_pRing[LOTTERY_RING_SLOTS] = {};
    CPictureObject* m_pChestGlow = nullptr;
    CPictureObject* m_pChest = nullptr;
    CNumberDisplay* m_pChestCounter = nullptr;
    CPictureObject* m_pBanner = nullptr;
    int m_nStop = 0;
    int m_nCurrent = 0;
    int m_nStep = 0;
    CPictureObject* m_pDoubleScore = nullptr;
    CPictureObject* m_pLossReduction = nullptr;
    CCanvasObject* m_pNotice = nullptr;
    CPictureObject* m_pMascot = nullptr;
    CCanvasObject* m_pNoticeText = nullptr;
    CPhoneNumberBoard* m_pPhoneBoard = nullptr;
    std::vector<LotteryWinnerRecord> m_winners;
    int m_nKnownWinners = 0;
    int m_nCursor = 0;
    // The pending step of a running spin: a second own result stops it before it starts its own.
    uint64_t m_nSpinEvent = 0;
    std::string m_strAnnouncement;
};
