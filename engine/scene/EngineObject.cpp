/*
 * Holds the state of one scene object and passes changes down a tree of children. Each child link
 * carries flags that choose which changes follow it, so a setter updates its own geometry and then
 * calls the same kind of setter on the matching children. Most geometry setters alter memory and
 * nothing else: the object module hears of it when Changed is called afterwards. Init must run
 * before anything that needs the module, since commands without one answer 0. Events arrive in
 * OnEvent, and records that own a heap block must have it freed exactly once.
 */
#include "engine/scene/EngineObject.h"

#include <cmath>
#include <cstring>

#include "engine/core/EngineDesktop.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/core/ModuleCommand.h"
#include "engine/image/CImageRefBase.h"
#include "engine/scene/DrawListGeometry.h"
#include "engine/scene/InputState.h"
#include "engine/scene/ObjectModule.h"

CEngineObject::CEngineObject()
    : m_pCore(nullptr), m_pObjectModule(nullptr), m_geom{}, m_nId(0), m_pParent(nullptr),
      m_pOwner(nullptr), m_rcSavedCursorClip{0, 0, 0, 0}, m_bCursorConfined(false), m_nOwnedCount(0)
{
    // An object not yet placed sits far from any ordinary scene position, and is opaque.
    m_geom.x = -100000.0;
    m_geom.y = -100000.0;
    m_geom.alpha = 1.0;
}

CEngineObject::~CEngineObject()
{
    // A pointer left confined by an object that is gone would stay so until the next press.
    if (m_bCursorConfined) RestoreCursorClip();
    // The object leaves its owner and its parent before its children are dealt with, so neither
    // still refers to it during the calls below.
    m_subs.Clear();
    m_strName.clear();
    if (m_pOwner && m_pOwner != this && m_pOwner->m_nOwnedCount) --m_pOwner->m_nOwnedCount;
    m_pOwner = nullptr;
    SetParent(nullptr);
    std::vector<ChildLink> links;
    // The list is emptied into a local first, so nothing the calls below do to this object's
    // children can disturb the loop.
    links.swap(m_vecChildren);
    bool registered = HasModule();
    for (const ChildLink& link : links) {
        link.child->Detach();
        // A child goes with its parent where the link asks for it and a module exists to do it;
        // other children are merely detached and live on.
        if ((link.flags & LINK_DESTROY) && registered)
            ModuleCommandNow(LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(link.child), 0);
    }
}

// A null core, or a module of another type under that id, leaves the module pointer null, and the
// object then works as an unregistered one.
uint32_t CEngineObject::Init(GameCore* core, uint32_t id)
{
    m_pCore = core;
    m_pObjectModule = core ? dynamic_cast<ObjectModule*>(core->FindModule(LUMADEX_MODULE_OBJECT)) : nullptr;
    m_nId = id;
    return id;
}

uint32_t CEngineObject::AddObject(CEngineObject* object)
{
    if (!m_pObjectModule || !object) return 0;
    m_pObjectModule->AddObject(object, this);
    // Read after the module has taken the object, because the id is 0 until registration.
    return object->GetId();
}

// The command runs inside this call. Without a module the answer is 0, which a caller cannot tell
// from a command that answered 0.
int32_t CEngineObject::ModuleCommandNow(uint32_t cmd, EventParam param1, EventParam param2)
{
    if (!HasModule()) return 0;
    return m_pObjectModule->HandleCommand(cmd, param1, param2);
}

ChildLink* CEngineObject::FindLink(uint32_t id)
{
    for (ChildLink& link : m_vecChildren)
        if (link.child->GetId() == id) return &link;
    return nullptr;
}

// Done as a difference so that linked children keep their offsets: going from (10, 10) to (30, 15)
// moves a child at (12, 40) to (32, 45).
void CEngineObject::MoveTo(double x, double y)
{
    MoveBy(x - m_geom.x, y - m_geom.y);
}

