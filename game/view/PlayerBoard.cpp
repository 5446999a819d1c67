/*
 * Paints and places one seat's board at the card table, with the marks on it and beside it.
 * BuildPlayerBoard makes the score, badge, role icon and figure hidden; SetPlayer then ties the
 * board to a chair and ClearPlayer unties it, a chair of -1 meaning an empty seat. RefreshBoard
 * paints the plate from the chair's session record and stops early when its inputs are unchanged.
 * ArrangeBoard applies the seat's side of the table, then places the status picture, the rank and
 * the score. Showing a new score ends in LayoutScoreAndBadge, because the badge's place depends on
 * the score's right edge.
 */
#include "game/view/PlayerBoard.h"

#include <cmath>
#include <string>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardSpriteBase.h"
#include "game/view/CardTableView.h"
#include "game/view/GameDataHolder.h"
#include "game/view/GameViewBase.h"
#include "game/view/TierAccess.h"

namespace {

constexpr char ROLE_IMAGE[] = "图标_主助挨";
constexpr char RANK_IMAGE[] = "名次";
constexpr int SCORE_ROLL_INTERVAL_MS = 100;
constexpr COLORREF BOARD_LINE2_COLOUR = 0xC2E3EF;
constexpr int BOARD_LINE2_FONT_SIZE = 12;
// A board's score display is shown only for a chair whose seat record has this word set.
constexpr size_t SEAT_RECORD_SCORE_SHOWN_OFFSET = 32;

// Accepts null, so callers need not ask whether an optional part was ever made.
void HideAndMark(CEngineObject* pObject)
{
    if (!pObject) return;
    pObject->Hide();
    pObject->Changed();
}

} // namespace

// Yields 0 for an empty seat as well as for a missing record, and DrawFigure takes 0 as no figure.
int CPlayerBoard::FigureValue()
{
    CGameApp* pApp = GetApp();
    if (!pApp || m_nChair < 0) return 0;
    const PlayerRecord* pRecord = pApp->GetSession().ChairSlot(m_nChair);
    return pRecord ? pRecord->nCharacterId : 0;
}

uint32_t CPlayerBoard::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_BOARD_SCORE_ROLLED) {
        LayoutScoreAndBadge();
        return 1;
    }
    return CCardPlayerBoard::OnEvent(record);
}

// Nothing else is made without the board canvas, since the score, badge and role icon are linked
// to it as children.
void CPlayerBoard::BuildPlayerBoard(int nSeat)
{
    if (!MakeBoardCanvas(nSeat)) return;
    const double depth = BOARD_DEPTH;
    CGameApp* pApp = GetApp();
    const BOOL bMatch = pApp && pApp->IsMatch();

    m_pBombBadge = CreateCanvas(BOMB_BADGE_WIDTH, BOMB_BADGE_HEIGHT, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pBombBadge) {
        m_pBombBadge->SetSize(BOMB_BADGE_WIDTH, BOMB_BADGE_HEIGHT);
        m_pBombBadge->SetDepth(depth + 0.1);
        m_pBombBadge->Hide();
        m_pBoardCanvas->AddChild(m_pBombBadge, LINK_BOARD_PART);
    }

    // One state serves several lookups in turn, so a picture's width and height must be read
    // before the next FindResource overwrites them.
    ImageRefState state;
    m_pScore = new CNumberDisplay();
    AddObject(m_pScore);
    m_pScore->CreateDigits(bMatch ? "ScoreDigitMatch" : "ScoreDigit", 0);
    m_pScore->AddGlyph("分", FindResource(&state, bMatch ? "ScoreUniteMatch" : "ScoreUnite", 0));
    m_pScore->SetSuffix("分");
    m_pScore->SetDepth(depth + 0.1);
    m_pScore->Hide();
    m_pBoardCanvas->AddChild(m_pScore, LINK_BOARD_PART);

    MakeRestCountAndStatusAnim();

    m_pRoleIcon = CreatePicture(FindResource(&state, ROLE_IMAGE, 0));
    if (m_pRoleIcon) {
        m_pRoleIcon->SetSize(state.width, state.height);
        // At x = right − half its width − 100 (over the avatar's right half), on the avatar's lower edge:
        // a seal on the picture's corner, clear of the name and the silver.
        m_pRoleIcon->MoveTo(m_pBoardCanvas->GetRight() - state.width / 2.0 - 100,
                            m_pBoardCanvas->GetBottom() - state.height / 2.0 - 3);
        m_pRoleIcon->SetDepth(depth + 0.2);
        m_pRoleIcon->Hide();
        m_pBoardCanvas->AddChild(m_pRoleIcon, LINK_BOARD_PART);
    }

    // Unlike the badge and the score, the figure is not linked to the board canvas here, so
    // ArrangeBoard moves it and ClearPlayer hides it explicitly.
    m_pFigure = CreateCanvas(FIGURE_WIDTH, FIGURE_HEIGHT, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pFigure) {
        m_pFigure->SetSize(FIGURE_WIDTH, FIGURE_HEIGHT);
        m_pFigure->SetDepth(depth + 0.1);
        m_pFigure->SetAngle(0.0);
        m_pFigure->Hide();
    }
    FinishBoard();
}

