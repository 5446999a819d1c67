#pragma once
// This game's player board: besides the card tier's name plate, remaining-card count, status picture and auto-play,
// offline and grade pictures, it shows the player's score with a rolling count, a bomb-count badge, a role icon
// (attacker, defender, helper), the player's finishing rank and a large figure of the player beside the board.
// Positions are relative to the table view's rectangle and to the height of "PlayerBoardSmall". UI thread.
//
// The game tier calls SetScore "ShowScore", IsFigureVisible "HasSmallBoard" and SetTurnMark its attacking-side
// flag (frames 2 and 3 of the board image).

#include <string>

#include "engine/image/CImageRef.h"
#include "game/view/CardPlayerBoard.h"
#include "platform/base/CString.h"

// The score display's rolling count has arrived.
constexpr uint32_t EVT_BOARD_SCORE_ROLLED = 80000004;
constexpr int FIGURE_WIDTH = 135;
constexpr int FIGURE_HEIGHT = 270;
constexpr int BOMB_BADGE_WIDTH = 80;
constexpr int BOMB_BADGE_HEIGHT = 30;
constexpr int ROLE_COUNT = 3;
constexpr int RANK_COUNT = 4;
constexpr COLORREF BOARD_NAME_COLOUR = 0x24D8F6;

class CPlayerBoard : public CCardPlayerBoard {
public:
    explicit CPlayerBoard(CGameApp* pApp) : CCardPlayerBoard(pApp) {}
    ~CPlayerBoard() override = default;

    // 80000004 lays the score and the badge out again; everything else goes to the card tier.
    uint32_t OnEvent(const EventRecord* record) override;
    void BuildPlayerBoard(int nSeat) override;
    void SetPlayer(int nChair) override;
    void ClearPlayer() override;
    void ClearRoundMarks() override;
    void RefreshBoard() override;
    void ArrangeBoard() override;
    void PlaceStatusImage() override;
    CardPoint GetClockPoint(int nMode) override;
    void AddScore(int nDelta) override;
    // Never on the own seat, which does not show the count.
    void PlaceRestCount(int x, int y) override;

    virtual void LayoutScoreAndBadge();
    virtual void ShowBombCount(int nCount);

    // 0 hides the score.
    void SetScore(int nScore);
    // Place 1 upwards; any other value hides the rank.
    void ShowRank(int nRank);
    void HideRank();
    void PlaceRank();
    // 0, 1 and 2 show that frame of "图标_主助挨"; any other value hides the icon.
    void ShowRole(int nRole);
    void DrawFigure();
    void HideFigure();
    BOOL IsFigureVisible();
    void SetTurnMark(BOOL bOn);

    BOOL GetTurnMark() const { return m_bTurnMark; }
    CNumberDisplay* GetScore() const { return m_pScore; }
    CCanvasObject* GetBombBadge() const { return m_pBombBadge; }
    CPictureObject* GetRankImage() const { return m_pRankImage; }
    CPictureObject* GetRoleIcon() const { return m_pRoleIcon; }
    CCanvasObject* GetFigure() const { return m_pFigure; }
    // The second line as last drawn: the player's silver or score.
    const CString& GetShownLine() const { return m_strShownLine; }

private:
    // The figure value of the chair's player record; 0 without one.
    int FigureValue();
    // A picture as the board draws it: which one, its frame and size.
    struct DrawnImage {
        ImageRecord* record = nullptr;
        uint32_t imageId = 0;
        uint32_t frame = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const DrawnImage&) const = default;
    };
    // Everything RefreshBoard draws the board from, to tell a board that shows it already: the canvas and its
    // size, the pictures, the places, the name and the second line.
    struct Drawn {
        uint32_t nCanvas = 0;
        int32_t size[2] = {};
        DrawnImage board;
        bool bAvatar = false;
        DrawnImage avatar; // none without an avatar
        int32_t places[4] = {};
        bool bApp = false;
        CString strName;
        CString strLine;
        bool operator==(const Drawn&) const = default;
    };
    Drawn DrawnFrom(const ImageRefState& board, const ImageRefState* pAvatar, const CString& strLine);

    CNumberDisplay* m_pScore = nullptr;
    CCanvasObject* m_pBombBadge = nullptr;
    BOOL m_bTurnMark = FALSE;
    CPictureObject* m_pRankImage = nullptr;
    CPictureObject* m_pRoleIcon = nullptr;
    CCanvasObject* m_pFigure = nullptr;
    CString m_strShownLine;
    Drawn m_drawn; // what the board was last drawn from
};
