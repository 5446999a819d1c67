/*
 * Draws and places the name board of one seat, together with a picture over the avatar slot, a
 * status image on the table and a count of remaining cards. BuildPlayerBoard makes the parts once
 * and leaves them hidden; SetPlayer then ties the board to a chair, redraws it, binds its mouse
 * input and shows it, and ClearPlayer undoes that. The seat decides where things stand and the
 * chair decides whose data is read, with -1 for nobody. RefreshBoard repaints the canvas from the
 * active and hover flags, so code that changes a flag calls it afterwards. The cleared flag lets
 * repeated clears return early, and methods that set up or show something drop it.
 */
#include "game/view/CardPlayerBoard.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/TimedAnimations.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/view/CardSpriteBase.h"
#include "game/view/GameViewBase.h"
#include "platform/base/CodePage.h"

namespace {

constexpr char BOARD_IMAGE[] = "PlayerBoardSmall";
constexpr COLORREF CARD_TIER_NAME_COLOUR = 0xFAE5;
constexpr int NAME_FONT_SIZE = 14;

// Plays the frames of a multi-frame image without end.
void LoopFrames(CServiceObject* pOwner, CPictureObject* pPicture)
{
    // A single frame or a total delay of zero gives nothing to play, so such a picture stays still
    // and no timer is started.
    if (pPicture && pPicture->GetFrameCount() > 1 && pPicture->GetTotalDelay() > 0)
        pOwner->PlayFrames(pPicture, FRAMES_LOOP, -1, 0, 0, nullptr);
}

// The table view's name among the scene's objects.
constexpr char TABLE_VIEW_NAME[] = "MainGame";

// Whether the object or anything linked beneath it shows.
bool AnyShown(CEngineObject* pObject)
{
    // Both the overridable answer and the engine object's own are asked, since a derived class may
    // report something other than its own state. Either one counts as shown.
    if (pObject->IsVisible() || pObject->CEngineObject::IsVisible()) return true;
    for (const ChildLink& link : pObject->GetChildLinks())
        if (link.child && AnyShown(link.child)) return true;
    return false;
}

} // namespace

CGameApp* CCardPlayerBoard::GetApp()
{
    return m_pApp;
}

RECT CCardPlayerBoard::TableRect()
{
    // The view is the first object of the scene by that name, found by walking them all. Objects are named as they
    // are made, and a later one comes after it in that walk: the one found stays the answer while it is there under
    // that name.
    CEngineObject* pView = m_nTableViewId ? FindObjectById(m_nTableViewId) : nullptr;
    if (!pView || !pView->GetName() || std::strcmp(pView->GetName(), TABLE_VIEW_NAME) != 0) {
        pView = FindObjectByName(TABLE_VIEW_NAME);
        // Zero stands for no view found, so the next call searches by name again.
        m_nTableViewId = pView ? pView->GetId() : 0;
    }
    if (auto* p = dynamic_cast<CGameViewBase*>(pView)) return p->GetTableRect();
    // Without a table view the whole drawing area serves as the table, so the placing methods
    // still get a rectangle.
    return RECT{0, 0, GetViewWidth(), GetViewHeight()};
}

int CCardPlayerBoard::ChairCount()
{
    CGameApp* pApp = GetApp();
    // Any count other than 3, and a missing application, is treated as four chairs.
    return pApp && pApp->GetChairCount() == 3 ? 3 : 4;
}

int CCardPlayerBoard::MatchGrade()
{
    CGameApp* pApp = GetApp();
    // -1 means no grade: no application, no match, or no chair on this board. ShowGradeOrHide
    // hides the picture for it.
    if (!pApp || !pApp->IsMatch() || m_nChair < 0) return -1;
    return pApp->GetSession().GetMatchChairValue(m_nChair, TRUE);
}

uint32_t CCardPlayerBoard::OnEvent(const EventRecord* record)
{
    // Hover events come from the board's own subscriptions in BindBoardInput. They are still
    // passed on to the base class after the repaint.
    if (record && (record->code == EVT_BOARD_HOVER_ON || record->code == EVT_BOARD_HOVER_OFF)) {
        m_bHover = record->code == EVT_BOARD_HOVER_ON;
        RefreshBoard();
    }
    return CPanelObject::OnEvent(record);
}

