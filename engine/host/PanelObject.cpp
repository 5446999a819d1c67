/*
 * Lets a panel stand in for one child, its body. Changes to children, flags, layer and input go to
 * the body whenever there is one, while most geometry and appearance getters ask it only if its
 * link carries the matching flags; otherwise the panel's own base class answers. Each call looks
 * the body up afresh in the panel's child list, so a body that has left the list is dropped before
 * it is used. Calls that must reach the panel itself name CEngineObject explicitly, because the
 * overrides would pass them to the body.
 */
#include "engine/host/PanelObject.h"

#include "engine/core/EngineEvents.h"

void CPanelObject::SetBody(CEngineObject* object, uint32_t linkFlags)
{
    // The old body leaves first, through the base class: the panel's own RemoveChild would look
    // for the id among the body's children.
    if (CEngineObject* old = Body()) {
        CEngineObject::RemoveChild(old->GetId());
        m_pBody = nullptr;
    }
    if (!object) return;
    CEngineObject::AddChild(object, linkFlags | LINK_INPUT_SUBSCRIPTIONS);
    // Hit tests pass through the panel to its body.
    CEngineObject::AddFlags(OBJECT_FLAG_PASS_THROUGH);
    // Set only once the object is in the child list; a lookup before that would not find it and
    // would clear the pointer again.
    m_pBody = object;
    Changed();
}

void CPanelObject::SetActive(BOOL on)
{
    // Goes to the body if there is one. Input is switched before the event is handled, so a
    // handler already finds the new state.
    SetInputEnabled(on);
    Changed();
    const EventRecord record =
        MakeEventRecord(GetId(), on ? LUMADEX_EVENT_PANEL_ACTIVATE : LUMADEX_EVENT_PANEL_DEACTIVATE);
    // The record lives on the stack and is valid only during this call.
    OnEvent(&record);
}

// Not null: without a body the panel itself is the answer.
CEngineObject* CPanelObject::GetBody()
{
    CEngineObject* body = Body();
    return body ? body : this;
}

// Finds the panel's link to its body, or null. The result points into the child list, so use it
// before the children change.
const ChildLink* CPanelObject::BodyLink()
{
    if (!m_pBody) return nullptr;
    // By address: a body destroyed on its own has left this list, and its pointer must not be followed.
    for (const ChildLink& link : m_vecChildren)
        if (link.child == m_pBody) return &link;
    // The body has gone: forgetting it spares later calls the search and lets the panel answer for
    // itself.
    m_pBody = nullptr;
    return nullptr;
}

CEngineObject* CPanelObject::Body()
{
    const ChildLink* link = BodyLink();
    return link ? link->child : nullptr;
}

// The body, if its link has every bit of the mask. With LINK_MOVE but not LINK_SIZE, GetX asks the
// body, while GetWidth and GetRight ask the panel.
CEngineObject* CPanelObject::BodyIf(uint32_t mask)
{
    const ChildLink* link = BodyLink();
    return link && (link->flags & mask) == mask ? link->child : nullptr;
}

// With a body set, new children become the body's and not the panel's, which is why SetBody adds
// the body through the base class.
uint32_t CPanelObject::AddChild(CEngineObject* child, uint32_t linkFlags)
{
    CEngineObject* body = Body();
    return body ? body->AddChild(child, linkFlags) : CEngineObject::AddChild(child, linkFlags);
}

uint32_t CPanelObject::GetChildFlags(uint32_t id)
{
    CEngineObject* body = Body();
    // An id the body does not know is looked up among the panel's own children, where the body
    // itself is found.
    if (body && body->HasChild(id)) return body->GetChildFlags(id);
    return CEngineObject::GetChildFlags(id);
}

void CPanelObject::SetChildFlags(uint32_t id, uint32_t flags)
{
    if (CEngineObject* body = Body())
        body->SetChildFlags(id, flags);
    else
        CEngineObject::SetChildFlags(id, flags);
}

void CPanelObject::RemoveChild(uint32_t id)
{
    if (CEngineObject* body = Body())
        body->RemoveChild(id);
    else
        CEngineObject::RemoveChild(id);
}

// Empties the body but keeps it: the panel's own links, the one to the body among them, stay until
// there is no body.
void CPanelObject::RemoveAllChildren()
{
    if (CEngineObject* body = Body())
        body->RemoveAllChildren();
    else
        CEngineObject::RemoveAllChildren();
}

// Like the other setters here, this reaches the body whatever its link flags are; only getters use
// BodyIf.
void CPanelObject::SetInputEnabled(BOOL on)
{
    if (CEngineObject* body = Body())
        body->SetInputEnabled(on);
    else
        CEngineObject::SetInputEnabled(on);
}

void CPanelObject::MakeDraggable(BOOL on)
{
    if (CEngineObject* body = Body())
        body->MakeDraggable(on);
    else
        CEngineObject::MakeDraggable(on);
}

