/*
 * Turns a card's fields into what is drawn. UpdateImage chooses by m_nState an image, an angle, a
 * depth and one of the point functions, and Place hands the result to the picture and records the
 * point as the target. The point functions work from the table's rectangle, the index and the
 * group count, so those fields must be set before UpdateImage runs. Arrival events clear m_bMoving
 * and come back through UpdateImage. Restack is a shorter way for a deck: it compares the card
 * with the snapshot of its last stacking and leaves it alone when nothing differs.
 */
#include "game/view/CardSprite.h"

#include <cmath>
#include <cstring>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/scene/DrawListGeometry.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "game/view/GameTableView.h"

namespace {

struct SizeNames {
    const char* pszLargeFace;
    const char* pszLargeBack;
    const char* pszSmallFace;
    const char* pszSmallBack;
};

// Rows stand in the order NamesOf picks them: class 1 or lower, class 2, class 3 or higher. The
// small images of the last row are the large ones of the first.
const SizeNames SIZE_NAMES[] = {
    {"牌正面71x96", "牌背面71x96", "牌正面50x68", "牌背面50x68"},
    {"牌正面82x110", "牌背面82x110", "牌正面50x68", "牌背面50x68"},
    {"牌正面98x132", "牌背面98x132", "牌正面71x96", "牌背面71x96"},
};

// The same picture of the same image, whatever its frame.
bool SameImage(const ImageRefState& a, const ImageRefState& b)
{
    return a.imageId == b.imageId && a.record == b.record && a.srcX == b.srcX && a.srcY == b.srcY &&
           a.width == b.width && a.height == b.height && a.matteColor == b.matteColor &&
           std::memcmp(&a.key, &b.key, sizeof(a.key)) == 0;
}

// Whether the frame draws the object where and as it now is: its last change told the object module so.
bool FiledAsItIs(ObjectModule* pObjects, CEngineObject* p) { return pObjects && pObjects->IsFiledAsItIs(p); }

const SizeNames& NamesOf(int32_t nClass) { return SIZE_NAMES[nClass >= 3 ? 2 : (nClass == 2 ? 1 : 0)]; }

constexpr uint32_t CARD_INPUTS[][2] = {
    {LUMADEX_EVENT_LBUTTON_DOWN, EVT_CARD_LBUTTON_DOWN}, {LUMADEX_EVENT_LBUTTON_UP, EVT_CARD_LBUTTON_UP},
    {LUMADEX_EVENT_RBUTTON_DOWN, EVT_CARD_RBUTTON_DOWN}, {LUMADEX_EVENT_DRAG, EVT_CARD_DRAG},
    {LUMADEX_EVENT_MOUSE_ENTER, EVT_CARD_ENTER},         {LUMADEX_EVENT_MOUSE_LEAVE, EVT_CARD_LEAVE},
};

} // namespace

CCardSprite::CCardSprite(CGameApp* pApp) : CCardSpriteBase(pApp)
{
    m_bRaised = TRUE;
    m_bAsideRight = TRUE;
}

// Null when there is no view or it is of another type, so callers test it before use.
CGameTableView* CCardSprite::View() { return dynamic_cast<CGameTableView*>(m_pView); }

const char* CCardSprite::LargeFace() { return NamesOf(m_nSizeClass).pszLargeFace; }
const char* CCardSprite::LargeBack() { return NamesOf(m_nSizeClass).pszLargeBack; }
const char* CCardSprite::SmallFace() { return NamesOf(m_nSizeClass).pszSmallFace; }
const char* CCardSprite::SmallBack() { return NamesOf(m_nSizeClass).pszSmallBack; }

// The base has set the small size and left the picture on the 50x68 back; here the picture starts
// on the larger back at that image's own size. The face size is set even if no picture could be
// made.
void CCardSprite::Create()
{
    CCardSpriteBase::Create();
    ImageRefState state;
    FindResource(&state, "牌背面71x96", 0);
    m_nFaceWidth = state.width;
    m_nFaceHeight = state.height;
    if (m_pPicture) {
        m_pPicture->SetImage(&state, FALSE);
        m_pPicture->SetSize(state.width, state.height);
    }
}

// Create binds the same inputs already, so this serves to switch them off and on again later. The
// view gets this sprite as the event's parameter, and the subscriptions are taken off by input
// code alone.
void CCardSprite::EnableInput(int bOn)
{
    if (!m_pPicture) return;
    const uint32_t nView = m_pView ? m_pView->GetId() : 0;
    for (const auto& input : CARD_INPUTS) {
        if (bOn)
            m_pPicture->Bind(input[0], nView, input[1], ToEventParam(this), 0);
        else
            m_pPicture->Unsubscribe(input[0]);
    }
}