bool CCardPlayerBoard::MakeBoardCanvas(int nSeat)
{
    m_bCleared = false;
    m_nSeat = nSeat;
    ImageRefState board;
    FindResource(&board, BOARD_IMAGE, 0);
    // The surface is at least 1 by 1, so an image of zero size does not ask for an empty canvas.
    m_pBoardCanvas = CreateCanvas(std::max(board.width, 1), std::max(board.height, 1), IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pBoardCanvas) return false;
    m_pBoardCanvas->SetSize(board.width, board.height);
    return true;
}

// Needs the canvas from MakeBoardCanvas, which it uses unchecked; BuildPlayerBoard stops early
// when that failed. The count is an object of its own and not a child of the canvas, so it is
// placed, hidden and tested for visibility separately.
void CCardPlayerBoard::MakeRestCountAndStatusAnim()
{
    const double depth = BOARD_DEPTH + 0.1;
    ImageRefState state;
    m_pRestCount = new CNumberDisplay();
    AddObject(m_pRestCount);
    m_pRestCount->CreateDigits("digit_restcard", 0);
    m_pRestCount->AddGlyph("张", FindResource(&state, "word_zhang", 0));
    m_pRestCount->SetSuffix("张");
    m_pRestCount->SetDepth(depth);
    m_pRestCount->Hide();
    m_pStatusAnim = CreatePicture(FindResource(&state, "animation_AutoPlay", 0));
    // The board works without this picture: the pointer stays null, and the methods that use it
    // test for that.
    if (!m_pStatusAnim) return;
    m_pStatusAnim->SetSize(state.width, state.height);
    // In place of the avatar.
    const CardPoint at = AvatarSlotCentre();
    // AvatarSlotCentre is relative to the canvas, so the canvas's left and top are added to get a
    // scene position before the picture is linked as a child.
    m_pStatusAnim->MoveTo(m_pBoardCanvas->GetLeft() + at.x, m_pBoardCanvas->GetTop() + at.y);
    m_pStatusAnim->SetDepth(depth);
    m_pStatusAnim->Hide();
    m_pBoardCanvas->AddChild(m_pStatusAnim, LINK_BOARD_PART);
}

void CCardPlayerBoard::FinishBoard()
{
    m_pBoardCanvas->SetTopLayer();
    m_pBoardCanvas->SetDepth(BOARD_DEPTH);
    m_pBoardCanvas->SetColor(0xFFFFFF, 1.0);
    SetBody(m_pBoardCanvas, LINK_BODY);
    CString strName;
    strName.Format("玩家姓名板%d", m_nSeat);
    SetName(strName);
    // Stays hidden until SetPlayer gives the board a chair.
    Hide();
}

void CCardPlayerBoard::BuildPlayerBoard(int nSeat)
{
    if (!MakeBoardCanvas(nSeat)) return;
    MakeRestCountAndStatusAnim();
    FinishBoard();
}

// Hover events are sent to this board, while the mouse buttons go to the main game object with the
// user id of the chair's player. The chair must therefore be set before this runs.
void CCardPlayerBoard::BindBoardInput()
{
    m_bCleared = false;
    if (!m_pBoardCanvas) return;
    CGameApp* pApp = GetApp();
    const int nUserId = pApp ? pApp->GetSession().GetChairUserId(m_nChair) : 0;
    CMainGameBase* pRoot = GetMainGameObject(GetApp());
    const uint32_t nRoot = pRoot ? pRoot->GetId() : 0;
    // Going through uint32_t keeps a negative id from being sign-extended if EventParam is wider
    // than 32 bits.
    const EventParam user = static_cast<EventParam>(static_cast<uint32_t>(nUserId));
    const EventSubscription binds[] = {
        {LUMADEX_EVENT_MOUSE_ENTER, MakeEventRecord(GetId(), EVT_BOARD_HOVER_ON)},
        {LUMADEX_EVENT_MOUSE_LEAVE, MakeEventRecord(GetId(), EVT_BOARD_HOVER_OFF)},
        {LUMADEX_EVENT_LBUTTON_DOWN, MakeEventRecord(nRoot, EVT_ROOT_SHOW_PLAYER_DETAILS, user, 0)},
        {LUMADEX_EVENT_RBUTTON_DOWN, MakeEventRecord(nRoot, EVT_ROOT_CLOSE_PLAYER_DETAILS, user, 0)},
    };
    // The board set again for the player it is bound to (every seat refresh sets every board): unbound and bound
    // again, the canvas would keep the same subscriptions in the same order and take input as it does, marked
    // changed.
    if (IsBoundAs(binds)) {
        m_pBoardCanvas->Changed();
        return;
    }
    // The old subscriptions go first. Otherwise a click could still send the previous player's id
    // beside the new one.
    for (const EventSubscription& b : binds)
        m_pBoardCanvas->Unsubscribe(b.code);
    for (const EventSubscription& b : binds)
        m_pBoardCanvas->Bind(b.code, b.templ.receiver, b.templ.code, b.templ.param1, b.templ.param2);
}