void CEngineObject::MoveBy(double dx, double dy)
{
    m_geom.x += dx;
    m_geom.y += dy;
    // The clip rectangle travels with the object when clipping is on and the object asks for it.
    // Its edges are whole pixels, so each sum is truncated: 10 moved by 2.7 becomes 12.
    if ((m_geom.flags & OBJECT_FLAG_CLIP_MOVES) && (m_geom.flags & OBJECT_FLAG_CLIP)) {
        m_geom.clipLeft = static_cast<int32_t>(m_geom.clipLeft + dx);
        m_geom.clipRight = static_cast<int32_t>(m_geom.clipRight + dx);
        m_geom.clipTop = static_cast<int32_t>(m_geom.clipTop + dy);
        m_geom.clipBottom = static_cast<int32_t>(m_geom.clipBottom + dy);
    }
    ForEachLinked(LINK_MOVE, [&](CEngineObject* child) { child->MoveBy(dx, dy); });
}

// Linked children take this same size, whatever theirs was; ScaleSize and Resize are the calls
// that keep proportions.
void CEngineObject::SetSize(double w, double h)
{
    m_geom.width = w;
    m_geom.height = h;
    ForEachLinked(LINK_SIZE, [&](CEngineObject* child) { child->SetSize(w, h); });
}

void CEngineObject::SetDepth(double d)
{
    MoveDepth(d - m_geom.depth);
}

// The depth has an upper limit but no lower one here. Children receive the full step even when
// this object was stopped at the limit, so the distance between them can change.
void CEngineObject::MoveDepth(double dd)
{
    m_geom.depth += dd;
    if (m_geom.depth > OBJECT_MAX_DEPTH) m_geom.depth = OBJECT_MAX_DEPTH;
    ForEachLinked(LINK_DEPTH, [&](CEngineObject* child) { child->MoveDepth(dd); });
}

// One above the highest depth in the object's own layer. Children linked by depth rise by the same
// step and keep their order behind or before it.
void CEngineObject::BringToFront()
{
    if (!HasModule()) return;
    SetDepth(m_pObjectModule->GetTopDepth(GetLayer()) + 1.0);
}

// A child with a remembering link comes back if the parent's Hide was what hid it; one that was
// hidden earlier for its own reasons has no mark and stays hidden.
void CEngineObject::Show()
{
    m_geom.visible = 1;
    for (size_t i = 0; i < m_vecChildren.size(); ++i) {
        ChildLink& link = m_vecChildren[i];
        CEngineObject* child = link.child;
        if (link.flags & LINK_SHOW) {
            child->Show();
        } else if ((link.flags & LINK_REMEMBERED_HIDE) && (link.flags & LINK_HIDDEN_BY_PARENT)) {
            // The mark is cleared before the child is called, as the link reference would dangle
            // if that call changed the list.
            link.flags &= ~LINK_HIDDEN_BY_PARENT;
            child->Show();
        }
    }
}

void CEngineObject::Hide()
{
    m_geom.visible = 0;
    for (size_t i = 0; i < m_vecChildren.size(); ++i) {
        ChildLink& link = m_vecChildren[i];
        CEngineObject* child = link.child;
        if (link.flags & LINK_HIDE) {
            child->Hide();
        } else if ((link.flags & LINK_REMEMBERED_HIDE) && child->IsVisible()) {
            // Marked while the child is still visible. A second Hide finds it invisible and leaves
            // the mark alone, so a single Show still restores it.
            link.flags |= LINK_HIDDEN_BY_PARENT;
            child->Hide();
        }
    }
}

void CEngineObject::SetAlpha(double a)
{
    m_geom.alpha = a;
    ForEachLinked(LINK_ALPHA, [&](CEngineObject* child) { child->SetAlpha(a); });
}

// Applied as a turn from the present angle, because linked children have to swing around this
// object by the difference.
void CEngineObject::SetAngle(double a)
{
    RotateBy(a - m_geom.angle);
}

// The angle adds up without being wrapped into 0 to 360. Linked children both circle this object's
// centre and turn by the same amount themselves.
void CEngineObject::RotateBy(double d)
{
    m_geom.angle += d;
    ForEachLinked(LINK_ROTATE, [&](CEngineObject* child) { child->RotateAround(m_geom.x, m_geom.y, d); });
}

