/*
 * Gives a card its picture, its size class and its place at the table, through virtual functions
 * that a game's own sprite can replace. Create makes the picture and ties its input to the view,
 * and LoadSizeSet picks the images' sizes from the table's width. UpdateImage then reads the
 * fields, asks the point function for the state and passes everything to ShowImage. Changing a
 * field shows nothing by itself, so Raise, RaiseWithTime and Lower end with UpdateImage, which
 * does nothing until there is a picture.
 */
#include "game/view/CardSpriteBase.h"

#include <algorithm>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/scene/PictureObject.h"
#include "game/view/GameViewBase.h"

namespace {

constexpr char BACK_71[] = "牌背面71x96";
constexpr char BACK_50[] = "牌背面50x68";

struct SizeSet {
    int32_t nClass;
    const char* pszFaceBack;
    const char* pszSmallBack;
    const char* pszFace;
    const char* pszSmallFace;
};

// Kept in class order, because SizeSetOf finds a row by its position and not by nClass.
const SizeSet SIZE_SETS[] = {
    {1, "牌背面71x96", "牌背面50x68", "牌正面71x96", "牌正面50x68"},
    {2, "牌背面82x110", "牌背面50x68", "牌正面82x110", "牌正面50x68"},
    {3, "牌背面98x132", "牌背面71x96", "牌正面98x132", "牌正面71x96"},
};

// Classes outside 1 to 3 are clamped, so a sprite whose class is still 0 uses the first row.
const SizeSet& SizeSetOf(int32_t nClass)
{
    return SIZE_SETS[std::clamp(nClass, 1, 3) - 1];
}

// The card a sprite raises its input events at.
constexpr uint32_t CARD_INPUTS[][2] = {
    {LUMADEX_EVENT_LBUTTON_DOWN, EVT_CARD_LBUTTON_DOWN}, {LUMADEX_EVENT_LBUTTON_UP, EVT_CARD_LBUTTON_UP},
    {LUMADEX_EVENT_RBUTTON_DOWN, EVT_CARD_RBUTTON_DOWN}, {LUMADEX_EVENT_DRAG, EVT_CARD_DRAG},
    {LUMADEX_EVENT_MOUSE_ENTER, EVT_CARD_ENTER},         {LUMADEX_EVENT_MOUSE_LEAVE, EVT_CARD_LEAVE},
};

// The margin between a hand and its board.
constexpr int32_t HAND_MARGIN = 12;

} // namespace

// The view must exist under its name before this runs: its id is bound into the inputs here, and 0
// is bound when it is not found.
void CCardSpriteBase::Create()
{
    ImageRefState state;
    FindResource(&state, BACK_71, 0);
    m_nFaceWidth = state.width;
    m_nFaceHeight = state.height;
    FindResource(&state, BACK_50, 0);
    m_nSmallWidth = state.width;
    m_nSmallHeight = state.height;
    // The state now holds the small back from the second lookup, so the picture starts as a small
    // card.
    m_pPicture = CreatePicture(&state);
    // Without a picture the view is not looked up either.
    if (!m_pPicture) return;
    m_pPicture->SetSize(state.width, state.height);
    SetBody(m_pPicture, LINK_BODY);
    m_pView = FindObjectByName("MainGame");
    const uint32_t nView = m_pView ? m_pView->GetId() : 0;
    for (const auto& input : CARD_INPUTS)
        m_pPicture->Bind(input[0], nView, input[1], ToEventParam(this), 0);
}

uint32_t CCardSpriteBase::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_CARD_MOVE_DONE) {
        m_bMoving = FALSE;
        UpdateImage();
        return 1;
    }
    return CPanelObject::OnEvent(record);
}

// The second remainder brings negative ids into range: -1 gives the last frame, and an id equal to
// CARD_FACE_FRAMES gives 0.
int32_t CCardSpriteBase::GetFaceIndex(int32_t nCardId)
{
    return ((nCardId % CARD_FACE_FRAMES) + CARD_FACE_FRAMES) % CARD_FACE_FRAMES;
}

// Asks the view first and searches from this sprite when the view is absent or of another type.
RECT CCardSpriteBase::TableRect()
{
    if (auto* pView = dynamic_cast<CGameViewBase*>(m_pView)) return pView->GetTableRect();
    return FindTableRect(this);
}

// Any count other than 3 is taken as 4, as is a sprite without an application, so the layouts have
// two cases to handle.
int CCardSpriteBase::ChairCount()
{
    const int n = m_pApp ? m_pApp->GetChairCount() : 4;
    return n == 3 ? 3 : 4;
}

