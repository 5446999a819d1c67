#pragma once
// The card counter ("记牌器"): the cards that are not in the own hand, as a column of rank glyphs per value under
// "剩余%d张", and on request a sheet per other player with that player's cards as far as the client knows them
// (99999999 for a card whose face it has not seen). It does not follow the plays: the table view fills it after
// the deal and empties it with the table; the panel stores, sorts and draws what it is given. UI thread.

#include <cstdint>

#include "engine/host/PanelObject.h"

class CGameApp;
class CCanvasObject;
class CItemList;

constexpr int CARDMASTER_CARDS = 54;
constexpr int CARDMASTER_SEATS = 4;
constexpr int CARDMASTER_UNSEEN = 99999999;
constexpr int CARDMASTER_FREE = -1;
constexpr double CARDMASTER_DEPTH = 11000.0;

constexpr uint32_t EVT_CARDMASTER_SHOW_PLAYER = 80000065;
constexpr uint32_t EVT_CARDMASTER_MENU = 80000066;
constexpr uint32_t EVT_CARDMASTER_EXPAND_ALL = 80000067;
constexpr uint32_t EVT_CARDMASTER_CLOSE_ALL = 80000068;

class CCardMasterPanel : public CPanelObject {
public:
    // The application of the view that makes the counter.
    explicit CCardMasterPanel(CGameApp* pApp);
    ~CCardMasterPanel() override = default;

    // Builds the body, its close and menu buttons, and the right-click relay.
    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void DrawPlayerSheet(int nChair);
    virtual void Redraw();
    virtual void RefreshPlayerNames();
    virtual void Reset();
    // The new pool count; with all entries used nothing is stored and the count stays.
    virtual int AddPoolCard(int nCard);
    virtual void RemovePoolCard(int nCard);
    // A known card replaces the seat's first unseen entry; a chair without a seat is ignored.
    virtual void AddSeatCard(int nChair, int nCard);
    virtual void ShowPopupMenu(int x, int y);
    virtual void ShowPlayerSheet(int nChair);
    virtual void Relayout();
    virtual void PlaceSheet(int nSeat);

    int GetPoolCount() const { return m_nPoolCount; }
    int GetPoolCard(int i) const { return i >= 0 && i < CARDMASTER_CARDS ? m_nPool[i] : CARDMASTER_FREE; }
    int GetSeatCard(int nSeat, int i) const;
    // The rank column each of the pool's cards is drawn in after the last Redraw (jokers in column 0).
    int GetGlyphColumn(int i) const { return i >= 0 && i < CARDMASTER_CARDS ? m_nColumn[i] : -1; }
    CCanvasObject* GetBodyCanvas() const { return m_pCanvas; }
    CItemList* GetPopup() const { return m_pPopup; }
    CCanvasObject* GetSheet(int nSeat) const { return nSeat >= 0 && nSeat < CARDMASTER_SEATS ? m_pSheets[nSeat] : nullptr; }

private:
    // Seat of a chair through the table view; -1 without a view or for a chair without a seat.
    int SeatOf(int nChair);
    int OwnChair();
    void HidePopup();

    int m_nPool[CARDMASTER_CARDS];
    int m_nSeatCards[CARDMASTER_SEATS][CARDMASTER_CARDS];
    int m_nPoolCount = 0;
    CItemList* m_pPopup = nullptr;
    CCanvasObject* m_pSheets[CARDMASTER_SEATS] = {};
    CCanvasObject* m_pCanvas = nullptr;
    int m_nColumn[CARDMASTER_CARDS];
    CGameApp* const m_pApp;
};