// Turns the position around (cx, cy), then the object itself. At (110, 100) around (100, 100) by
// 90 degrees, dx is 10 and dy 0, so it lands at about (100, 90), counter-clockwise on screen.
void CEngineObject::RotateAround(double cx, double cy, double d)
{
    double nx = m_geom.x;
    double ny = m_geom.y;
    if (d != 0.0) {
        double dx = m_geom.x - cx;
        double dy = cy - m_geom.y; // upwards positive
        double r = d * DEGREES_TO_RADIANS;
        nx = std::cos(r) * dx - std::sin(r) * dy + cx;
        ny = cy - (std::cos(r) * dy + std::sin(r) * dx);
    }
    // The move comes first: RotateBy swings the object's own children around its centre, which
    // must already be the new one.
    MoveTo(nx, ny);
    RotateBy(d);
}

void CEngineObject::ScaleSize(double sx, double sy)
{
    m_geom.width *= sx;
    m_geom.height *= sy;
    ForEachLinked(LINK_SCALE, [&](CEngineObject* child) { child->ScaleSize(sx, sy); });
}

// Children keep their proportion to this object: from 100 x 50 to 200 x 25 the factors are 2 and
// 0.5, and a 40 x 40 child becomes 80 x 20. If either old dimension is 0 there is no ratio, and
// linked children get the new size itself. Shrinking to 0 therefore loses the children's
// proportions for the next call. Negative sizes count as 0.
void CEngineObject::Resize(double w, double h)
{
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    bool scale = m_geom.width != 0.0 && m_geom.height != 0.0;
    double sx = scale ? w / m_geom.width : 0.0;
    double sy = scale ? h / m_geom.height : 0.0;
    ForEachLinked(LINK_SCALE, [&](CEngineObject* child) {
        if (scale)
            child->ScaleSize(sx, sy);
        else
            child->Resize(w, h);
    });
    m_geom.width = w;
    m_geom.height = h;
}

// Setting the rectangle also switches clipping on, here and in the linked children; even an empty
// rectangle counts as a clip.
void CEngineObject::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_geom.clipLeft = left;
    m_geom.clipTop = top;
    m_geom.clipRight = right;
    m_geom.clipBottom = bottom;
    m_geom.flags |= OBJECT_FLAG_CLIP;
    ForEachLinked(LINK_CLIP, [&](CEngineObject* child) { child->SetClipRect(left, top, right, bottom); });
}

// The stored bit means disabled, so a clear flag word is an enabled object. This setter reports
// the change itself.
void CEngineObject::SetEnabled(BOOL on)
{
    if (on)
        m_geom.flags &= ~OBJECT_FLAG_DISABLED;
    else
        m_geom.flags |= OBJECT_FLAG_DISABLED;
    Changed();
}

// Replaces everything in the block, flags, layer and clip included. Children are not moved along.
void CEngineObject::SetGeometry(const GeometryBlock* block)
{
    if (block) m_geom = *block;
}

// The old owner's count drops before the new one's rises. An object that owns itself is not
// counted, and the destructor makes the same exception. The new owner is notified last, when
// pointer and count already agree.
void CEngineObject::SetOwner(CEngineObject* owner)
{
    if (m_pOwner && m_pOwner != this && m_pOwner->m_nOwnedCount) --m_pOwner->m_nOwnedCount;
    m_pOwner = owner;
    if (owner && owner != this) {
        ++owner->m_nOwnedCount;
        owner->OnOwned(this);
    }
}

// Leaves the owner's count as it is and does not touch the owner's memory.
void CEngineObject::ForgetOwner()
{
    m_pOwner = nullptr;
}