// A negative chair is ignored and does not empty the seat; that is ClearPlayer's work. The chair
// is stored before RefreshBoard, which returns at once while it is negative, and the turn mark is
// dropped first so that the new player starts on frame 0 or 1.
void CPlayerBoard::SetPlayer(int nChair)
{
    if (nChair < 0) return;
    m_bCleared = false;
    m_bTurnMark = FALSE;
    m_nChair = nChair;
    RefreshBoard();
    ShowGradeOrHide();
    CGameApp* pApp = GetApp();
    if (pApp && pApp->IsMatch()) SetMatchScore(0, 0);
    BindBoardInput();
    if (m_pScore) {
        m_pScore->StopRolling();
        m_pScore->SetValue(0);
        m_pScore->Hide();
    }
    if (m_pBombBadge) m_pBombBadge->Hide();
    Show();
    Changed();
    DrawFigure();
}

void CPlayerBoard::ClearPlayer()
{
    // The seat is empty: the board takes no mouse until the next player's SetPlayer binds it to them again, and
    // keeps no click that would show the player who left. A board so left already stays as it is.
    if (!m_bTurnMark && StaysCleared({m_pBoardCanvas, m_pStatusAnim, m_pStatusImage, m_pRestCount, m_pScore,
                                      m_pBombBadge, m_pRankImage, m_pRoleIcon, m_pFigure}))
        return;
    if (m_pBoardCanvas) {
        for (uint32_t code : {LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_LBUTTON_DOWN,
                              LUMADEX_EVENT_RBUTTON_DOWN})
            m_pBoardCanvas->Unsubscribe(code);
        m_pBoardCanvas->SetInputEnabled(FALSE);
    }
    // The leave event is no longer subscribed, and a hover flag left set would add 1 to the next
    // player's board frame.
    m_bHover = 0;
    HideAndMark(m_pScore);
    HideAndMark(m_pBombBadge);
    HideAndMark(m_pRestCount);
    HideReady();
    HideStatusImage();
    HideRank();
    // Hidden with the board, the role icon would come back with the next player of the seat.
    ShowRole(-1);
    m_bTurnMark = FALSE;
    // From here on RefreshBoard does nothing and FigureValue gives 0 until SetPlayer stores a
    // chair again.
    m_nChair = -1;
    m_bActive = 0;
    ShowAutoPlay(0);
    Hide();
    Changed();
    HideFigure();
    m_bCleared = true;
}

// The player stays seated: the chair, the turn mark, the role icon and the figure are not reset
// here, only the marks of the round.
void CPlayerBoard::ClearRoundMarks()
{
    m_bActive = 0;
    if (m_pScore) {
        m_pScore->SetValue(0);
        HideAndMark(m_pScore);
    }
    HideAndMark(m_pRestCount);
    RefreshBoard();
    HideReady();
    HideRank();
    ShowBombCount(0);
}