// Does not go through the base version, which would leave state 3, here a card on the table, and a
// target of -10000. Size class, image sizes and target stay as they were, and nothing is redrawn
// until UpdateImage or Place runs.
void CCardSprite::ResetSprite()
{
    m_nOwnerChair = -1;
    m_nSeat = -1;
    m_nState = SPRITE_STATE_DECK;
    m_nIndex = -1;
    m_nCardId = -1;
    m_nGroupCount = 0;
    m_bMoving = m_bRaised = m_bMarked = m_bHighlighted = m_bFaceKnown = m_bPlayable = m_bGreyed = FALSE;
    m_dwPressTime = 0;
    m_bAsideRight = TRUE;
}

// Without a picture only the fields are reset. The caller passes the same back for each card of
// one stacking; its rectangle is looked up once and kept, so a back held over a change of the
// table's size would stack by the old rectangle.
void CCardSprite::Restack(int32_t nIndex, DeckBackImage& back)
{
    if (!m_pPicture) {
        Reset();
        m_nIndex = nIndex;
        return;
    }
    // The names are compared as pointers, which works because they come from SIZE_NAMES; at worst
    // equal text at another address costs one more lookup.
    const char* pszBack = SmallBack();
    // A miss is looked up again for each card, as UpdateImage does, and told each time.
    if (back.pszName != pszBack || !back.state.record) {
        FindResource(&back.state, pszBack, 0);
        back.pszName = pszBack;
    }
    if (!back.table) back.table = TableRect();
    // Placing it again would change nothing (most of a deck stays as stacked from one reset to the next).
    if (m_bStackedKept && back.state.record && LiesAsStacked(nIndex, back.state, *back.table)) return;
    // Reset sets the index to -1, so the new index must follow it, and both must precede Place:
    // the deck point and the depth are worked out from m_nIndex.
    Reset();
    m_nIndex = nIndex;
    Place(pszBack, 0, 0.0, 1.0, DeckPointIn(*back.table), -m_nIndex, true, false, &back.state);
    // Taken after Place, so that the snapshot holds the target and geometry which Place has just
    // written.
    Look(m_stacked);
    // The flag stays set when the card later leaves the deck; LiesAsStacked notices that from the
    // changed fields or geometry.
    m_bStackedKept = true;
}

// The order is part of the contract: LiesAsStacked reads the index from slot 5. A field that
// changes how a blank card looks or lies belongs in this list, with STACKED_FIELDS raised to
// match.
void CCardSprite::LookFields(int32_t (&out)[STACKED_FIELDS])
{
    const int32_t fields[] = {m_nSizeClass, m_nFaceWidth,   m_nFaceHeight, m_nSmallWidth, m_nSmallHeight, m_nIndex,
                              m_nGroupCount, m_nTargetX,    m_nTargetY,    m_nCardId,     m_nState,       m_nOwnerChair,
                              m_nSeat,       m_bMoving,     m_bRaised,     m_bMarked,     m_bFaceKnown,   m_bHighlighted,
                              m_bGreyed,     m_bPlayable,   m_bAsideRight, static_cast<int32_t>(m_dwPressTime)};
    static_assert(sizeof(fields) == sizeof(out));
    std::memcpy(out, fields, sizeof(fields));
}

// Needs a picture; Restack has returned before this when there is none.
void CCardSprite::Look(StackedLook& out)
{
    LookFields(out.fields);
    CopyGeometry(out.sprite, Geometry());
    CopyGeometry(out.picture, m_pPicture->Geometry());
}

bool CCardSprite::LiesAsStacked(int32_t nIndex, const ImageRefState& back, const RECT& table)
{
    // Stacked at the same place, the same fields give the same point as before unless the table's size moved it:
    // the point is found again from them.
    if (m_stacked.fields[5] != nIndex) return false;
    // The geometry is compared where it lies, as the object module compares what it filed: byte for byte.
    int32_t fields[STACKED_FIELDS];
    LookFields(fields);
    if (std::memcmp(fields, m_stacked.fields, sizeof(fields)) != 0) return false;
    // Catches a card or picture that was moved, resized or faded directly, without a change to the
    // fields.
    if (!SameGeometry(Geometry(), m_stacked.sprite) || !SameGeometry(m_pPicture->Geometry(), m_stacked.picture))
        return false;
    // The fields matched, so m_nIndex already equals nIndex and the point found here is the one a
    // new stacking would give.
    const CardPoint pt = DeckPointIn(table);
    if (pt.x != m_nTargetX || pt.y != m_nTargetY) return false;
    ImageRefState shown;
    m_pPicture->GetImageState(&shown);
    return SameImage(shown, back) && m_pPicture->GetFrame() == 0;
}