// Answers the new number of children, or 0 when nothing was added. Adding a child that is already
// here just replaces its link flags.
uint32_t CEngineObject::AddChild(CEngineObject* child, uint32_t linkFlags)
{
    if (!child || child == this) return 0;
    for (ChildLink& link : m_vecChildren) {
        // Unregistered objects all have id 0: compare them by address.
        if (link.child == child || (child->GetId() != 0 && link.child->GetId() == child->GetId())) {
            link.flags = linkFlags;
            return 0;
        }
    }
    // Must come before the push: SetParent takes the child out of its former parent's list, which
    // keeps it in one list at a time.
    child->SetParent(this);
    // A child added to an object in the top layer joins that layer, whatever its link flags say.
    if ((m_geom.flags & OBJECT_FLAG_TOP_LAYER) && m_geom.layer == OBJECT_TOP_LAYER) child->SetTopLayer();
    m_vecChildren.push_back({child, linkFlags});
    return static_cast<uint32_t>(m_vecChildren.size());
}

// 0 stands both for no such child and for a link without flags.
uint32_t CEngineObject::GetChildFlags(uint32_t id)
{
    ChildLink* link = FindLink(id);
    return link ? link->flags : 0;
}

void CEngineObject::SetChildFlags(uint32_t id, uint32_t flags)
{
    if (ChildLink* link = FindLink(id)) link->flags = flags;
}

void CEngineObject::RemoveChild(uint32_t id)
{
    for (auto it = m_vecChildren.begin(); it != m_vecChildren.end(); ++it) {
        if (it->child->GetId() == id) {
            // Copied out first, because erasing the link invalidates the iterator.
            CEngineObject* child = it->child;
            m_vecChildren.erase(it);
            child->Detach();
            return;
        }
    }
}

BOOL CEngineObject::HasChild(uint32_t id)
{
    return FindLink(id) ? TRUE : FALSE;
}

// Searches the whole subtree and counts the object itself, where HasChild looks at direct
// children.
BOOL CEngineObject::Contains(uint32_t id)
{
    if (GetId() == id) return TRUE;
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
        if (m_vecChildren[i].child->Contains(id)) return TRUE;
    return FALSE;
}

void CEngineObject::RemoveAllChildren()
{
    std::vector<ChildLink> links;
    links.swap(m_vecChildren);
    for (const ChildLink& link : links)
        link.child->Detach();
}

// Unlinks from the old parent and stores the new one, but does not enter the object in the new
// parent's list; AddChild does that. Passing the present parent also removes the object from its
// list.
void CEngineObject::SetParent(CEngineObject* parent)
{
    if (m_pParent) {
        CEngineObject* old = m_pParent;
        m_pParent = nullptr;
        // By address: the id may be 0 before registration.
        for (auto it = old->m_vecChildren.begin(); it != old->m_vecChildren.end(); ++it) {
            if (it->child == this) {
                old->m_vecChildren.erase(it);
                break;
            }
        }
    }
    m_pParent = parent;
}

void CEngineObject::BroadcastEvent(const EventRecord* record)
{
    if (!record) return;
    // The receiver of a block-freeing code frees the block: handed to several children it would be freed
    // more than once, so such a record goes to nobody and the block is given back here.
    if (IsBlockFreeingEventCode(record->code)) {
        FreeEventBlock(record->param1);
        return;
    }
    EventRecord copy = *record;
    ForEachLinked(LINK_BROADCAST, [&](CEngineObject* child) { child->OnEvent(&copy); });
}

// Null, empty and unchanged names are ignored, so a name cannot be cleared this way. The old name
// is kept until the module has been told, since its index still files the object under it.
void CEngineObject::SetName(const char* text)
{
    if (!text || !*text || m_strName == text) return;
    std::string was = std::move(m_strName);
    m_strName = text;
    // The module that files it finds it by name from its index.
    if (m_pFiledBy) m_pFiledBy->FiledObjectRenamed(this, was);
}

void CEngineObject::SetInputEnabled(BOOL on)
{
    if (on)
        m_geom.flags |= OBJECT_FLAG_INPUT;
    else
        m_geom.flags &= ~OBJECT_FLAG_INPUT;
    ForEachLinked(LINK_INPUT_ENABLE, [&](CEngineObject* child) { child->SetInputEnabled(on); });
}