void CPlayerBoard::SetTurnMark(BOOL bOn)
{
    // The flag is stored even for an empty seat, where the refresh draws nothing; the next
    // SetPlayer clears it again.
    m_bTurnMark = bOn ? TRUE : FALSE;
    RefreshBoard();
}

void CPlayerBoard::RefreshBoard()
{
    if (m_nChair < 0 || !m_pBoardCanvas) return;
    CGameApp* pApp = GetApp();
    // The turn mark weighs 2 and the hover 1, so a marked board under the mouse shows frame 3, and
    // an unmarked one without the mouse frame 0.
    const uint32_t nFrame = (m_bTurnMark ? 2 : 0) + (m_bHover ? 1 : 0);
    ImageRefState board, avatar;
    FindResource(&board, "PlayerBoardSmall", nFrame);
    const PlayerRecord* pRecord = pApp ? pApp->GetSession().ChairSlot(m_nChair) : nullptr;
    CString strLine;
    bool bAvatar = false;
    if (pRecord) {
        const CString strAvatar = GetAvatarImagePath(GetApp(), pRecord->nCharacterId, AVATAR_TYPE_SMALL);
        bAvatar = !strAvatar.IsEmpty();
        if (bAvatar) FindResource(&avatar, strAvatar, 0);
        // The skin's second line: the silver of a silver room, else the player's score.
        if (pApp) {
            if (pApp->GetSession().IsSilverRoom())
                strLine.Format("银子 %d", pRecord->nSilver);
            else
                strLine.Format("积分 %d", pRecord->nScore);
        }
    }
    // Set before the early return below, so LayoutScoreAndBadge has a current offset even when the
    // plate is not repainted. A surface 200 wide gives 156.
    m_nScoreX = m_pBoardCanvas->GetSurfaceWidth() / 2 + 56;
    // The board drawn as it shows already (the resets and the seat refreshes draw every board again) is left so.
    Drawn drawn = DrawnFrom(board, bAvatar ? &avatar : nullptr, strLine);
    if (drawn == m_drawn) return;
    m_drawn = std::move(drawn);
    m_pBoardCanvas->Clear();
    m_pBoardCanvas->DrawImage(&board, 0, 0, 0, 0, 0.0, 1.0);
    if (bAvatar) {
        const CardPoint at = AvatarSlotCentre();
        // The slot point is the avatar's centre while the image is placed by its corner: an avatar
        // 48 wide starts 24 left of the point.
        m_pBoardCanvas->DrawImage(&avatar, at.x - avatar.width / 2, at.y - avatar.height / 2, -1, -1, 0.0, 1.0);
    }
    m_pBoardCanvas->SetColor(BOARD_NAME_COLOUR, 1.0);
    m_pBoardCanvas->SetFont(14, 400, "宋体");
    const CardPoint name = NameLineCentre();
    DrawName(name.x, name.y);
    if (pRecord && pApp) {
        m_pBoardCanvas->SetColor(BOARD_LINE2_COLOUR, 1.0);
        m_pBoardCanvas->SetFont(BOARD_LINE2_FONT_SIZE, 400, "宋体");
        m_pBoardCanvas->DrawTextCentred(name.x, m_pBoardCanvas->GetSurfaceHeight() * 70 / 100, strLine);
        m_strShownLine = strLine;
    }
    m_pBoardCanvas->Changed();
}

