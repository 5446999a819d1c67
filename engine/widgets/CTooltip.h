#pragma once
// A small framed text shown above another object while the pointer rests on it: Attach turns the target's
// enter and leave into show and hide events for the tip, which fades in on show and hides at once on leave.
// Built with new, the constructor and AddObject on the parent (which makes its canvas), then Attach. Other
// pieces call Create "SetText", PlaceNear "PlaceBeside" and FadeIn (0.2, 0) "Show".

#include <cstdint>

#include "engine/host/PanelObject.h"

class CCanvasObject;

constexpr int TOOLTIP_MARGIN = 3;
constexpr COLORREF TOOLTIP_BORDER = 0xE7BFC8;

class CTooltip : public CPanelObject {
public:
    CTooltip() = default;
    ~CTooltip() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    // Lays out and draws the tip; nothing without a canvas.
    virtual void Create(const char* text, int maxWidth);
    // Nothing for a null target.
    virtual void Attach(CEngineObject* target, const char* text, int maxWidth);
    // Fades the tip in by step from where it stands; hideAfter non-zero hides it once faded in.
    virtual void FadeIn(double step, int hideAfter);
    virtual void HideTip();
    virtual void DrawFrame();
    // Above the target, its left edge on the target's centre line, kept inside the view.
    virtual void PlaceNear(CEngineObject* target);
    // Sizes the canvas to the text; answers the margin (0 without a canvas).
    virtual int Layout(const char* text, int maxWidth);
    virtual CCanvasObject* GetCanvas();
};