// Tells whether binding again would leave the subscription list as it is. The four bindings must
// be the last four entries, in order and with equal receiver, code and parameters. With six
// entries, the first two may hold none of the four codes and the last four are compared one by
// one. After ClearPlayer has removed the mouse-enter entry this fails, so the next SetPlayer binds
// afresh.
bool CCardPlayerBoard::IsBoundAs(const EventSubscription (&binds)[BOARD_BINDS])
{
    // Input on, and no child that a binding reaches: binding changes nothing but the list.
    GeometryBlock g{};
    m_pBoardCanvas->GetGeometry(&g);
    if (!(g.flags & OBJECT_FLAG_INPUT)) return false;
    for (const ChildLink& link : m_pBoardCanvas->GetChildLinks())
        if (link.flags & (LINK_INPUT_ENABLE | LINK_INPUT_SUBSCRIPTIONS)) return false;
    // The bindings last, in their order, and no other subscription of their codes.
    const std::list<EventSubscription>& subs = m_pBoardCanvas->GetSubscriptions().GetAll();
    // Also keeps the unsigned subtraction below from wrapping round on a short list.
    if (subs.size() < BOARD_BINDS) return false;
    auto it = subs.begin();
    for (size_t n = subs.size() - BOARD_BINDS; n > 0; --n, ++it)
        for (const EventSubscription& b : binds)
            if (it->code == b.code) return false;
    for (const EventSubscription& b : binds) {
        const EventRecord& t = it->templ;
        if (!IsInputEventCode(b.code) || it->code != b.code || t.receiver != b.templ.receiver ||
            t.code != b.templ.code || t.param1 != b.templ.param1 || t.param2 != b.templ.param2)
            return false;
        ++it;
    }
    return true;
}

void CCardPlayerBoard::ShowGradeOrHide()
{
    // The grade is the resting state of the picture that auto-play and offline also use, so this
    // is where it returns when they are switched off.
    if (!m_pStatusAnim) return;
    const int nGrade = MatchGrade();
    if (nGrade >= 0) {
        ImageRefState state;
        m_pStatusAnim->SetImage(FindResource(&state, "bit_Duan", static_cast<uint32_t>(nGrade)), TRUE);
        m_pStatusAnim->SetFrame(static_cast<uint32_t>(nGrade));
        // Full alpha is restored because a blink stopped halfway may have left the picture partly
        // transparent.
        m_pStatusAnim->SetAlpha(1.0);
        m_pStatusAnim->Show();
    } else {
        m_pStatusAnim->SetAlpha(1.0);
        m_pStatusAnim->Hide();
    }
    m_pStatusAnim->Changed();
}

void CCardPlayerBoard::SetPlayer(int nChair)
{
    // A negative chair is ignored and does not clear the board; ClearPlayer is the call for that.
    if (nChair < 0) return;
    m_bCleared = false;
    // The chair is stored first because the repaint, the grade and the input binding below all
    // read it.
    m_nChair = nChair;
    RefreshBoard();
    ShowGradeOrHide();
    BindBoardInput();
    Show();
    Changed();
}

// True when a clear would change nothing. The flag alone is not enough: PlaceRestCount, for one,
// shows the count without dropping it, so the parts are tested for visibility as well. Null parts
// are skipped.
bool CCardPlayerBoard::StaysCleared(std::initializer_list<CEngineObject*> parts)
{
    if (!m_bCleared || m_nChair >= 0 || m_bActive || m_bHover || AnyShown(this)) return false;
    for (CEngineObject* p : parts)
        if (p && AnyShown(p)) return false;
    return true;
}