// Shared last step of UpdateImage and Restack. With bMove false the angle and position are left to
// the flight under way, while the target is still recorded. bLarge picks the face size instead of
// the small one.
void CCardSprite::Place(const char* pszImage, int32_t nFrame, double angle, double alpha, CardPoint pt, double depth,
                        bool bMove, bool bLarge, const ImageRefState* pKnown)
{
    if (!m_pPicture) return;
    // A card placed again as it is drawn (the table's reset stacking a deck at rest) has nothing to draw anew.
    ImageRefState shown, state;
    // Read before SetImage, since afterwards the old picture could no longer be compared with the
    // wanted one.
    m_pPicture->GetImageState(&shown);
    if (pKnown)
        state = *pKnown;
    else
        FindResource(&state, pszImage, static_cast<uint32_t>(nFrame));
    // The frame is compared in its low 16 bits only, so a wanted frame is masked the same way.
    const bool bSameImage =
        SameImage(shown, state) && m_pPicture->GetFrame() == (static_cast<uint32_t>(nFrame) & 0xffff);
    if (!bSameImage) {
        m_pPicture->SetImage(&state, FALSE);
        m_pPicture->SetFrame(static_cast<uint32_t>(nFrame));
    }
    const int32_t w = bLarge ? m_nFaceWidth : m_nSmallWidth;
    const int32_t h = bLarge ? m_nFaceHeight : m_nSmallHeight;
    // A size not yet loaded is 0, and the image's own size then stands in for it.
    m_pPicture->SetSize(w > 0 ? w : state.width, h > 0 ? h : state.height);
    m_pPicture->SetAlpha(alpha);
    m_pPicture->SetDepth(depth);
    // Dimming is done on the picture alone; the sprite itself stays opaque so that the two do not
    // multiply.
    SetAlpha(1.0);
    m_nTargetX = pt.x;
    m_nTargetY = pt.y;
    if (bMove) {
        m_pPicture->SetAngle(angle);
        MoveTo(pt.x, pt.y);
    }
    Show();
    // Both the sprite and its picture must be filed as they are, as either may have been moved or
    // resized above. Without an object module the test fails and the redraw is asked for.
    if (bSameImage && FiledAsItIs(m_pObjectModule, this) && FiledAsItIs(m_pObjectModule, m_pPicture)) return;
    Changed();
}

void CCardSprite::UpdateImage()
{
    if (!m_pPicture) return;
    const bool bValid = m_nCardId >= 0 && m_nCardId < CARD_FACE_FRAMES;
    // A face needs both a known card and an id within the strip; otherwise the deck and hand
    // states show the back.
    const bool bFace = m_bFaceKnown && bValid;
    const int32_t nFrame = bValid ? GetFaceIndex(m_nCardId) : 0;
    switch (m_nState) {
    case SPRITE_STATE_DECK:
        // Depth falls with the index here: card 0 lies at 0 and card 5 at -5.
        Place(bFace ? SmallFace() : SmallBack(), bFace ? nFrame : 0, 0.0, 1.0, GetDeckPoint(), -m_nIndex, !m_bMoving,
              false);
        break;
    case SPRITE_STATE_HAND:
        if (m_nSeat == 0) {
            double alpha = 1.0;
            if (bFace && m_bMarked)
                alpha = 0.7;
            else if (bFace && m_bHighlighted)
                alpha = 0.9;
            // Comes last so that greying wins over a highlight, and it dims a card showing its
            // back too.
            if (m_bGreyed) alpha = 0.7;
            Place(bFace ? LargeFace() : LargeBack(), bFace ? nFrame : 0, 0.0, alpha, GetHandPoint(),
                  (m_nIndex + 100) * 10.0, !m_bMoving, true);
        } else {
            // Depth runs the other way from the own hand: index 3 gives 970 here and 1030 at seat
            // 0.
            const double angle = m_nSeat == 1 ? 270.0 : (m_nSeat == 3 ? 90.0 : 0.0);
            Place(bFace ? SmallFace() : SmallBack(), bFace ? nFrame : 0, angle, 1.0, GetHandPoint(),
                  (100 - m_nIndex) * 10.0, !m_bMoving, false);
        }
        break;
    case SPRITE_STATE_ASIDE:
        // This state and the next two show the face strip without asking m_bFaceKnown.
        Place(LargeFace(), nFrame, 0.0, 1.0, GetAsidePosition(), 2000.0, !m_bMoving, true);
        break;
    case SPRITE_STATE_ON_TABLE:
        // Moved to its point even while m_bMoving is set, as are played cards.
        Place(LargeFace(), nFrame, 0.0, 1.0, GetTablePosition(), (m_nIndex + 100) * 10.0, true, true);
        break;
    case SPRITE_STATE_PLAYED:
        // Each seat has its own band of 324 depths: seat 0 starts at 6240, seat 1 at 5916, and
        // index 5 at seat 3 gets 5273.
        Place(LargeFace(), nFrame, 0.0, 1.0, GetPlayPosition(), m_nIndex - 324.0 * m_nSeat + 6240.0, true, true);
        break;
    case SPRITE_STATE_GONE:
        Hide();
        Changed();
        break;
    default:
        Show();
        Changed();
        break;
    }
}

