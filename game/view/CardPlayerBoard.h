#pragma once
// The card-game tier of a player board: the plate at one seat of the table that shows who sits there, whether the
// cursor is on it, the cards that player still holds, a status picture (the ready mark, the pass mark "不出"), an
// auto-play or offline animation and, in tournament rooms, the player's grade badge. A panel whose body is a
// canvas drawn from "PlayerBoardSmall". The view keeps one board per seat (seat 0 the own seat at the bottom) and
// fills it with SetPlayer; an empty seat (chair -1) is hidden and draws nothing. UI thread.
//
// The game tier calls HideStatusImage "HideStatusMark" and ShowAutoPlay "ShowAutoPlayMark".

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/core/EventSubscription.h"
#include "engine/host/PanelObject.h"
#include "platform/base/Types.h"

class CCanvasObject;
class CGameApp;
class CNumberDisplay;
class CPictureObject;
struct CardPoint;

constexpr uint32_t EVT_BOARD_HOVER_ON = 80000001;
constexpr uint32_t EVT_BOARD_HOVER_OFF = 80000002;
constexpr uint32_t EVT_ROOT_SHOW_PLAYER_DETAILS = 80000047;
constexpr uint32_t EVT_ROOT_CLOSE_PLAYER_DETAILS = 80000048;

constexpr double BOARD_DEPTH = 1000.0;
constexpr double BOARD_MARK_DEPTH = 10000.0;
// A board's name fits in 10 bytes and a NUL: a longer one is cut to 8 and "..".
constexpr int BOARD_NAME_SIZE = 11;
// Parts of a board that turn, move and are redrawn with it; hidden with it and shown again only if so hidden.
constexpr uint32_t LINK_BOARD_PART = LINK_MOVE | LINK_ROTATE | LINK_CHANGED | LINK_REMEMBERED_HIDE;
// The skin's board: an avatar slot at its left, a name line and a second text line beside it.
constexpr int BOARD_AVATAR_SLOT_LEFT = 5;
constexpr int BOARD_AVATAR_SLOT_SIZE = 46;
constexpr int BOARD_TEXT_LEFT = 56;
constexpr int BOARD_TEXT_RIGHT_MARGIN = 6;

class CCardPlayerBoard : public CPanelObject {
public:
    // The application of the view that makes the board.
    explicit CCardPlayerBoard(CGameApp* pApp) : m_pApp(pApp) {}
    // The board's parts are the engine's: linked to the canvas or added to the scene.
    ~CCardPlayerBoard() override = default;

    // 80000001 and 80000002 (the cursor on the canvas) redraw with the hover frame; then the panel's handling.
    uint32_t OnEvent(const EventRecord* record) override;

    virtual CGameApp* GetApp();
    virtual void BuildPlayerBoard(int nSeat);
    virtual void SetPlayer(int nChair);
    virtual void ClearPlayer();
    virtual void ClearRoundMarks();
    virtual void RefreshBoard();
    virtual void ArrangeBoard();
    virtual void PlaceStatusImage();
    virtual void SetActive(int bFlag);
    virtual void ShowReady();
    virtual void HideReady();
    virtual void ShowStatusImage(const char* pszImageName);
    virtual void HideStatusImage();
    // Where the view's turn clock stands for this seat, in scene pixels.
    virtual CardPoint GetClockPoint(int nMode);
    virtual void AddScore(int /*nDelta*/) {}
    // pszDest holds BOARD_NAME_SIZE bytes; the cut never splits a two-byte character.
    virtual void ShortenName(const char* pszSource, char* pszDest);
    virtual void SetMatchScore(int nScore, int nExtra);
    virtual void ShowAutoPlay(int bOn);
    virtual void ShowOffline(int bOn);
    virtual int IsOffline() { return m_bOffline; }
    virtual void HideStatusAnim();
    virtual void SetRestCount(int nCount);
    virtual void PlaceRestCount(int x, int y);
    virtual void SetSeat(int nSeat) { m_nSeat = nSeat; }

    int GetRestCountWidth();
    int GetRestCountHeight();

    int GetChair() const { return m_nChair; }
    int GetSeat() const { return m_nSeat; }
    int IsActive() const { return m_bActive; }
    int IsHover() const { return m_bHover; }
    CCanvasObject* GetBoardCanvas() const { return m_pBoardCanvas; }
    CPictureObject* GetStatusAnim() const { return m_pStatusAnim; }
    CPictureObject* GetStatusImage() const { return m_pStatusImage; }
    CNumberDisplay* GetRestCount() const { return m_pRestCount; }

protected:
    // The view's rectangle (scene pixels) and the number of chairs at the table.
    RECT TableRect();
    int ChairCount();
    // The chair's grade in a tournament room, else -1.
    int MatchGrade();
    // The grade badge in the status animation, when the chair has one; else the animation hidden.
    void ShowGradeOrHide();
    // The parts of BuildPlayerBoard that both boards make: the canvas of "PlayerBoardSmall" for the seat, the
    // remaining-card count and the status animation, and at the end the canvas as the top-layer body and the name.
    bool MakeBoardCanvas(int nSeat);
    void MakeRestCountAndStatusAnim();
    void FinishBoard();
    // The animation shown on the status picture with its blink, or (off) the grade badge or nothing.
    void ShowStatusAnimation(const char* pszImage, int bOn);
    // Binds the canvas's cursor and button input for the chair's player.
    void BindBoardInput();
    // The canvas is bound with these already, as binding them again would leave it.
    static constexpr size_t BOARD_BINDS = 4;
    bool IsBoundAs(const EventSubscription (&binds)[BOARD_BINDS]);
    // Whether ClearPlayer would change nothing: the board was cleared and nothing since set a player, started an
    // animation, bound input or showed any of it, the parts given or what is linked beneath them. Clearing such a
    // board again (the view clears every empty seat's board on each reset) would only redraw it as it is.
    bool StaysCleared(std::initializer_list<CEngineObject*> parts);
    // Writes the chair's name (shortened) centred on the point in the canvas's pen.
    void DrawName(int x, int y);
    // The centre of the skin's avatar slot and of its name line, in canvas pixels.
    CardPoint AvatarSlotCentre();
    CardPoint NameLineCentre();

    int m_bActive = 0;
    int m_nChair = -1;
    int m_nSeat = -1;
    int m_nScoreX = 0;
    CCanvasObject* m_pBoardCanvas = nullptr;
    CPictureObject* m_pStatusAnim = nullptr;
    CPictureObject* m_pStatusImage = nullptr;
    CNumberDisplay* m_pRestCount = nullptr;
    int m_bOffline = 0;
    int m_bHover = 0;
    // Set by ClearPlayer; unset by whatever sets a player, starts an animation or binds input.
    bool m_bCleared = false;
    uint32_t m_nTableViewId = 0; // the object the last look-up of the table's view by its name found
    CGameApp* const m_pApp;
};
