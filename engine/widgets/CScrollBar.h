#pragma once
// The engine's scroll bar: a track (the body), a draggable thumb whose length shows the visible share of the
// content, an optional grip picture on the thumb and two optional step buttons just outside the ends of the
// track. The owner sets the ScrollState; every position the user picks (dragging the thumb, pressing the track)
// is dispatched to the owner at once. The step buttons dispatch their own click records to the owner.

#include <cstdint>

#include "engine/core/EngineEvents.h"
#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"
#include "engine/widgets/ScrollState.h"

class CButtonObject;
class CCanvasObject;
class CPictureObject;

// Private ids from the bar's own children to the bar.
constexpr uint32_t SCROLLBAR_ID_THUMB_ENTER = LUMADEX_EVENT_PRIVATE_BASE + 2;
constexpr uint32_t SCROLLBAR_ID_THUMB_LEAVE = LUMADEX_EVENT_PRIVATE_BASE + 3;
constexpr uint32_t SCROLLBAR_ID_THUMB_DOWN = LUMADEX_EVENT_PRIVATE_BASE + 4;
constexpr uint32_t SCROLLBAR_ID_THUMB_CLICK = LUMADEX_EVENT_PRIVATE_BASE + 5;
constexpr uint32_t SCROLLBAR_ID_THUMB_DRAG = LUMADEX_EVENT_PRIVATE_BASE + 6;
constexpr uint32_t SCROLLBAR_ID_TRACK_DOWN = LUMADEX_EVENT_PRIVATE_BASE + 7;

// How the thumb and the buttons hang on the track, and the grip on the thumb (not destroyed with it).
constexpr uint32_t LINK_SCROLLBAR_PART = 0x1BC0AB;
constexpr uint32_t LINK_SCROLLBAR_GRIP = 0x1980A2;

constexpr COLORREF SCROLLBAR_THUMB_COLOUR = 0x808080;
constexpr COLORREF SCROLLBAR_TRACK_COLOUR = 0x808040;
constexpr double SCROLLBAR_MIN_THUMB = 15.0;

class CScrollBar : public CPanelObject {
public:
    CScrollBar() = default;
    // The grip goes with the bar: it hangs on the thumb without dying with it.
    ~CScrollBar() override;

    // The whole bar with its buttons; the track gets what the buttons leave. Ignored when nothing is left.
    void Resize(double width, double height) override;
    uint32_t OnEvent(const EventRecord* record) override;

    // reserved is not used.
    virtual void Create(uint32_t owner, int width, int height, uint32_t vertical, uint32_t reserved);
    virtual void SetPatternImage(ImageRefState image);
    // Up and down are for vertical bars only, left and right for horizontal ones.
    virtual void SetUpButton(ImageRefState image);
    virtual void SetDownButton(ImageRefState image);
    virtual void SetLeftButton(ImageRefState image);
    virtual void SetRightButton(ImageRefState image);
    virtual void SetBackImage(ImageRefState image);
    // The thumb's image has three frames: normal, pointer over it, pressed.
    virtual void SetThumbImage(ImageRefState image);
    virtual int GetTotalLength();
    virtual int GetThumbLength();
    // Kept when positive; nothing reads it.
    virtual void SetLineStep(double step);
    // Stores the state and lays thumb and buttons out; a total of 0 only stores it. Where the content fits
    // (page >= total) the thumb stands at the start of the track.
    virtual void SetScrollInfo(double position, double page, double total, double lineStep);
    virtual void NotifyPosition();
    virtual void Redraw();
    virtual void SetMinThumbLength(double length) { m_dMinThumbLength = length; }

    const ScrollState& GetScrollState() const { return m_state; }
    CCanvasObject* GetThumb() const { return m_pThumb; }
    CCanvasObject* GetTrack() const { return m_pTrack; }
    CPictureObject* GetPattern() const { return m_pPattern; }
    CButtonObject* GetFirstButton() const { return m_pFirstButton; }
    CButtonObject* GetSecondButton() const { return m_pSecondButton; }
    uint32_t GetThumbFrame() const { return m_thumbImage.frame; }
    double GetLineStep() const { return m_dLineStep; }
    bool IsVertical() const { return m_nVertical != 0; }

private:
    // Lengths and edges along the bar.
    double Along(CEngineObject* o) { return m_nVertical ? o->GetHeight() : o->GetWidth(); }
    double Start(CEngineObject* o) { return m_nVertical ? o->GetTop() : o->GetLeft(); }
    double End(CEngineObject* o) { return m_nVertical ? o->GetBottom() : o->GetRight(); }
    void AddButton(CButtonObject** slot, const ImageRefState& image, uint32_t code);
    void SetThumbFrame(uint32_t frame);
    // Keeps a position inside [0, total - page], and at 0 where the content fits.
    double ClampPosition(double position) const;
    void OnThumbDrag(const EventRecord* record);
    void OnTrackDown(const EventRecord* record);

    CCanvasObject* m_pThumb = nullptr;
    uint32_t m_nVertical = 1;
    uint32_t m_nOwner = 0;
    ScrollState m_state{};
    double m_dMinThumbLength = SCROLLBAR_MIN_THUMB;
    double m_dLineStep = 0;
    CButtonObject* m_pFirstButton = nullptr;
    CButtonObject* m_pSecondButton = nullptr;
    ImageRefState m_thumbImage{};
    ImageRefState m_backImage{};
    CCanvasObject* m_pTrack = nullptr;
    CPictureObject* m_pPattern = nullptr;
    uint32_t m_nPatternId = 0;
    // Surface sizes of the last Redraw: a part whose size stayed keeps its pixels and is not drawn again.
    int32_t m_nDrawnTrackWidth = 0, m_nDrawnTrackHeight = 0;
    int32_t m_nDrawnThumbWidth = 0, m_nDrawnThumbHeight = 0;
};