// The object sends these events to itself: a drag arrives in OnEvent as a move, while press and
// release let it confine the pointer. Switching off removes the drag binding alone. Bind uses the
// current id, so the object should be registered first.
void CEngineObject::MakeDraggable(BOOL on)
{
    uint32_t id = GetId();
    if (on) {
        Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, LUMADEX_EVENT_LBUTTON_DOWN, 0, 0);
        Bind(LUMADEX_EVENT_LBUTTON_UP, id, LUMADEX_EVENT_LBUTTON_UP, 0, 0);
        Bind(LUMADEX_EVENT_DRAG, id, LUMADEX_EVENT_MOVE, 0, 0);
    } else {
        Unsubscribe(LUMADEX_EVENT_DRAG);
    }
}

void CEngineObject::SetFocusable(BOOL on)
{
    if (on)
        m_geom.flags |= OBJECT_FLAG_FOCUSABLE;
    else
        m_geom.flags &= ~OBJECT_FLAG_FOCUSABLE;
}

// Layers above the limit are lowered to it, and children keep their own layer, unlike SetTopLayer,
// which takes the entire subtree along regardless of link flags.
void CEngineObject::SetLayer(uint32_t layer)
{
    m_geom.layer = layer > OBJECT_MAX_LAYER ? OBJECT_MAX_LAYER : layer;
}

void CEngineObject::SetTopLayer()
{
    m_geom.flags |= OBJECT_FLAG_TOP_LAYER;
    m_geom.layer = OBJECT_TOP_LAYER;
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
        m_vecChildren[i].child->SetTopLayer();
}

void CEngineObject::Changed()
{
    // The module is told if it is the one that files this object; children linked for changes are
    // asked either way.
    if (HasModule() && m_pFiledBy == m_pObjectModule) m_pObjectModule->FiledObjectChanged(this);
    ForEachLinked(LINK_CHANGED, [&](CEngineObject* child) { child->Changed(); });
}

void CEngineObject::ConfineCursorClip()
{
    EngineDesktop& desktop = GetEngineDesktop();
    RECT saved;
    // The former clip is saved on the first press only. A second press without a release would
    // otherwise save this object's own clip, and the pointer could not be given back its old
    // freedom.
    if (!m_bCursorConfined && desktop.GetClipCursor(&saved)) {
        m_rcSavedCursorClip = saved;
        m_bCursorConfined = true;
    }
    POINT origin{0, 0};
    desktop.ClientToScreen(m_pCore ? m_pCore->GetMainWnd() : nullptr, &origin);
    // The object's clip is relative to the window's client area, while the cursor clip is in
    // screen coordinates: with the client area at x 300, a left edge of 10 becomes 310.
    RECT clip{m_geom.clipLeft + origin.x, m_geom.clipTop + origin.y, m_geom.clipRight + origin.x,
              m_geom.clipBottom + origin.y};
    desktop.ClipCursor(&clip);
}

void CEngineObject::RestoreCursorClip()
{
    // The saved rectangle is valid just while the flag is set, so a release without a press
    // changes nothing.
    if (!m_bCursorConfined) return;
    m_bCursorConfined = false;
    GetEngineDesktop().ClipCursor(&m_rcSavedCursorClip);
}

// Answers 1 in every case, null and unknown codes included. Movement and visibility events call
// Changed themselves, as the setters they use do not.
uint32_t CEngineObject::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    // Both flags are needed: without a clip rectangle there is nothing to confine the pointer to.
    const uint32_t confine = OBJECT_FLAG_CLIP | OBJECT_FLAG_CONFINE_CURSOR;
    switch (record->code) {
    case LUMADEX_EVENT_LBUTTON_DOWN:
        if ((m_geom.flags & confine) == confine) ConfineCursorClip();
        break;
    case LUMADEX_EVENT_LBUTTON_UP:
        if ((m_geom.flags & confine) == confine) RestoreCursorClip();
        break;
    case LUMADEX_EVENT_DRAG:
    case LUMADEX_EVENT_MOVE:
        if (const InputState* state = FromEventParam<const InputState>(record->param2)) {
            MoveBy(state->dx, state->dy);
            Changed();
        }
        break;
    case LUMADEX_EVENT_SHOW:
        Show();
        Changed();
        break;
    case LUMADEX_EVENT_HIDE:
        Hide();
        Changed();
        break;
    case LUMADEX_EVENT_SYSTEM_NOTE:
    // These records hand over the heap block in param1, and this receiver is the one that frees
    // it.
    case LUMADEX_EVENT_FREE_PARAM:
        FreeEventBlock(record->param1);
        break;
    default:
        break;
    }
    return 1;
}

