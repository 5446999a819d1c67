// The hand gestures: a press and release on an own card toggles it, a drag with the left button marks a run of
// neighbouring cards, the cursor on a card highlights it, a right press on an empty place clears the selection.

#include "game/view/CardTableView.h"

#include <algorithm>

#include "engine/core/EngineEvents.h"
#include "engine/scene/InputState.h"
#include "engine/scene/PictureObject.h"

void CCardTableView::RegisterSpriteCommands()
{
    // The listener is both added to the engine and linked as a child with LINK_DESTROY, and its id
    // becomes the target that SetInputListener names before the events are bound below.
    auto* pListener = new CEngineObject();
    AddObject(pListener);
    AddChild(pListener, LINK_DESTROY);
    SetInputListener(pListener->GetId());
    const EventRecord rightAnywhere = MakeEventRecord(GetId(), EVT_VIEW_RBUTTON_ANYWHERE);
    const EventRecord pressAnywhere = MakeEventRecord(GetId(), EVT_VIEW_PRESS_ANYWHERE);
    // A right press raises both records and a left press only the second, so only the right button
    // reaches the case that clears the selection.
    BindInputEvent(LUMADEX_EVENT_RBUTTON_DOWN, &rightAnywhere);
    BindInputEvent(LUMADEX_EVENT_RBUTTON_DOWN, &pressAnywhere);
    BindInputEvent(LUMADEX_EVENT_LBUTTON_DOWN, &pressAnywhere);
}

uint32_t CCardTableView::OnSpriteCommand(const EventRecord* record)
{
    // Each card code carries its sprite; it must be one of this view's.
    CCardSpriteBase* pSprite = nullptr;
    // The pointer from the record is only compared, not followed, until it equals an entry of this
    // view; without a match pSprite stays null, which the cases that use it test for.
    if (record->param1)
        for (int i = 0; i < GetSpriteCount() && !pSprite; ++i)
            if (m_pCardSprites[i] == FromEventParam<CCardSpriteBase>(record->param1)) pSprite = m_pCardSprites[i];
    const auto* pState = FromEventParam<const InputState>(record->param2);
    const int nOwn = OwnChair();
    switch (record->code) {
    case EVT_CARD_LBUTTON_DOWN:
        if (!pSprite || pSprite->m_nState != SPRITE_STATE_HAND || pSprite->m_nOwnerChair != nOwn || IsLooker())
            return 0;
        if (pSprite->m_nSeat == 0) {
            m_nDragAnchor = pSprite->m_nIndex;
            pSprite->m_bMarked = TRUE;
        } else {
            m_nDragAnchor = -1;
        }
        return 1;
    case EVT_CARD_DRAG: {
        if (!pSprite || !pState || pSprite->m_nState != SPRITE_STATE_HAND || pSprite->m_nSeat != 0 ||
            pSprite->m_nOwnerChair != nOwn || IsLooker())
            return 0;
        int nLargest = -1, nTarget = -1;
        double depth = -1000.0;
        ForEachOwnHandSprite([&](CCardSpriteBase* p) {
            nLargest = std::max(nLargest, p->m_nIndex);
            CPictureObject* pPicture = p->GetPicture();
            if (!pPicture) return;
            // Cards overlap, so of those spanning the cursor the one with the greatest depth wins:
            // with cards at 0 to 100 and 30 to 130 and the cursor at 50, the deeper-numbered one
            // is taken. Only x is tested, so the cursor may stray above or below the hand during a
            // drag.
            if (pPicture->GetLeft() <= pState->x && pState->x < pPicture->GetRight() && pPicture->GetDepth() > depth) {
                depth = pPicture->GetDepth();
                nTarget = p->m_nIndex;
            }
        });
        // Without an anchor from a press, the first drag event only sets one; marking starts with
        // the next event.
        if (m_nDragAnchor == -1) {
            m_nDragAnchor = pSprite->m_nIndex;
            return 1;
        }
        // Off every card the run extends to an end of the hand: index 0 when the cursor is at or
        // left of this card's target x, otherwise the largest index.
        if (nTarget == -1) nTarget = pState->x <= pSprite->m_nTargetX ? 0 : nLargest;
        const int nLow = std::min(nTarget, m_nDragAnchor), nHigh = std::max(nTarget, m_nDragAnchor);
        ForEachOwnHandSprite([&](CCardSpriteBase* p) {
            // The marks are set anew for the whole hand on each event, so a run also shrinks when
            // the cursor turns back: anchor 7 and target 3 mark 3 to 7, and a later target 5
            // leaves 5 to 7.
            p->m_bMarked = p->m_nIndex >= nLow && p->m_nIndex <= nHigh;
            p->UpdateImage();
        });
        return 1;
    }
    case EVT_CARD_LBUTTON_UP:
        if (!pSprite || pSprite->m_nState != SPRITE_STATE_HAND || pSprite->m_nOwnerChair != nOwn || IsLooker())
            return 0;
        // The click acts on the marked cards, not on this sprite, so one release serves both a
        // single press and a dragged run.
        OnCardClick(pSprite);
        return 1;
    case EVT_CARD_RBUTTON_DOWN:
        OnThrowButton();
        return 1;
    case EVT_CARD_ENTER: {
        if (!pSprite || pSprite->m_nState != SPRITE_STATE_HAND || pSprite->m_nSeat != 0) return 0;
        SetCursor(m_hHandCursor);
        if (pSprite->m_nOwnerChair != nOwn || pSprite->m_bHighlighted) return 0;
        // Other highlights go first, so that no second own card stays lit beside this one.
        ForEachOwnHandSprite([&](CCardSpriteBase* p) {
            if (p == pSprite || !p->m_bHighlighted) return;
            p->m_bHighlighted = FALSE;
            p->UpdateImage();
        });
        // Unsigned: the engine clock wraps.
        if (static_cast<uint32_t>(GetTime() - pSprite->m_dwPressTime) > HOVER_AFTER_RAISE_MS) {
            // Too soon after m_dwPressTime the card stays plain. With the clock at 5 and the stamp
            // at 0xFFFFFFF0 the difference is 21, not a negative number.
            pSprite->m_bHighlighted = TRUE;
            pSprite->UpdateImage();
        }
        return 1;
    }
    case EVT_CARD_LEAVE:
        if (pSprite) {
            SetCursor(m_hArrowCursor);
            pSprite->m_bHighlighted = FALSE;
            pSprite->UpdateImage();
        }
        return 1;
    case EVT_VIEW_RBUTTON_ANYWHERE:
        if (pState && pState->hoverId == 0) {
            // The order matters: RefreshHandButtons reads the raised flags that ClearSelection has
            // just dropped.
            ClearSelection();
            RefreshHandButtons();
        }
        return 1;
    default:
        return 1;
    }
}