void CPanelObject::SetFlags(uint32_t v)
{
    if (CEngineObject* body = Body())
        body->SetFlags(v);
    else
        CEngineObject::SetFlags(v);
}

void CPanelObject::AddFlags(uint32_t mask)
{
    if (CEngineObject* body = Body())
        body->AddFlags(mask);
    else
        CEngineObject::AddFlags(mask);
}

void CPanelObject::RemoveFlags(uint32_t mask)
{
    if (CEngineObject* body = Body())
        body->RemoveFlags(mask);
    else
        CEngineObject::RemoveFlags(mask);
}

void CPanelObject::SetLayer(uint32_t layer)
{
    if (CEngineObject* body = Body())
        body->SetLayer(layer);
    else
        CEngineObject::SetLayer(layer);
}

void CPanelObject::SetTopLayer()
{
    if (CEngineObject* body = Body())
        body->SetTopLayer();
    else
        CEngineObject::SetTopLayer();
}

BOOL CPanelObject::HitTest(int32_t x, int32_t y)
{
    // The area depends on both place and size, so the body is asked only if it follows the panel
    // in both.
    CEngineObject* body = BodyIf(LINK_SIZE | LINK_MOVE);
    return body ? body->HitTest(x, y) : CEngineObject::HitTest(x, y);
}

BOOL CPanelObject::IsVisible()
{
    // Both flags are needed: a body linked for showing alone leaves the answer to the panel.
    CEngineObject* body = BodyIf(LINK_SHOW | LINK_HIDE);
    return body ? body->IsVisible() : CEngineObject::IsVisible();
}

BOOL CPanelObject::IsInputEnabled()
{
    CEngineObject* body = Body();
    return body ? body->IsInputEnabled() : CEngineObject::IsInputEnabled();
}

BOOL CPanelObject::IsFocusWithin()
{
    CEngineObject* body = Body();
    return body ? body->IsFocusWithin() : CEngineObject::IsFocusWithin();
}

// Returns the body's flags, so the pass-through flag that SetBody puts on the panel is not seen
// here while a body is set.
uint32_t CPanelObject::GetFlags()
{
    CEngineObject* body = Body();
    return body ? body->GetFlags() : CEngineObject::GetFlags();
}

uint32_t CPanelObject::GetLayer()
{
    CEngineObject* body = Body();
    return body ? body->GetLayer() : CEngineObject::GetLayer();
}

double CPanelObject::GetX()
{
    CEngineObject* body = BodyIf(LINK_MOVE);
    return body ? body->GetX() : CEngineObject::GetX();
}

double CPanelObject::GetY()
{
    CEngineObject* body = BodyIf(LINK_MOVE);
    return body ? body->GetY() : CEngineObject::GetY();
}

double CPanelObject::GetDepth()
{
    CEngineObject* body = BodyIf(LINK_DEPTH);
    return body ? body->GetDepth() : CEngineObject::GetDepth();
}

double CPanelObject::GetDepthAbove()
{
    CEngineObject* body = BodyIf(LINK_DEPTH);
    return body ? body->GetDepthAbove() : CEngineObject::GetDepthAbove();
}

double CPanelObject::GetWidth()
{
    CEngineObject* body = BodyIf(LINK_SIZE);
    return body ? body->GetWidth() : CEngineObject::GetWidth();
}

double CPanelObject::GetHeight()
{
    CEngineObject* body = BodyIf(LINK_SIZE);
    return body ? body->GetHeight() : CEngineObject::GetHeight();
}

double CPanelObject::GetAlpha()
{
    CEngineObject* body = BodyIf(LINK_ALPHA);
    return body ? body->GetAlpha() : CEngineObject::GetAlpha();
}

double CPanelObject::GetAngle()
{
    CEngineObject* body = BodyIf(LINK_ROTATE);
    return body ? body->GetAngle() : CEngineObject::GetAngle();
}

RECT* CPanelObject::GetClipRect(RECT* out)
{
    CEngineObject* body = BodyIf(LINK_CLIP);
    return body ? body->GetClipRect(out) : CEngineObject::GetClipRect(out);
}

double CPanelObject::GetLeft()
{
    // Left and top need LINK_SCALE beside LINK_MOVE, while right and bottom need LINK_SIZE beside
    // it, so the link flags decide separately which object gives each pair of edges.
    CEngineObject* body = BodyIf(LINK_SCALE | LINK_MOVE);
    return body ? body->GetLeft() : CEngineObject::GetLeft();
}

double CPanelObject::GetTop()
{
    CEngineObject* body = BodyIf(LINK_SCALE | LINK_MOVE);
    return body ? body->GetTop() : CEngineObject::GetTop();
}

double CPanelObject::GetRight()
{
    CEngineObject* body = BodyIf(LINK_SIZE | LINK_MOVE);
    return body ? body->GetRight() : CEngineObject::GetRight();
}

double CPanelObject::GetBottom()
{
    CEngineObject* body = BodyIf(LINK_SIZE | LINK_MOVE);
    return body ? body->GetBottom() : CEngineObject::GetBottom();
}