GeometryBlock* CEngineObject::GetGeometry(GeometryBlock* out)
{
    if (out) CopyGeometry(*out, m_geom);
    return out;
}

// The clip rectangle decides first, for every kind of object. With pixel hits the image has the
// last word, and no image means no hit. For a turned object the bounding square is too generous to
// decide, so the point is turned back into the object's own frame.
BOOL CEngineObject::HitTest(int32_t x, int32_t y)
{
    POINT pt{x, y};
    if (m_geom.flags & OBJECT_FLAG_CLIP) {
        RECT clip{m_geom.clipLeft, m_geom.clipTop, m_geom.clipRight, m_geom.clipBottom};
        if (!PtInRect(&clip, pt)) return FALSE;
    }
    RECT bounds = BoundingRect(m_geom);
    if (m_geom.flags & OBJECT_FLAG_PIXEL_HIT) {
        CImageRefBase* image = GetImage();
        if (!image) return FALSE;
        if (m_geom.angle == 0.0 && !PtInRect(&bounds, pt)) return FALSE;
        int32_t u = 0;
        int32_t v = 0;
        PointToObjectFrame(m_geom, x, y, &u, &v);
        return image->HitTest(u, v) ? TRUE : FALSE;
    }
    if (m_geom.angle == 0.0) return PtInRect(&bounds, pt);
    int32_t u = 0;
    int32_t v = 0;
    PointToObjectFrame(m_geom, x, y, &u, &v);
    return (u >= 0 && u < m_geom.width && v >= 0 && v <= m_geom.height) ? TRUE : FALSE;
}

BOOL CEngineObject::IsFocusWithin()
{
    if (!(m_geom.flags & OBJECT_FLAG_FOCUSED)) {
        for (size_t i = 0; i < m_vecChildren.size(); ++i)
            if (m_vecChildren[i].child->IsFocusWithin()) break;
    }
    return TRUE;
}

RECT* CEngineObject::GetClipRect(RECT* out)
{
    if (out) *out = {m_geom.clipLeft, m_geom.clipTop, m_geom.clipRight, m_geom.clipBottom};
    return out;
}

namespace {
// A record that is not handed over would lose the heap block it gives away.
void DropUndelivered(const EventRecord* record)
{
    if (IsBlockFreeingEventCode(record->code)) FreeEventBlock(record->param1);
}
} // namespace

// Handled before this call returns, with the module's answer passed back. A record without module,
// receiver or code is dropped and answers 0, and its block is freed here if it carries one.
uint32_t CEngineObject::DispatchEvent(const EventRecord* record)
{
    if (!record) return 0;
    if (!HasModule() || !record->receiver || !record->code) {
        DropUndelivered(record);
        return 0;
    }
    return static_cast<uint32_t>(ModuleCommandNow(LUMADEX_CMD_DISPATCH_EVENT, ToModuleParam(record), 0));
}

uint32_t CEngineObject::PostEvent(const EventRecord* record)
{
    if (!record) return 0;
    if (!HasModule() || !record->code || !record->receiver) {
        DropUndelivered(record);
        // A coded record without a receiver is dropped but answers 1; without a module or a code
        // the answer is 0.
        return HasModule() && record->code ? 1 : 0;
    }
    return static_cast<uint32_t>(ModuleCommandNow(LUMADEX_CMD_POST_EVENT, ToModuleParam(record), 0));
}

// An input code also makes the object receive input and reports the change. Other codes stop at
// the object's own list and are not passed to children.
void CEngineObject::Subscribe(uint32_t code, const EventRecord* templ)
{
    if (!templ) return;
    // Each raise would hand the same heap block on to be freed again.
    if (IsBlockFreeingEventCode(templ->code) && templ->param1) return;
    if (!m_subs.Add(code, *templ)) return;
    if (!IsInputEventCode(code)) return;
    SetInputEnabled(TRUE);
    Changed();
    // Children get the same template, so their events go to the same receiver as this object's.
    ForEachLinked(LINK_INPUT_SUBSCRIPTIONS, [&](CEngineObject* child) { child->Subscribe(code, templ); });
}