void CCardPlayerBoard::ClearPlayer()
{
    if (StaysCleared({m_pBoardCanvas, m_pStatusAnim, m_pStatusImage, m_pRestCount})) return;
    if (m_pBoardCanvas) m_pBoardCanvas->Unsubscribe(LUMADEX_EVENT_MOUSE_ENTER);
    HideReady();
    HideStatusImage();
    if (m_pRestCount) {
        m_pRestCount->Hide();
        m_pRestCount->Changed();
    }
    // The chair is dropped before ShowAutoPlay(0), which falls back to the grade picture. With the
    // chair still set, a match would show the grade here instead of hiding it.
    m_nChair = -1;
    m_bActive = 0;
    ShowAutoPlay(0);
    Hide();
    Changed();
    // Set last, because ShowAutoPlay above resets the flag.
    m_bCleared = true;
}

void CCardPlayerBoard::ClearRoundMarks()
{
    // The player stays on the board; only the active mark and the remaining count go.
    m_bActive = 0;
    if (m_pRestCount) {
        m_pRestCount->Hide();
        m_pRestCount->Changed();
    }
    RefreshBoard();
}

void CCardPlayerBoard::DrawName(int x, int y)
{
    CGameApp* pApp = GetApp();
    if (!pApp || !m_pBoardCanvas) return;
    char szName[BOARD_NAME_SIZE];
    // The name is shortened into a local buffer, and the session's own name stays as it was.
    ShortenName(pApp->GetSession().GetChairUserName(m_nChair), szName);
    m_pBoardCanvas->DrawTextCentred(x, y, szName);
}

void CCardPlayerBoard::RefreshBoard()
{
    if (m_nChair < 0 || !m_pBoardCanvas) return;
    // The order is the layering: the surface is emptied, then the frame is drawn, then the name on
    // top of it.
    m_pBoardCanvas->Clear();
    // Active wins over hover: frame 1 for an active board even under the mouse, frame 2 for hover
    // alone, frame 0 otherwise.
    const uint32_t nFrame = m_bActive ? 1 : (m_bHover ? 2 : 0);
    ImageRefState state;
    m_pBoardCanvas->DrawImage(FindResource(&state, BOARD_IMAGE, nFrame), 0, 0, 0, 0, 0.0, 1.0);
    m_nScoreX = m_pBoardCanvas->GetSurfaceWidth() / 2 + 56;
    m_pBoardCanvas->SetColor(CARD_TIER_NAME_COLOUR, 1.0);
    m_pBoardCanvas->SetFont(NAME_FONT_SIZE, 400, "宋体");
    const CardPoint at = NameLineCentre();
    DrawName(at.x, at.y);
    m_pBoardCanvas->Changed();
}

// Relative to the canvas, not to the scene. Without a canvas the height counts as zero.
CardPoint CCardPlayerBoard::AvatarSlotCentre()
{
    const int h = m_pBoardCanvas ? m_pBoardCanvas->GetSurfaceHeight() : 0;
    return {BOARD_AVATAR_SLOT_LEFT + BOARD_AVATAR_SLOT_SIZE / 2, h / 2};
}

CardPoint CCardPlayerBoard::NameLineCentre()
{
    const int w = m_pBoardCanvas ? m_pBoardCanvas->GetSurfaceWidth() : 0;
    const int h = m_pBoardCanvas ? m_pBoardCanvas->GetSurfaceHeight() : 0;
    // Horizontally the middle between the left text edge and the right margin, vertically 33
    // percent down. The multiplication comes first because 33 / 100 is zero in integers; a height
    // of 60 gives 19.
    return {(BOARD_TEXT_LEFT + w - BOARD_TEXT_RIGHT_MARGIN) / 2, h * 33 / 100};
}

// Puts the board against its seat's edge of the table. With a table height of 700 and a board
// height of 60, seat 0 gets y = 670; seat 1 gets x = 29 and y = 350, turned to 270 degrees. The
// side boards are turned a quarter, so it is still half the board's height that keeps them off the
// edge. Seat 0, and seat 2 of four, keep their current angle.
void CCardPlayerBoard::ArrangeBoard()
{
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int bh = m_pBoardCanvas ? static_cast<int>(m_pBoardCanvas->GetHeight()) : 0;
    // Three chairs: seat 1 on the left, seat 2 on the right.
    const bool bThree = ChairCount() == 3;
    int x = w / 2, y = h - bh / 2;
    double angle = GetAngle();
    if (m_nSeat == 1) {
        x = bh / 2 - 1;
        y = h / 2;
        angle = 270.0;
    } else if (m_nSeat == 2 && !bThree) {
        y = bh / 2;
    } else if (m_nSeat == 3 || (m_nSeat == 2 && bThree)) {
        x = w - bh / 2;
        y = h / 2;
        angle = 90.0;
    }
    // Positions are computed unrotated, then the board turns around its centre.
    SetAngle(0.0);
    MoveTo(rc.left + x, rc.top + y);
    SetAngle(angle);
    Changed();
    // The status image is not a child of the board and has its own position, so it has to be moved
    // whenever the board is arranged.
    PlaceStatusImage();
}

