#pragma once
// A horizontal progress bar that doubles as a slider: a bar picture, a fill image drawn over it cut to the
// value's share (0.0 to 1.0) of its width, an optional thumb riding on the end of the fill that can be dragged,
// and an optional centred text. The value is set at once or stepped towards a target on a timer. Other pieces
// call EnableDrag "SetEnabled".

#include <cstdint>

#include "engine/core/EngineEvents.h"
#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"

class CCanvasObject;
class CPictureObject;

// Private ids addressed to the slider itself.
constexpr uint32_t SLIDER_ID_THUMB_DRAG = LUMADEX_EVENT_PRIVATE_BASE + 1;
constexpr uint32_t SLIDER_ID_ANIMATION_STEP = LUMADEX_EVENT_PRIVATE_BASE + 2; // param1: the animation's tag
constexpr uint32_t SLIDER_ID_THUMB_RELEASE = LUMADEX_EVENT_PRIVATE_BASE + 3;
constexpr uint32_t SLIDER_ID_PRESS = LUMADEX_EVENT_PRIVATE_BASE + 4;

class CSlider : public CPanelObject {
public:
    CSlider() = default;
    ~CSlider() override = default;

    // Shown, the thumb's frames loop; hidden, they stop.
    void Show() override;
    void Hide() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(ImageRefState bar, ImageRefState fill, double initial);
    // The owner receives the slider's events; until a thumb is set they go to nobody.
    virtual void SetThumb(ImageRefState image, uint32_t owner);
    // Ignored while the thumb is dragged; a running animation goes on but no longer reports its end.
    virtual void SetPosition(double value);
    // Steps of |step| (0 counts as 0.01), each more than interval ms after the last; record is dispatched
    // when the target is reached. A later call replaces the animation.
    virtual void AnimateTo(double target, double step, uint32_t interval, const EventRecord* record);
    virtual void Redraw();
    virtual CCanvasObject* GetTextLayer();
    // fontHeight 0 keeps the layer's size.
    virtual void SetText(const char* text, COLORREF colour, int fontHeight);
    // Needs a thumb: dragging it and pressing the bar report to the owner.
    virtual void EnableDrag(int on);
    virtual double GetPosition() { return m_dValue; }
    virtual void CreateTextLayer();

    CCanvasObject* GetBarCanvas() const { return m_pBarCanvas; }
    CPictureObject* GetThumb() const { return m_pThumb; }
    bool IsDragging() const { return m_nDragging != 0; }

private:
    // The point's share of the bar canvas, the point kept on the bar.
    double ValueAt(double x, double* offset);
    void StartFrames();
    void WaitForStep();
    void OnAnimationStep(const EventRecord* record);

    ImageRefState m_fillImage{};
    CCanvasObject* m_pTextLayer = nullptr;
    CCanvasObject* m_pBarCanvas = nullptr;
    CPictureObject* m_pThumb = nullptr;
    EventRecord m_done{};
    uint64_t m_nAnimationCounter = 0;
    uint32_t m_nOwner = 0;
    uint32_t m_nDragging = 0;
    double m_dValue = 0;
    double m_dTarget = 0;
    double m_dStep = 0.01;
    uint32_t m_nInterval = 100;
};