// Widths up to 1000 give class 1, 1001 to 1400 class 2, and wider ones class 3. The picture is
// left on the large back without being resized, so UpdateImage has to follow to show the card
// properly.
void CCardSpriteBase::LoadSizeSet()
{
    const RECT rc = TableRect();
    const int32_t w = rc.right - rc.left;
    m_nSizeClass = w <= 1000 ? 1 : (w <= 1400 ? 2 : 3);
    const SizeSet& set = SizeSetOf(m_nSizeClass);
    ImageRefState state;
    FindResource(&state, set.pszSmallBack, 0);
    m_nSmallWidth = state.width;
    m_nSmallHeight = state.height;
    // Looked up last, since the state is reused and must hold the large back for the picture and
    // the face size below.
    FindResource(&state, set.pszFaceBack, 0);
    if (m_pPicture) {
        m_pPicture->SetImage(&state, FALSE);
        m_pPicture->SetFrame(0);
    }
    m_nFaceWidth = state.width;
    m_nFaceHeight = state.height;
}

// The target is set together with the position, so the fields agree with where the card is drawn.
// Changed comes last to cover all the settings in one redraw.
void CCardSpriteBase::ShowImage(const char* pszName, uint32_t nFrame, int32_t w, int32_t h, double angle,
                                double alpha, CardPoint pt, double depth)
{
    if (!m_pPicture) return;
    ImageRefState state;
    FindResource(&state, pszName, nFrame);
    m_pPicture->SetImage(&state, FALSE);
    m_pPicture->SetFrame(nFrame);
    m_pPicture->SetSize(w, h);
    m_pPicture->SetAngle(angle);
    m_pPicture->SetAlpha(alpha);
    m_pPicture->SetDepth(depth);
    m_nTargetX = pt.x;
    m_nTargetY = pt.y;
    MoveTo(pt.x, pt.y);
    Show();
    Changed();
}

void CCardSpriteBase::UpdateImage()
{
    if (!m_pPicture) return;
    const SizeSet& set = SizeSetOf(m_nSizeClass);
    const BOOL bFace = m_bFaceKnown && HasValidCard();
    const uint32_t nFrame = bFace ? static_cast<uint32_t>(GetFaceIndex(m_nCardId)) : 0;
    switch (m_nState) {
    case SPRITE_STATE_DECK:
        ShowImage(set.pszSmallBack, 0, m_nSmallWidth, m_nSmallHeight, 0.0, 1.0, GetDeckPoint(), -m_nIndex);
        break;
    case SPRITE_STATE_HAND:
        if (m_nSeat == 0) {
            // A mark or greying wins over a highlight.
            const double alpha = (m_bMarked || m_bGreyed) ? CARD_ALPHA_MARKED
                                 : m_bHighlighted          ? CARD_ALPHA_HIGHLIGHTED
                                                           : 1.0;
            ShowImage(bFace ? set.pszFace : set.pszFaceBack, nFrame, m_nFaceWidth, m_nFaceHeight, 0.0, alpha,
                      GetHandPoint(), (m_nIndex + 100) * 10.0);
        } else {
            const double angle = m_nSeat == 1 ? 270.0 : (m_nSeat == 2 ? 180.0 : 90.0);
            // With three chairs seat 2 sits on the right, so it takes that side's 90 degrees
            // instead of the 180 of a seat at the top.
            ShowImage(bFace ? set.pszSmallFace : set.pszSmallBack, nFrame, m_nSmallWidth, m_nSmallHeight,
                      ChairCount() == 3 && m_nSeat == 2 ? 90.0 : angle, 1.0, GetHandPoint(),
                      (100 - m_nIndex) * 10.0);
        }
        break;
    case SPRITE_STATE_TABLE: {
        // A moving card keeps the target it was given, and only one at rest has its point worked
        // out anew.
        const CardPoint pt = m_bMoving ? CardPoint{m_nTargetX, m_nTargetY} : GetTableCardPoint();
        // Each seat has a band of 324 depths: seat 0 starts at 5240 and index 5 at seat 1 gets
        // 4921.
        ShowImage(set.pszFace, nFrame, m_nFaceWidth, m_nFaceHeight, 0.0, 1.0, pt,
                  m_nIndex - 324.0 * m_nSeat + 5240.0);
        break;
    }
    default:
        Hide();
        Changed();
        break;
    }
}

// Sets fields only; the card stays on the screen as it was until the next UpdateImage. The size
// class and sizes are kept.
void CCardSpriteBase::ResetSprite()
{
    m_nState = 3;
    m_nOwnerChair = -1;
    m_nSeat = -1;
    m_nIndex = -1;
    m_nGroupCount = 0;
    m_nCardId = -1;
    m_nTargetX = -10000;
    m_nTargetY = -10000;
    m_bMoving = m_bRaised = m_bMarked = m_bFaceKnown = m_bHighlighted = m_bGreyed = m_bPlayable = FALSE;
    m_bAsideRight = FALSE;
    m_dwPressTime = 0;
}