CardPoint CCardSprite::GetDeckPoint() { return DeckPointIn(TableRect()); }

// The pile steps down two pixels for every four cards. On a table 700 high with its top at 0 and a
// card 50 wide, cards 0 to 3 get y 601 and card 9 gets 605.
CardPoint CCardSprite::DeckPointIn(const RECT& rc)
{
    const int32_t L = rc.left, T = rc.top, B = rc.bottom;
    const double w = GetWidth() > 0 ? GetWidth() : m_nSmallWidth;
    const int32_t i = m_nIndex;
    const int32_t x = static_cast<int32_t>(w / 2 + L + 40) + L + 50;
    const int32_t y = T + static_cast<int32_t>(B - T + 2 * (i / 4) - 54 - w / 2 - 20);
    return {x, y};
}

CardPoint CCardSprite::GetHandPoint()
{
    const RECT rc = TableRect();
    const int32_t L = rc.left, T = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int32_t i = m_nIndex < 0 ? 0 : m_nIndex;
    const int32_t n = m_nGroupCount;
    const int32_t sp = GetHandSpacing();
    const int32_t cw = m_nFaceWidth;
    const double ph = m_pPicture ? m_pPicture->GetHeight() : m_nSmallHeight;
    CGameTableView* pView = View();
    // Side hands are spread by 15 pixels when their faces are known and closed up to 8 otherwise;
    // during the deal they stay closed.
    int32_t s = m_bFaceKnown ? GetSideSpacing() : 8;
    if (pView && pView->IsDealing()) s = 8;
    switch (m_nSeat) {
    case 0: {
        // Centres the row on the table. With width 1000, 13 cards of 71 and a spacing of 16, the
        // first centre is 404 and the last 596.
        const int32_t x = L + sp * i + cw / 2 - (sp * (n - 1) + cw) / 2 + W / 2;
        int32_t y = T + static_cast<int32_t>(H - ph / 2 - 40);
        if (m_bRaised) y -= CARD_RAISE_SELECTED;
        return {x, y};
    }
    case 1:
        // Seat 1 and seat 3 run downwards from the first card, while seat 2 runs from right to
        // left.
        return {L + static_cast<int32_t>(ph / 2 + 40), T + i * s - (n * s) / 2 + H / 2};
    case 2:
        return {L + (n * s) / 2 - i * s + W / 2, T + static_cast<int32_t>(ph / 2 + 40)};
    default:
        return {L + static_cast<int32_t>(W - (ph / 2 + 40)), T + i * s - (n * s) / 2 + H / 2};
    }
}

// Lays cards in rows of 14. Beyond 14 cards each row starts where a full one would, so a short
// last row is aligned left and not centred: with 20 cards, index 17 is column 3 of row 1. Rows
// step by a quarter of the card's height, or by a sixth above 28 cards.
CardPoint CCardSprite::GetTablePosition()
{
    const RECT rc = TableRect();
    const int32_t W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int32_t i = m_nIndex < 0 ? 0 : m_nIndex, n = m_nGroupCount;
    const int32_t sp = GetHandSpacing(), cw = m_nFaceWidth, ch = m_nFaceHeight;
    int32_t x;
    if (n <= 14)
        x = W / 2 + sp * i - (sp * (n - 1) + cw) / 2 + cw / 2;
    else
        x = W / 2 + sp * (i % 14) - (13 * sp + cw) / 2 + cw / 2;
    const int32_t r = i / 14;
    int32_t y = n <= 28 ? H / 2 + (r * ch) / 4 + ch / 2 : H / 2 + (r * ch) / 6 + ch / 2;
    y -= m_nSizeClass >= 3 ? 150 : (m_nSizeClass == 2 ? 125 : 110);
    return {x, y};
}