void CCardPlayerBoard::PlaceStatusImage()
{
    if (!m_pStatusImage) return;
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The distance from the table edge grows with the card face, 222 from a height of 132 on and
    // 200 below. The branches then trim it for narrow tables: with 200 and a width of 1200, seat 1
    // gets x = 180 and the right seat x = 1020. For seat 2 of four, y is 185 up to width 1000, 170
    // up to 1400 and 200 beyond.
    const int d = GetInt(SETTING_FACE_HEIGHT) >= 132 ? 222 : 200;
    const bool bThree = ChairCount() == 3;
    int x = w / 2, y = h - d;
    if (m_nSeat == 1) {
        x = w <= 1400 ? d - 20 : d;
        y = h / 2;
    } else if (m_nSeat == 2 && !bThree) {
        y = w <= 1000 ? d - 15 : (w <= 1400 ? d - 30 : d);
    } else if (m_nSeat == 3 || (m_nSeat == 2 && bThree)) {
        x = w <= 1400 ? w - d + 20 : w - d;
        y = h / 2;
    }
    m_pStatusImage->MoveTo(rc.left + x, rc.top + y);
    m_pStatusImage->Changed();
}

void CCardPlayerBoard::SetActive(int bFlag)
{
    // Reduced to 0 or 1, so any nonzero argument means active.
    m_bActive = bFlag ? 1 : 0;
    RefreshBoard();
}

void CCardPlayerBoard::ShowReady() { ShowStatusImage("animation_Ready"); }

// Ready and the other status images share one picture object, so this hides whichever of them is
// showing.
void CCardPlayerBoard::HideReady() { HideStatusImage(); }

// The picture is made on first use and reused afterwards. If it cannot be made, the pointer stays
// null and a later call tries again.
void CCardPlayerBoard::ShowStatusImage(const char* pszImageName)
{
    m_bCleared = false;
    ImageRefState state;
    FindResource(&state, pszImageName, 0);
    if (!m_pStatusImage) {
        m_pStatusImage = CreatePicture(&state);
        if (!m_pStatusImage) return;
        m_pStatusImage->SetTopLayer();
        m_pStatusImage->SetDepth(BOARD_MARK_DEPTH);
    } else {
        // The previous image's frame timer is stopped before the swap. Left running, it would go
        // on stepping frames on the new image.
        StopTimedEventsOf(m_pStatusImage->GetId());
        m_pStatusImage->SetImage(&state, TRUE);
        m_pStatusImage->SetFrame(0);
    }
    m_pStatusImage->SetSize(state.width, state.height);
    PlaceStatusImage();
    m_pStatusImage->Show();
    m_pStatusImage->Changed();
    LoopFrames(this, m_pStatusImage);
}

void CCardPlayerBoard::HideStatusImage()
{
    if (!m_pStatusImage) return;
    // Stops the frame loop, so that a hidden picture is not animated.
    StopTimedEventsOf(m_pStatusImage->GetId());
    m_pStatusImage->Hide();
    m_pStatusImage->Changed();
}

// Gives the clock's point in the same coordinates as the table rectangle. The side seats stay at
// half height, 180 in from their edge. Seat 2 of four is centred, with y = 185 below width 1000,
// 170 from 1000 to 1400 and 180 above.
CardPoint CCardPlayerBoard::GetClockPoint(int nMode)
{
    const RECT rc = TableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const bool bThree = ChairCount() == 3;
    int x = w / 2, y = h / 2;
    if (m_nSeat == 1) {
        x = 180;
    } else if (m_nSeat == 2 && !bThree) {
        y = w < 1000 ? 185 : (w <= 1400 ? 170 : 180);
    } else if (m_nSeat == 3 || (m_nSeat == 2 && bThree)) {
        x = w - 180;
    } else {
        CGameApp* pApp = GetApp();
        if (pApp && pApp->IsLookOn())
            x = w / 2;
        else
            x = nMode == 1 ? w / 2 - 80 : (nMode == 2 ? w / 2 - 200 : w / 2 - 160);
        // Above the hand and the board: height 700, face 100 and board 60 give 492.
        y = h - GetInt(SETTING_FACE_HEIGHT) - GetInt(SETTING_BOARD_HEIGHT) - 48;
    }
    return {rc.left + x, rc.top + y};
}

