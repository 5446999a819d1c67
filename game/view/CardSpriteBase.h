#pragma once
// The card-game tier of one card on the table: a panel whose body is a picture of the card. It knows which card it
// shows, where the card is (deck, a hand, the table), which seat owns it, whether it is raised (selected), marked
// (inside a drag range), highlighted (under the cursor) or greyed, and which card images fit the window's size.
// The view sets the fields and then asks the sprite to redraw itself (UpdateImage); a redraw never changes the
// selection. The sprite sends the input on its picture to the view "MainGame". UI thread.
//
// The game tier calls GetFaceIndex "GetCardFrame", LoadSizeSet "ApplyWindowSize", ResetSprite "Reset",
// GetDeckPoint / GetHandPoint / GetTableCardPoint "GetDeckPosition" / "GetHandPosition" / "GetAsidePosition",
// GetHandSpacing "GetCardSpacing" and GetSideSpacing "GetOtherHandStep"; Raise, RaiseWithTime and Lower are its
// select, select with time and deselect. Its marked flag is m_bMarked here (the drag's mark, drawn at alpha 0.7);
// its own grey flag (a card that may not be played) is m_bGreyed.

#include <cstdint>

#include "engine/host/PanelObject.h"
#include "platform/base/Types.h"

class CGameApp;
class CPictureObject;

// Card sprite states of this tier; the game tier adds its own (2 aside, 3 table, 4 played) and 7 collected.
constexpr int32_t SPRITE_STATE_DECK = 0;
constexpr int32_t SPRITE_STATE_HAND = 1;
constexpr int32_t SPRITE_STATE_TABLE = 2;
constexpr int32_t SPRITE_STATE_COLLECTED = 7;

// Card ids of the card tier: up to four decks of 54.
constexpr int32_t CARD_FACE_FRAMES = 54;
constexpr int32_t CARD_TIER_MAX_CARDS = 216;

// Input on a card, sent to the view with param1 the sprite.
constexpr uint32_t EVT_CARD_LBUTTON_DOWN = 80000107;
constexpr uint32_t EVT_CARD_LBUTTON_UP = 80000108;
constexpr uint32_t EVT_CARD_RBUTTON_DOWN = 80000109;
constexpr uint32_t EVT_CARD_DRAG = 80000110;
constexpr uint32_t EVT_VIEW_RBUTTON_ANYWHERE = 80000111;
constexpr uint32_t EVT_CARD_ENTER = 80000112;
constexpr uint32_t EVT_CARD_LEAVE = 80000113;
// A timed move of the card has ended.
constexpr uint32_t EVT_CARD_MOVE_DONE = 80000114;

// Engine integer settings of the table's metrics.
constexpr uint32_t SETTING_BOARD_HEIGHT = 50016;
constexpr uint32_t SETTING_FACE_WIDTH = 50018;
constexpr uint32_t SETTING_FACE_HEIGHT = 50019;
constexpr uint32_t SETTING_SMALL_WIDTH = 50020;
constexpr uint32_t SETTING_SMALL_HEIGHT = 50021;

constexpr double CARD_ALPHA_MARKED = 0.7;
constexpr double CARD_ALPHA_HIGHLIGHTED = 0.9;
constexpr int CARD_RAISE_PIXELS = 10;

struct CardPoint {
    int32_t x;
    int32_t y;
};

class CCardSpriteBase : public CPanelObject {
public:
    // The application of the view that makes the sprite.
    explicit CCardSpriteBase(CGameApp* pApp) : m_pApp(pApp) {}
    // The picture is the panel's body: the engine owns it.
    ~CCardSpriteBase() override = default;

    // After AddObject: the picture from the small back, as the panel's body, and the six input bindings.
    virtual void Create();
    // 80000114: the move has ended; every other event goes to the panel.
    uint32_t OnEvent(const EventRecord* record) override;

    virtual int32_t GetFaceIndex(int32_t nCardId);
    // Size class and card sizes by the table view's width.
    virtual void LoadSizeSet();
    virtual void UpdateImage();
    virtual void ResetSprite();
    virtual CardPoint GetDeckPoint();
    virtual CardPoint GetHandPoint();
    virtual CardPoint GetTableCardPoint();
    virtual int32_t GetHandSpacing();
    virtual int32_t GetSideSpacing();
    virtual int32_t GetFaceHeight() { return m_nFaceHeight; }
    // A point in one horizontal row centred a quarter down the view, one face width and 20 apart.
    virtual CardPoint GetRowPoint();
    virtual void Raise();
    virtual void RaiseWithTime();
    virtual void Lower();

    CPictureObject* GetPicture() const { return m_pPicture; }
    BOOL HasValidCard() const { return m_nCardId >= 0 && m_nCardId < CARD_TIER_MAX_CARDS; }

    // Written by the view, read by UpdateImage.
    int32_t m_nSizeClass = 0;
    int32_t m_nFaceWidth = 0;
    int32_t m_nFaceHeight = 0;
    int32_t m_nSmallWidth = 0;
    int32_t m_nSmallHeight = 0;
    int32_t m_nIndex = -1;      // place within its hand, row or pile
    int32_t m_nGroupCount = 0;  // cards of that group
    int32_t m_nTargetX = -10000; // last computed place
    int32_t m_nTargetY = -10000;
    int32_t m_nCardId = -1;
    int32_t m_nState = SPRITE_STATE_DECK;
    int32_t m_nOwnerChair = -1;
    int32_t m_nSeat = -1;
    BOOL m_bMoving = FALSE;
    BOOL m_bRaised = TRUE; // until the first ResetSprite
    BOOL m_bMarked = FALSE;
    BOOL m_bFaceKnown = FALSE;
    BOOL m_bHighlighted = FALSE;
    BOOL m_bGreyed = FALSE;
    BOOL m_bPlayable = FALSE;
    BOOL m_bAsideRight = FALSE;
    uint32_t m_dwPressTime = 0;

protected:
    // The view's rectangle and the number of chairs at the table.
    RECT TableRect();
    int ChairCount();
    // Shows the named image's frame at the given size, angle and alpha, centred on the point, at the depth.
    void ShowImage(const char* pszName, uint32_t nFrame, int32_t w, int32_t h, double angle, double alpha,
                   CardPoint pt, double depth);

    CPictureObject* m_pPicture = nullptr;
    // The view "MainGame" the sprite sends its input to; it outlives its sprites.
    CEngineObject* m_pView = nullptr;
    CGameApp* const m_pApp;
};