CardPoint CCardSprite::GetAsidePosition()
{
    const RECT rc = TableRect();
    const int32_t W = rc.right - rc.left, H = rc.bottom - rc.top;
    const double w = m_nFaceWidth, h = m_nFaceHeight;
    const int k = m_nSizeClass >= 3 ? 2 : (m_nSizeClass == 2 ? 1 : 0);
    // Offsets from the table's middle to the card's left edge, one per size class. A card 71 wide
    // laid left at -128 ends at -57, close to mirroring the 60 on the right.
    static const int RIGHT[] = {60, 53, 51}, LEFT[] = {-128, -132, -146}, DOWN[] = {22, 24, 26};
    const int a = m_bAsideRight ? RIGHT[k] : LEFT[k];
    return {static_cast<int32_t>(w / 2 + W / 2 + a), static_cast<int32_t>(h / 2 + H / 2 + DOWN[k])};
}

// Worked out relative to the table's corner, which is added at the end. Seats 1 and 3 start and
// end their rows near the sides, half a card further in on tables wider than 1400; seats 0 and 2
// are centred, and both sit 30 pixels lower on tables up to 1000 high.
CardPoint CCardSprite::GetPlayPosition()
{
    const RECT rc = TableRect();
    const int32_t L = rc.left, T = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int32_t i = m_nIndex < 0 ? 0 : m_nIndex, n = m_nGroupCount;
    const int32_t sp = GetHandSpacing(), cw = m_nFaceWidth, ch = m_nFaceHeight;
    int32_t x, y;
    switch (m_nSeat) {
    case 1:
        x = sp * i + ch + 85 + (W > 1400 ? cw / 2 : 0);
        y = H / 2;
        break;
    case 3:
        // With width 1000, five cards of 71x96 and a spacing of 16, the centres run from 739 to
        // 803.
        x = sp * i - sp * n - ch - cw / 2 + W - 85 + (W <= 1400 ? cw / 2 : 0);
        y = H / 2;
        break;
    case 2:
        x = sp * i - (sp * (n - 1) + cw) / 2 + cw / 2 + W / 2 - 2;
        y = ch / 2 + ch + 40 + (H <= 1000 ? 30 : 0);
        break;
    default:
        x = sp * i - (sp * (n - 1) + cw) / 2 + cw / 2 + W / 2 - 2;
        y = H - ch / 2 - ch - 100 + (H <= 1000 ? 30 : 0);
        break;
    }
    return {x + L, y + T};
}

uint32_t CCardSprite::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    CGameTableView* pView = View();
    switch (record->code) {
    case EVT_CARD_MOVE_DONE:
        m_bMoving = FALSE;
        UpdateImage();
        return 1;
    case EVT_CARD_DEALT_LANDED:
        m_bMoving = FALSE;
        // Decided before the redraw, so a hand the viewer may not see lands with its back up;
        // without a view the face stays hidden too.
        m_bFaceKnown = pView && pView->MaySeeHandOf(m_nOwnerChair) ? TRUE : FALSE;
        UpdateImage();
        if (pView) pView->OnDealtCardLanded(this);
        return 1;
    case EVT_CARD_TAKEN_LANDED:
        m_bMoving = FALSE;
        UpdateImage();
        if (pView) {
            // The view rearranges the hand only after this card has stopped moving; sorting is for
            // the own chair alone.
            pView->ArrangeHand(m_nOwnerChair);
            if (m_nOwnerChair == pView->GetOwnChair()) pView->SortHand(pView->GetSortMode());
        }
        return 1;
    case EVT_CARD_SWAP_LANDED: {
        const int32_t nCard = static_cast<int32_t>(record->param1);
        // An id outside the strip becomes -1, a blank card.
        m_nCardId = nCard >= -1 && nCard < CARD_FACE_FRAMES ? nCard : -1;
        m_bMoving = FALSE;
        // The id is dropped as well as the face flag, so a card in a hidden hand does not keep its
        // value.
        if (m_nState == SPRITE_STATE_HAND && pView && !pView->MaySeeHandOf(m_nOwnerChair)) {
            m_bFaceKnown = FALSE;
            m_nCardId = -1;
        }
        UpdateImage();
        return 1;
    }
    default:
        return CCardSpriteBase::OnEvent(record);
    }
}
