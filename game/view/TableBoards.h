#pragma once
// The table view's boards beside the game itself: the card counter with its button, the settings board and the
// lottery board with its phone board. This game's tier of the view holds one and hands it its creation, its
// layout, the counter's fill and reset, the board events (80000076, 80000145, 80000175 to 80000183) and the two
// lottery notifications. UI thread.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "game/view/LotteryBoard.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCardMasterPanel;
class CCardTableView;
class CGameApp;
class CGameSetBoard;

constexpr uint32_t EVT_CARD_COUNTER = 80000145;
constexpr uint32_t EVT_GAME_SETTINGS = 80000076;

class CTableBoards {
public:
    CTableBoards() = default;
    CTableBoards(const CTableBoards&) = delete;
    CTableBoards& operator=(const CTableBoards&) = delete;

    // The counter (when the room enables it and no replay runs) and the lottery board, under the view.
    void Create(CCardTableView* pView);
    void CreateCardMaster();
    // The counter's button in the sort row, the counter, the lottery's pieces.
    // dRowLeft and dRowTop: the left and top edges of the buttons at the table's lower right that the card
    // counter's button goes beside and the counter above (below 0: none, the button stands at the sort row's end).
    void Layout(double dRowLeft = -1, double dRowTop = -1);
    // 1 when the record was one of the boards'.
    uint32_t OnEvent(const EventRecord* record);

    void ToggleCardCounter();
    void ToggleGameSettings();
    // After the deal: every card but the own hand's in the pool, the other hands by chair (unseen faces as
    // such); a player (not a looker) then sees the counter.
    void FillCardCounter();
    // With the table: emptied, redrawn, hidden.
    void ResetCardCounter();
    // The popup's names after the seats changed.
    void RefreshCardCounterNames();
    // The sound settings applied: effects on or off in the music module, the background tune started or stopped
    // by the music setting whatever the effects setting says.
    void StartBackgroundMusic();

    void OnLotteryState(const LotteryStateRecord& state) { m_lottery.OnLotteryState(state); }
    void ShowLotteryResult(const LotteryDrawBody& result) { m_lottery.ShowLotteryResult(result); }

    CCardMasterPanel* GetCardMaster() const { return m_pCardMaster; }
    CButtonObject* GetCardMasterButton() const { return m_pCardMasterButton; }
    CGameSetBoard* GetGameSetBoard() const { return m_pGameSet; }
    CLotteryBoard& Lottery() { return m_lottery; }

private:
    // The counter with its right edge on the table's and its lower edge on its button's upper edge.
    void PlaceCardCounter();
    // The application of the view the boards were made under; null before.
    CGameApp* App() const;
    CCardTableView* m_pView = nullptr;
    double m_dRowTop = -1;
    CGameSetBoard* m_pGameSet = nullptr;
    CCardMasterPanel* m_pCardMaster = nullptr;
    CButtonObject* m_pCardMasterButton = nullptr;
    CLotteryBoard m_lottery;
    bool m_bTunePlaying = false;
    uint32_t m_nTuneChannel = 0;
};