// Two piles side by side: the first CARD_FACE_FRAMES cards to the right of the middle, the rest to
// the left. Each pile sinks one pixel for every two cards, so card 10 lies 5 below card 0. A
// negative index counts as 0.
CardPoint CCardSpriteBase::GetDeckPoint()
{
    const RECT rc = TableRect();
    const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int32_t n = std::max(m_nIndex, 0);
    const int32_t side = n < CARD_FACE_FRAMES ? 1 : -1;
    return {rc.left + w / 2 + side * m_nSmallWidth, rc.top + h / 2 - 216 + (n % CARD_FACE_FRAMES) / 2};
}

CardPoint CCardSpriteBase::GetHandPoint()
{
    const RECT rc = TableRect();
    const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int32_t bh = std::max(GetInt(SETTING_BOARD_HEIGHT), 0);
    // An empty group counts as one card and the index is held inside it, so an unset sprite still
    // gets a point on the hand's line.
    const int32_t count = std::max(m_nGroupCount, 1);
    const int32_t index = std::clamp(m_nIndex, 0, count - 1);
    if (m_nSeat == 0) {
        // Centred in a row with the spacing between the cards' left edges.
        const int32_t span = (count - 1) * GetHandSpacing();
        const int32_t x = rc.left + w / 2 - span / 2 + index * GetHandSpacing();
        const int32_t y = rc.top + h - bh - m_nFaceHeight / 2 - HAND_MARGIN - (m_bRaised ? CARD_RAISE_PIXELS : 0);
        return {x, y};
    }
    // Signed distance from the hand's middle: 13 cards at spacing 13 run from -78 to 78.
    const int32_t offset = index * GetSideSpacing() - (count - 1) * GetSideSpacing() / 2;
    // Half the card's height counts even at the sides, because the cards there are turned a
    // quarter and their height runs across the table.
    const int32_t edge = bh + m_nSmallHeight / 2 + HAND_MARGIN;
    const bool bThree = ChairCount() == 3;
    // Three chairs: seat 1 on the left and seat 2 on the right. The left hand ends with its first card at the
    // bottom, the top hand with it at the right and the right hand with its last card at the bottom, where the
    // board's count of the hand is placed beside them.
    if (m_nSeat == 1) return {rc.left + edge, rc.top + h / 2 - offset};
    if (m_nSeat == 2 && !bThree) return {rc.left + w / 2 - offset, rc.top + edge};
    return {rc.right - edge, rc.top + h / 2 + offset};
}

CardPoint CCardSpriteBase::GetTableCardPoint()
{
    const RECT rc = TableRect();
    const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int32_t count = std::max(m_nGroupCount, 1);
    // Cards overlap to a third of their width. Doubling the index before halving the product keeps
    // even counts centred: four cards 71 wide run from -34 to 34.
    const int32_t offset = (std::max(m_nIndex, 0) * 2 - (count - 1)) * (m_nFaceWidth / 3) / 2;
    const int32_t cx = rc.left + w / 2, cy = rc.top + h / 2;
    const bool bThree = ChairCount() == 3;
    switch (m_nSeat) {
    case 0:
        return {cx + offset, cy + m_nFaceHeight / 2 + 10};
    case 1:
        return {rc.left + w / 4 + offset, cy};
    case 2:
        if (bThree) return {rc.left + 3 * w / 4 + offset, cy};
        return {cx + offset, cy - m_nFaceHeight / 2 - 10};
    default:
        return {rc.left + 3 * w / 4 + offset, cy};
    }
}

int32_t CCardSpriteBase::GetHandSpacing()
{
    return m_nSizeClass >= 3 ? 22 : (m_nSizeClass == 2 ? 20 : 16);
}

int32_t CCardSpriteBase::GetSideSpacing()
{
    return m_nSizeClass >= 3 ? 16 : 13;
}

// Cards stand side by side with gaps of 20. An even count is shifted right by half a pitch to stay
// centred: at width 71 three cards lie at -91, 0 and 91 from the middle, and four at -137, -46, 45
// and 136.
CardPoint CCardSpriteBase::GetRowPoint()
{
    const RECT rc = TableRect();
    const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int32_t pitch = m_nFaceWidth + 20;
    const int32_t x = rc.left + w / 2 + (1 - m_nGroupCount % 2) * (pitch / 2) - (m_nGroupCount / 2 - m_nIndex) * pitch;
    return {x, rc.top + h / 4};
}

// The mark is cleared together with the raise, so the card does not stay dimmed by it. The lift
// itself comes from GetHandPoint, which applies it at seat 0 only.
void CCardSpriteBase::Raise()
{
    m_bRaised = TRUE;
    m_bMarked = FALSE;
    UpdateImage();
}

void CCardSpriteBase::RaiseWithTime()
{
    m_bRaised = TRUE;
    m_dwPressTime = GetTime();
    m_bMarked = FALSE;
    UpdateImage();
}

// The press time is left as RaiseWithTime set it; only a reset clears it here.
void CCardSpriteBase::Lower()
{
    m_bRaised = FALSE;
    m_bMarked = FALSE;
    UpdateImage();
}
