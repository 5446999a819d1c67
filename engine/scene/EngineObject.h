#pragma once
// The base of everything on screen: geometry, flags, id and name, a place in an object tree (parent, owner,
// children with per-link propagation flags) and event subscriptions. Objects are created with new, handed to
// the object module (which gives the id, files and destroys them); most operations only change fields, and
// the object is redrawn when Changed is called.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventRecord.h"
#include "engine/core/EventSubscription.h"
#include "engine/scene/GeometryBlock.h"
#include "platform/base/Types.h"

class CImageRefBase;
class GameCore;
class ObjectModule;

struct ChildLink {
    class CEngineObject* child;
    uint32_t flags; // LINK_*
};

class CEngineObject {
public:
    CEngineObject();
    virtual ~CEngineObject();
    CEngineObject(const CEngineObject&) = delete;
    CEngineObject& operator=(const CEngineObject&) = delete;

    virtual uint32_t Init(GameCore* core, uint32_t id);
    // Hands another object to the object module with this object as its creator; answers its id. It makes
    // no parent link (AddChild does), so the new object does not die with this one.
    virtual uint32_t AddObject(CEngineObject* object);
    virtual void OnCreate() {}
    virtual uint32_t GetKind() { return OBJECT_KIND_ELEMENT; }
    virtual void MoveTo(double x, double y);
    virtual void MoveBy(double dx, double dy);
    virtual void SetSize(double w, double h);
    virtual void SetDepth(double d);
    virtual void MoveDepth(double dd);
    virtual void BringToFront();
    virtual void Show();
    virtual void Hide();
    virtual void SetAlpha(double a);
    virtual void SetAngle(double a);
    virtual void RotateBy(double d);
    virtual void RotateAround(double cx, double cy, double d);
    virtual void ScaleSize(double sx, double sy);
    virtual void Resize(double w, double h);
    virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void SetEnabled(BOOL on);
    virtual void SetGeometry(const GeometryBlock* block);
    virtual void SetOwner(CEngineObject* owner);
    // Answers the new number of children, 0 when refused or when only the flags of a present child changed.
    virtual uint32_t AddChild(CEngineObject* child, uint32_t linkFlags);
    virtual uint32_t GetChildFlags(uint32_t id);
    virtual void SetChildFlags(uint32_t id, uint32_t flags);
    virtual void RemoveChild(uint32_t id);
    virtual BOOL HasChild(uint32_t id);
    virtual BOOL Contains(uint32_t id);
    virtual void RemoveAllChildren();
    virtual void Detach() { m_pParent = nullptr; }
    virtual void SetParent(CEngineObject* parent);
    virtual void BroadcastEvent(const EventRecord* record);
    virtual void SetName(const char* text);
    // OBJECT_FLAG_INPUT: whether the mouse can hit the object. Focusable (0x100) is SetFocusable's.
    virtual void SetInputEnabled(BOOL on);
    virtual void MakeDraggable(BOOL on);
    virtual void SetFocusable(BOOL on);
    // Replaces the whole flags word; AddFlags and RemoveFlags set and clear single bits.
    virtual void SetFlags(uint32_t v);
    virtual void AddFlags(uint32_t mask);
    virtual void RemoveFlags(uint32_t mask);
    virtual void SetLayer(uint32_t layer);
    virtual void SetTopLayer();
    virtual void Changed();
    virtual uint32_t OnEvent(const EventRecord* record);
    virtual CEngineObject* GetOwner();
    virtual GeometryBlock* GetGeometry(GeometryBlock* out);
    // The block itself, for code that reads it where it is (the object module at every change).
    const GeometryBlock& Geometry() const { return m_geom; }
    virtual uint32_t GetId();
    virtual CEngineObject* GetParent();
    virtual uint32_t Reserved(uint32_t) { return 0; }
    // x and y in scene coordinates.
    virtual BOOL HitTest(int32_t x, int32_t y);
    virtual BOOL IsVisible();
    virtual BOOL IsEnabled();
    virtual BOOL IsInputEnabled();
    virtual BOOL IsPassThrough();
    // Answers 1 whatever it finds; nothing relies on the answer.
    virtual BOOL IsFocusWithin();
    virtual BOOL IsFocusable();
    virtual double GetX();
    virtual double GetY();
    virtual double GetDepth();
    // Just in front of this object.
    virtual double GetDepthAbove();
    virtual double GetWidth();
    virtual double GetHeight();
    virtual double GetAlpha();
    virtual double GetAngle();
    virtual RECT* GetClipRect(RECT* out);
    virtual uint32_t GetFlags();
    virtual uint32_t GetLayer();
    virtual double GetLeft();
    virtual double GetRight();
    virtual double GetTop();
    virtual double GetBottom();
    // What the object draws; an object without an image is never drawn.
    virtual CImageRefBase* GetImage() { return nullptr; }
    virtual void OnOwned(CEngineObject* /*object*/) {}