// The destination needs room for at least 11 bytes: up to eight of the name, two dots and the
// terminator. A null source gives an empty string.
void CCardPlayerBoard::ShortenName(const char* pszSource, char* pszDest)
{
    if (!pszDest) return;
    pszDest[0] = 0;
    if (!pszSource) return;
    const size_t n = strnlen(pszSource, BOARD_NAME_SIZE);
    // Up to nine bytes are copied whole, with their terminator. From ten on the name is cut, so
    // "abcdefghij" becomes "abcdefgh..".
    if (n < 10) {
        std::memcpy(pszDest, pszSource, n + 1);
        return;
    }
    // Eight bytes, or seven where the eighth would be the lead byte of a two-byte character.
    size_t cut = 0;
    while (cut < 8) {
        const size_t step = IsGbkLeadByte(static_cast<unsigned char>(pszSource[cut])) ? 2 : 1;
        // One single-byte character followed by two-byte ones moves the cut to 1, 3, 5 and 7; the
        // next step would reach 9, so it stops at 7 and splits no character.
        if (cut + step > 8) break;
        cut += step;
    }
    std::memcpy(pszDest, pszSource, cut);
    // Three bytes, so the terminator is copied along with the dots.
    std::memcpy(pszDest + cut, "..", 3);
}

// Neither argument is used here; the call just repaints the board.
void CCardPlayerBoard::SetMatchScore(int /*nScore*/, int /*nExtra*/) { RefreshBoard(); }

void CCardPlayerBoard::ShowStatusAnimation(const char* pszImage, int bOn)
{
    m_bCleared = false;
    if (!m_pStatusAnim) return;
    // Stops the loop and the blink of the previous animation before the picture gets another image
    // or returns to the grade.
    StopTimedEventsOf(m_pStatusAnim->GetId());
    if (!bOn) {
        // Switching off does not simply hide the picture: in a match the player's grade comes back
        // in its place.
        ShowGradeOrHide();
        return;
    }
    ImageRefState state;
    m_pStatusAnim->SetImage(FindResource(&state, pszImage, 0), TRUE);
    m_pStatusAnim->SetFrame(0);
    m_pStatusAnim->Show();
    m_pStatusAnim->Changed();
    LoopFrames(this, m_pStatusAnim);
    BlinkAlpha(m_pStatusAnim, 0.1, 3, 200, 1.0, 0.3, nullptr);
}

void CCardPlayerBoard::ShowAutoPlay(int bOn) { ShowStatusAnimation("animation_AutoPlay", bOn); }

void CCardPlayerBoard::ShowOffline(int bOn)
{
    // The flag is kept apart from the picture, which auto-play can take over at any time.
    m_bOffline = bOn ? 1 : 0;
    ShowStatusAnimation("animation_Offline", bOn);
}

void CCardPlayerBoard::HideStatusAnim()
{
    if (!m_pStatusAnim) return;
    m_pStatusAnim->Hide();
    m_pStatusAnim->Changed();
}

// Sets the number but does not itself show it; PlaceRestCount does that. Zero or less hides the
// display and leaves its old value.
void CCardPlayerBoard::SetRestCount(int nCount)
{
    if (!m_pRestCount) return;
    if (nCount <= 0) {
        m_pRestCount->Hide();
    } else {
        m_pRestCount->SetValue(nCount);
    }
    m_pRestCount->Changed();
}

void CCardPlayerBoard::PlaceRestCount(int x, int y)
{
    if (!m_pRestCount) return;
    m_pRestCount->MoveTo(x, y);
    // Shows the count unconditionally, so a caller must not place it after a count of zero, or the
    // old number would reappear.
    m_pRestCount->Show();
    m_pRestCount->Changed();
}

// The width is cut to whole units, and is 0 while no count display exists.
int CCardPlayerBoard::GetRestCountWidth() { return m_pRestCount ? static_cast<int>(m_pRestCount->GetWidth()) : 0; }

int CCardPlayerBoard::GetRestCountHeight() { return m_pRestCount ? static_cast<int>(m_pRestCount->GetHeight()) : 0; }
