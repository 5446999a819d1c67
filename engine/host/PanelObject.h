#pragma once
// A service object whose look and hit area are another object, its body (a picture or a canvas hung on it as
// a child). Once a body is set, geometry queries, the hit test and flag changes are answered by the body, as
// far as the link flags say the body follows the panel, so that a widget moves, shows and answers as one
// thing while the body draws. Children of a panel hang on its body. The base of every widget.

#include "engine/host/ServiceObject.h"

class CPanelObject : public CServiceObject {
public:
    CPanelObject() = default;
    ~CPanelObject() override = default;

    // Unlinks (without destroying) a former body; the new one also receives the panel's input subscriptions.
    virtual void SetBody(CEngineObject* object, uint32_t linkFlags);
    // Input on or off (the body's), then the panel's own activate or deactivate event at once.
    virtual void SetActive(BOOL on);
    // The body, or the panel itself without one: the object that is drawn.
    virtual CEngineObject* GetBody();
    virtual void ReservedHook1(uint32_t /*value*/) {}
    virtual void ReservedHook2() {}

    uint32_t GetKind() override { return OBJECT_KIND_PANEL; }
    uint32_t AddChild(CEngineObject* child, uint32_t linkFlags) override;
    uint32_t GetChildFlags(uint32_t id) override;
    void SetChildFlags(uint32_t id, uint32_t flags) override;
    void RemoveChild(uint32_t id) override;
    void RemoveAllChildren() override;
    void SetInputEnabled(BOOL on) override;
    void MakeDraggable(BOOL on) override;
    void SetFlags(uint32_t v) override;
    void AddFlags(uint32_t mask) override;
    void RemoveFlags(uint32_t mask) override;
    void SetLayer(uint32_t layer) override;
    void SetTopLayer() override;
    BOOL HitTest(int32_t x, int32_t y) override;
    BOOL IsVisible() override;
    BOOL IsInputEnabled() override;
    BOOL IsFocusWithin() override;
    uint32_t GetFlags() override;
    uint32_t GetLayer() override;
    double GetX() override;
    double GetY() override;
    double GetDepth() override;
    double GetDepthAbove() override;
    double GetWidth() override;
    double GetHeight() override;
    double GetAlpha() override;
    double GetAngle() override;
    RECT* GetClipRect(RECT* out) override;
    double GetLeft() override;
    double GetTop() override;
    double GetRight() override;
    double GetBottom() override;

protected:
    CEngineObject* m_pBody = nullptr;

private:
    // The body's link while the body hangs on the panel; a body that has gone is forgotten.
    const ChildLink* BodyLink();
    CEngineObject* Body();
    // The body when its link carries every bit of the mask.
    CEngineObject* BodyIf(uint32_t mask);
};