// Collects the inputs of a repaint for comparison with the last one. Whatever RefreshBoard newly
// draws from must be added here as well, or a change in it alone would leave the old picture
// standing. The canvas id is included so that a newly made canvas is painted even if its contents
// would be the same.
CPlayerBoard::Drawn CPlayerBoard::DrawnFrom(const ImageRefState& board, const ImageRefState* pAvatar,
                                            const CString& strLine)
{
    const auto image = [](const ImageRefState& state) {
        return DrawnImage{state.record, state.imageId, state.frame, state.width, state.height};
    };
    Drawn drawn;
    drawn.nCanvas = m_pBoardCanvas->GetId();
    drawn.size[0] = m_pBoardCanvas->GetSurfaceWidth();
    drawn.size[1] = m_pBoardCanvas->GetSurfaceHeight();
    drawn.board = image(board);
    drawn.bAvatar = pAvatar != nullptr;
    if (pAvatar) drawn.avatar = image(*pAvatar);
    const CardPoint avatarAt = AvatarSlotCentre(), nameAt = NameLineCentre();
    drawn.places[0] = avatarAt.x;
    drawn.places[1] = avatarAt.y;
    drawn.places[2] = nameAt.x;
    drawn.places[3] = nameAt.y;
    CGameApp* pApp = GetApp();
    drawn.bApp = pApp != nullptr;
    if (pApp) drawn.strName = pApp->GetSession().GetChairUserName(m_nChair);
    drawn.strLine = strLine;
    return drawn;
}

void CPlayerBoard::ArrangeBoard()
{
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The height setting wins when positive, then the canvas's own height, and 0 without a canvas.
    const int bh = GetInt(SETTING_BOARD_HEIGHT) > 0 ? GetInt(SETTING_BOARD_HEIGHT)
                                                     : (m_pBoardCanvas ? static_cast<int>(m_pBoardCanvas->GetHeight()) : 0);
    int x = w / 2, y = h - bh / 2;
    double angle = 0.0, fx = w / 2.0, fy = h - bh - 135.0;
    switch (m_nSeat) {
    case 1:
        x = bh / 2 - 1;
        y = h / 2;
        angle = 270.0;
        fx = bh - 1 + 67.5;
        fy = h / 2;
        break;
    case 2:
        y = bh / 2;
        fy = bh + 135.0;
        break;
    case 3:
        x = w - bh / 2;
        y = h / 2;
        angle = 90.0;
        fx = w - bh - 67.5;
        fy = h / 2;
        break;
    default:
        break;
    }
    SetAngle(0.0);
    MoveTo(rc.left + x, rc.top + y);
    SetAngle(angle);
    if (m_pFigure) {
        m_pFigure->MoveTo(rc.left + fx, rc.top + fy);
        m_pFigure->Changed();
    }
    Changed();
    PlaceStatusImage();
    PlaceRank();
    // An empty seat has no score to place, so its layout waits for a player.
    if (m_nChair >= 0) LayoutScoreAndBadge();
}

// Places the score on the board and the badge directly to its right; without a score display
// neither is moved.
void CPlayerBoard::LayoutScoreAndBadge()
{
    if (!m_pScore) return;
    CGameApp* pApp = GetApp();
    VeskTableState* pState = GetHeldTableState(pApp);
    // The chair indexes the seat array, so both bounds are tested before the record is read.
    if (pState && m_nChair >= 0 && m_nChair < TABLE_CHAIRS) {
        int32_t nShown = 0;
        std::memcpy(&nShown, reinterpret_cast<const BYTE*>(&pState->seats[m_nChair]) + SEAT_RECORD_SCORE_SHOWN_OFFSET,
                    4);
        // A zero word does not hide the score; it leaves the visibility as the other methods set
        // it.
        if (nShown) m_pScore->Show();
    }
    // The sums below run along the horizontal, so the board is laid flat first and gets its angle
    // back at the end. An early return added in between would leave a side seat's board unturned.
    const double angle = GetAngle();
    SetAngle(0.0);
    // With the board's left at 400, a score 61 wide and an offset of 156, the sum is 596.5 and the
    // score's centre goes to 596.
    const double sx = std::trunc(GetLeft() + m_pScore->GetWidth() / 2 + m_nScoreX + 10.0);
    m_pScore->MoveTo(sx, GetY());
    if (m_pBombBadge) {
        // A hidden score takes no room, so the badge then starts at the point where the score
        // would be centred.
        const double edge = m_pScore->IsVisible() ? m_pScore->GetRight() : sx;
        m_pBombBadge->MoveTo(edge + m_pBombBadge->GetWidth() / 2, GetY());
    }
    SetAngle(angle);
    Changed();
}