    // Events. Dispatch runs the receiver's OnEvent before returning; a posted copy is delivered at the object
    // module's next update. Both need the object to be registered.
    uint32_t DispatchEvent(const EventRecord* record);
    uint32_t PostEvent(const EventRecord* record);
    void Subscribe(uint32_t code, const EventRecord* templ);
    void SubscribeSelf(uint32_t code);
    void Bind(uint32_t code, uint32_t receiver, uint32_t mappedCode, EventParam param1, EventParam param2);
    void Unsubscribe(uint32_t code);
    const EventRecord* FindSubscription(uint32_t code) const { return m_subs.Find(code); }
    const EventRecord* NextSubscription(uint32_t code, int* cursor) const { return m_subs.Next(code, cursor); }
    const EventSubscriptionList& GetSubscriptions() const { return m_subs; }

    // Null when unnamed.
    const char* GetName() const { return m_strName.empty() ? nullptr : m_strName.c_str(); }
    BOOL HasModule() const { return (m_pObjectModule && m_nId) ? TRUE : FALSE; }
    GameCore* GetCore() const { return m_pCore; }

    // The core's tick lock, for code that touches the scene from outside the tick.
    void LockCore();
    void UnlockCore();

    const std::vector<ChildLink>& GetChildLinks() const { return m_vecChildren; }
    // Objects that name this one as their owner (kept so that their owner link is cut when this one goes).
    uint32_t GetOwnedCount() const { return m_nOwnedCount; }
    // The object module forgets a destroyed owner.
    void ForgetOwner();

protected:
    // The object module's command at once, as the object's own operations need it.
    int32_t ModuleCommandNow(uint32_t cmd, EventParam param1, EventParam param2);

    GameCore* m_pCore;
    ObjectModule* m_pObjectModule;
    GeometryBlock m_geom;
    uint32_t m_nId;
    CEngineObject* m_pParent;
    CEngineObject* m_pOwner;
    std::vector<ChildLink> m_vecChildren; // in AddChild order
    EventSubscriptionList m_subs;
    std::string m_strName; // GBK
    RECT m_rcSavedCursorClip;
    bool m_bCursorConfined;
    uint32_t m_nOwnedCount;

private:
    friend class ObjectModule;
    // The object module that files this object and its record there, set while it is filed: a change of the
    // object reaches its record without a look-up by address.
    ObjectModule* m_pFiledBy = nullptr;
    void* m_pFiling = nullptr;

    // fn(child) for every child whose link carries a bit of mask. By index, with a copy of the link: an
    // operation on a child may change this object's list.
    template <typename Fn> void ForEachLinked(uint32_t mask, Fn fn)
    {
        for (size_t i = 0; i < m_vecChildren.size(); ++i) {
            const ChildLink link = m_vecChildren[i];
            if (link.flags & mask) fn(link.child);
        }
    }
    ChildLink* FindLink(uint32_t id);
    void ConfineCursorClip();
    void RestoreCursorClip();
};