// The current id is written into the template, so the object must have its id by now: a record
// with receiver 0 is dropped when sent.
void CEngineObject::SubscribeSelf(uint32_t code)
{
    EventRecord templ = MakeEventRecord(GetId(), code);
    Subscribe(code, &templ);
}

void CEngineObject::Bind(uint32_t code, uint32_t receiver, uint32_t mappedCode, EventParam param1, EventParam param2)
{
    EventRecord templ = MakeEventRecord(receiver, mappedCode, param1, param2);
    Subscribe(code, &templ);
}

// The input flag and the subscriptions handed to children remain.
void CEngineObject::Unsubscribe(uint32_t code)
{
    m_subs.Remove(code);
}

void CEngineObject::LockCore()
{
    if (m_pCore) m_pCore->Lock();
}

void CEngineObject::UnlockCore()
{
    if (m_pCore) m_pCore->Unlock();
}

// The object's own fields, read and set out of line: every class of the scene and its widgets calls them, and a
// copy of them made in a source that libFuzzer traces carried its comparison hooks into every call.
void CEngineObject::SetFlags(uint32_t v)
{
    m_geom.flags = v;
}

void CEngineObject::AddFlags(uint32_t mask)
{
    m_geom.flags |= mask;
}

void CEngineObject::RemoveFlags(uint32_t mask)
{
    m_geom.flags &= ~mask;
}

CEngineObject* CEngineObject::GetOwner()
{
    return m_pOwner;
}

uint32_t CEngineObject::GetId()
{
    return m_nId;
}

CEngineObject* CEngineObject::GetParent()
{
    return m_pParent;
}

// The object's own state; a hidden parent does not show here unless its link hid this object too.
BOOL CEngineObject::IsVisible()
{
    return m_geom.visible;
}

BOOL CEngineObject::IsEnabled()
{
    return (m_geom.flags & OBJECT_FLAG_DISABLED) ? FALSE : TRUE;
}

BOOL CEngineObject::IsInputEnabled()
{
    return (m_geom.flags & OBJECT_FLAG_INPUT) ? TRUE : FALSE;
}

BOOL CEngineObject::IsPassThrough()
{
    return (m_geom.flags & OBJECT_FLAG_PASS_THROUGH) ? TRUE : FALSE;
}

BOOL CEngineObject::IsFocusable()
{
    return (m_geom.flags & OBJECT_FLAG_FOCUSABLE) ? TRUE : FALSE;
}

double CEngineObject::GetX()
{
    return m_geom.x;
}

double CEngineObject::GetY()
{
    return m_geom.y;
}

double CEngineObject::GetDepth()
{
    return m_geom.depth;
}

// A step just large enough to place something directly in front of this object, not a whole depth
// level.
double CEngineObject::GetDepthAbove()
{
    return m_geom.depth + 0.0000001;
}

double CEngineObject::GetWidth()
{
    return m_geom.width;
}

double CEngineObject::GetHeight()
{
    return m_geom.height;
}

double CEngineObject::GetAlpha()
{
    return m_geom.alpha;
}

double CEngineObject::GetAngle()
{
    return m_geom.angle;
}

uint32_t CEngineObject::GetFlags()
{
    return m_geom.flags;
}

uint32_t CEngineObject::GetLayer()
{
    return m_geom.layer;
}

// The edges are exact and ignore the angle, while BoundingRect works in whole pixels: width 5 at x
// 10 gives 7.5 here and 7 there.
double CEngineObject::GetLeft()
{
    return m_geom.x - m_geom.width * 0.5;
}

double CEngineObject::GetRight()
{
    return m_geom.x + m_geom.width * 0.5;
}

double CEngineObject::GetTop()
{
    return m_geom.y - m_geom.height * 0.5;
}

double CEngineObject::GetBottom()
{
    return m_geom.y + m_geom.height * 0.5;
}