void CPlayerBoard::SetScore(int nScore)
{
    if (!m_pScore) return;
    if (nScore == 0) {
        HideAndMark(m_pScore);
        return;
    }
    // Shown and given its value before the layout, which reads the display's visibility, width and
    // right edge.
    m_pScore->Show();
    m_pScore->StopRolling();
    m_pScore->SetValue(nScore);
    LayoutScoreAndBadge();
}

void CPlayerBoard::AddScore(int nDelta)
{
    if (nDelta == 0 || !m_pScore) return;
    m_pScore->Show();
    m_pScore->Changed();
    m_pScore->StopRolling();
    const int v = m_pScore->GetValue();
    CGameApp* pApp = GetApp();
    // A replay sets the new total at once, without a roll and so without the event that follows
    // one.
    if (pApp && pApp->IsReplayMode()) {
        m_pScore->SetValue(v + nDelta);
    } else {
        // The event is addressed to this board, whose OnEvent then repeats the layout for the
        // final number. The layout at the end of this method only serves the time of the roll.
        const EventRecord done = MakeEventRecord(GetId(), EVT_BOARD_SCORE_ROLLED);
        // The added 1 keeps the second argument above zero for small gains: a delta of 3 passes 1,
        // and a delta of 100 passes 21.
        m_pScore->RollTo(v + nDelta, nDelta / 5 + 1, SCORE_ROLL_INTERVAL_MS, &done);
    }
    LayoutScoreAndBadge();
}

// Repaints the badge from nothing on each call, so an earlier count does not show through.
void CPlayerBoard::ShowBombCount(int nCount)
{
    if (!m_pBombBadge) return;
    if (nCount == 0) {
        HideAndMark(m_pBombBadge);
        return;
    }
    m_pBombBadge->Clear();
    ImageRefState state;
    // The picture takes 50 of the canvas's 80 pixels of width; the count starts at 44, slightly
    // over its right edge, and runs into the free part.
    m_pBombBadge->DrawImage(FindResource(&state, "炸弹图标", 0), 0, 0, 50, 30, 0.0, 1.0);
    // Without the pen object the badge still appears, with the picture but no number.
    if (auto* pPen = dynamic_cast<CImageFontText*>(FindObjectByName("DigitPen"))) {
        CString strCount;
        strCount.Format("%d", nCount);
        pPen->DrawString(m_pBombBadge, 44.0, 7.0, strCount, IMAGE_FONT_ALIGN_LEFT);
    }
    m_pBombBadge->Show();
    m_pBombBadge->Changed();
    LayoutScoreAndBadge();
}

// Places count from 1 and frames from 0, so place 4 shows frame 3 and place 5 hides the picture.
// The picture is made on the first valid rank and reused afterwards; HideRank only hides it.
void CPlayerBoard::ShowRank(int nRank)
{
    if (nRank < 1 || nRank > RANK_COUNT) {
        HideRank();
        return;
    }
    ImageRefState state;
    FindResource(&state, RANK_IMAGE, static_cast<uint32_t>(nRank - 1));
    if (!m_pRankImage) {
        m_pRankImage = CreatePicture(&state);
        if (!m_pRankImage) return;
        m_pRankImage->SetSize(state.width, state.height);
        m_pRankImage->SetTopLayer();
        m_pRankImage->SetDepth(BOARD_MARK_DEPTH);
    }
    m_pRankImage->SetFrame(static_cast<uint32_t>(nRank - 1));
    PlaceRank();
    m_pRankImage->Show();
    m_pRankImage->Changed();
    CGameApp* pApp = GetApp();
    // When the user is only looking on, a rank at seat 0 also passes 0 to the view's action
    // buttons.
    if (m_nSeat == 0 && pApp && pApp->IsLookOn())
        if (auto* pView = dynamic_cast<CCardTableView*>(FindObjectByName("MainGame"))) pView->ShowActionButtons(0);
}

void CPlayerBoard::HideRank() { HideAndMark(m_pRankImage); }

// On a table 1000 by 700 the rank's place is (500, 600) for seat 0, (95, 350) for seat 1, (500,
// 100) for seat 2 and (905, 350) for seat 3, before the table's corner is added.
void CPlayerBoard::PlaceRank()
{
    if (!m_pRankImage) return;
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = w / 2, y = h - 100;
    if (m_nSeat == 1) {
        x = 95;
        y = h / 2;
    } else if (m_nSeat == 2) {
        y = 100;
    } else if (m_nSeat == 3) {
        x = w - 95;
        y = h / 2;
    }
    m_pRankImage->MoveTo(rc.left + x, rc.top + y);
    m_pRankImage->Changed();
}

void CPlayerBoard::ShowRole(int nRole)
{
    if (!m_pRoleIcon) return;
    if (nRole < 0 || nRole >= ROLE_COUNT) {
        HideAndMark(m_pRoleIcon);
        return;
    }
    // The role number is the frame number, with no shift as there is for the rank.
    m_pRoleIcon->SetFrame(static_cast<uint32_t>(nRole));
    m_pRoleIcon->Show();
    m_pRoleIcon->Changed();
}

void CPlayerBoard::DrawFigure()
{
    const int nFigure = FigureValue();
    // Character values 0 and 1 have no large figure, and without the main game object none is
    // drawn either.
    if (nFigure == 0 || nFigure == 1 || !GetMainGameObject(GetApp()) || !m_pFigure) return;
    const CString strImage = GetAvatarImagePath(GetApp(), nFigure, AVATAR_TYPE_FIGURE);
    if (strImage.IsEmpty()) return;
    ImageRefState state;
    FindResource(&state, strImage, 0);
    m_pFigure->Clear();
    m_pFigure->DrawImage(&state, 0, 0, FIGURE_WIDTH, FIGURE_HEIGHT, 0.0, 1.0);
    m_pFigure->Show();
    m_pFigure->Changed();
}

void CPlayerBoard::HideFigure() { HideAndMark(m_pFigure); }

BOOL CPlayerBoard::IsFigureVisible() { return m_pFigure && m_pFigure->IsVisible(); }

// Places the status picture by seat, table width and whether the figure is visible at the time of
// the call. For seats 0 and 2 a visible figure pushes the picture 127 to the right of the middle,
// level with the figure's centre, so that it does not cover the figure's middle.
void CPlayerBoard::PlaceStatusImage()
{
    if (!m_pStatusImage) return;
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int bh = GetInt(SETTING_BOARD_HEIGHT);
    // The distance from the table's edge grows with the face height: a setting of 131 gives 200,
    // and 132 gives 222.
    const int d = GetInt(SETTING_FACE_HEIGHT) >= 132 ? 222 : 200;
    const BOOL bFigure = IsFigureVisible();
    int x = w / 2, y = h - d;
    switch (m_nSeat) {
    case 0:
        if (bFigure) {
            x = w / 2 + 127;
            y = h - bh - 135;
        }
        break;
    case 1:
        x = w <= 1400 ? d - 20 : d;
        y = h / 2;
        break;
    case 2:
        if (bFigure) {
            x = w / 2 + 127;
            y = bh + 135;
        } else {
            // With a distance of 200, a table 1000 wide gives 185, one 1200 wide gives 170 and one
            // 1600 wide the full 200.
            y = w <= 1000 ? d - 15 : (w <= 1400 ? d - 30 : d);
        }
        break;
    default:
        x = w <= 1400 ? w - d + 20 : w - d;
        y = h / 2;
        break;
    }
    m_pStatusImage->MoveTo(rc.left + x, rc.top + y);
    m_pStatusImage->Changed();
}

CardPoint CPlayerBoard::GetClockPoint(int nMode)
{
    // The game knows no third mode for the own seat.
    return CCardPlayerBoard::GetClockPoint(nMode == 1 ? 1 : 0);
}

void CPlayerBoard::PlaceRestCount(int x, int y)
{
    if (m_nSeat == 0) return;
    CCardPlayerBoard::PlaceRestCount(x, y);
}
