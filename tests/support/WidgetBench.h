#pragma once
// The headless engine for widget tests and benchmarks: a headless window with the engine's resource, object,
// GDI paint, music (on a recording audio backend) and input modules, loaded in the host window's order, on a
// core with a manual clock and a scripted desktop; a scene root to build widgets under, images registered as
// engine image files, input injected as the host window hands it over, and a receiver that keeps what the
// widgets send.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/host/RectPanelObject.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/InputState.h"
#include "engine/scene/ObjectModule.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MusicModule.h"
#include "engine/widgets/ScrollState.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HeadlessPaint.h"
#include "tests/support/ImageResources.h"
#include "tests/support/ScriptedDesktop.h"

namespace widgetbench {

// One event as a widget sent it, with copies of what its pointers showed during the delivery.
struct SentEvent {
    EventRecord record;
    bool hasState;
    InputState state;
    ScrollState scroll;           // LUMADEX_EVENT_SCROLL_POS
    double value;                 // LUMADEX_EVENT_SLIDER_RELEASE
    std::vector<uint8_t> payload; // param1 of param2 bytes, when the receiver takes payloads
    uint32_t at;                  // engine time of the delivery
};

// Keeps every event it receives. With m_bTakePayloads it takes param1 as a heap block of param2 bytes (as the
// receivers of the event queue object do), copies it and frees it.
class EventLog : public CPanelObject {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        SentEvent e{*record, false, {}, {}, 0.0, {}, GetTime()};
        if (IsInputEventCode(record->code) && record->param2) {
            e.state = *FromEventParam<const InputState>(record->param2);
            e.hasState = true;
        }
        if (record->code == LUMADEX_EVENT_SCROLL_POS && record->param1)
            e.scroll = *FromEventParam<const ScrollState>(record->param1);
        if (record->code == LUMADEX_EVENT_SLIDER_RELEASE && record->param1)
            e.value = *FromEventParam<const double>(record->param1);
        if (m_bTakePayloads && record->param1 && record->param2) {
            const auto* bytes = FromEventParam<const uint8_t>(record->param1);
            e.payload.assign(bytes, bytes + record->param2);
            FreeEventBlock(record->param1);
        }
        events.push_back(e);
        return 0;
    }
    int Count(uint32_t code) const
    {
        int n = 0;
        for (const SentEvent& e : events)
            n += e.record.code == code;
        return n;
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> out;
        for (const SentEvent& e : events)
            out.push_back(e.record.code);
        return out;
    }
    const SentEvent* Last(uint32_t code) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->record.code == code) return &*it;
        return nullptr;
    }
    std::vector<SentEvent> events;
    bool m_bTakePayloads = false;
};

// Frames of w x h stacked top to bottom, given as 0xAARRGGBB words (w x h x frames of them).
inline void AddImageFrames(ResourceModule* resources, const char* name, uint16_t w, uint16_t h, uint16_t frames,
                           const std::vector<uint32_t>& argb)
{
    testimages::RegisterImageFrames(resources, name, w, h, frames, argb);
}

// Frames of one opaque colour each (0x00RRGGBB).
inline void AddSolidFrames(ResourceModule* resources, const char* name, uint16_t w, uint16_t h,
                           const std::vector<uint32_t>& colours)
{
    std::vector<uint32_t> argb;
    for (uint32_t c : colours)
        argb.insert(argb.end(), static_cast<size_t>(w) * h, 0xFF000000u | c);
    AddImageFrames(resources, name, w, h, static_cast<uint16_t>(colours.size()), argb);
}

class WidgetBench {
public:
    // Without bSoundOutput the machine has no sound device: the audio output refuses to open.
    explicit WidgetBench(int32_t width = 320, int32_t height = 240, bool bSoundOutput = true)
        : m_nWidth(width), m_nHeight(height)
    {
        SetEngineDesktop(&m_desktop);
        m_hWnd = testimages::MakeHeadlessWindow(width, height);
        testimages::PumpMessages();
        m_core.Start(m_hWnd);
        m_pResources = new ResourceModule();
        m_core.Load(m_pResources, true, true);
        m_pObjects = new ObjectModule();
        m_core.Load(m_pObjects, true, false);
        m_pPaint = new GdiPaintModule();
        m_core.Load(m_pPaint, true, true);
        auto backend = std::make_unique<AudioBackendRecorder>();
        backend->SetOpenResult(bSoundOutput);
        m_pAudio = backend.get();
        m_pMusic = new MusicModule(std::move(backend));
        m_core.Load(m_pMusic, true, false);
        m_pInput = new InputModule();
        m_core.Load(m_pInput, true, true);
        m_pPaint->SetViewSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        m_pObjects->SetViewCentre(width / 2, height / 2);
        m_pObjects->SetViewSize(width, height);
        m_desktop.m_rcWindow = RECT{0, 0, width, height};
        m_pRoot = new CRectPanelObject();
        m_pObjects->AddObject(m_pRoot, nullptr);
        m_pLog = new EventLog();
        m_pObjects->AddObject(m_pLog, nullptr);
    }
    ~WidgetBench()
    {
        m_core.Core().UnloadAll();
        SetEngineDesktop(nullptr);
        if (m_hWnd) DestroyWindow(m_hWnd);
        testimages::PumpMessages();
    }
    WidgetBench(const WidgetBench&) = delete;
    WidgetBench& operator=(const WidgetBench&) = delete;

    // A widget made as callers make them: new, the constructor, AddObject on the scene root.
    template <typename T> T* Add(T* widget = new T())
    {
        m_pRoot->AddObject(widget);
        return widget;
    }
    ImageRefState Image(const char* name, uint32_t frame = 0)
    {
        ImageRefState state;
        m_pRoot->FindResource(&state, name, frame);
        return state;
    }
    void AddSolid(const char* name, uint16_t w, uint16_t h, const std::vector<uint32_t>& colours)
    {
        AddSolidFrames(m_pResources, name, w, h, colours);
    }
    // A sound the music module can load (the recording backend decodes anything).
    void AddSound(const char* name, size_t bytes)
    {
        uint8_t* block = AllocResourceData(static_cast<uint32_t>(bytes));
        std::memset(block, 'a', bytes);
        m_pResources->AddBuffer(nullptr, (std::string(name) + ".wav").c_str(), block, static_cast<uint32_t>(bytes));
    }

    // Ticks every 5 ms until ms more have passed.
    void Step(int64_t ms) { m_core.Step(ms); }
    // Long enough for one object-module update.
    void Deliver() { m_core.Step(20); }
    // Window input in client coordinates, delivered before they return.
    void MouseMove(int32_t x, int32_t y)
    {
        m_desktop.m_ptCursor = POINT{x, y};
        m_pInput->OnMouseMove(x, y, 0);
        Deliver();
    }
    void LeftDown(int32_t x, int32_t y)
    {
        m_pInput->OnLButtonDown(x, y, 0);
        Deliver();
    }
    void LeftUp(int32_t x, int32_t y)
    {
        m_pInput->OnLButtonUp(x, y, 0);
        Deliver();
    }
    void Click(int32_t x, int32_t y)
    {
        MouseMove(x, y);
        LeftDown(x, y);
        LeftUp(x, y);
    }
    // Press at (x0, y0), move to (x1, y1) while held, release there.
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        MouseMove(x0, y0);
        LeftDown(x0, y0);
        m_desktop.m_ptCursor = POINT{x1, y1};
        m_pInput->OnMouseMove(x1, y1, 0);
        Deliver();
        LeftUp(x1, y1);
    }
    void KeyDown(uint32_t key)
    {
        m_pInput->OnKeyDown(key, 1, 0);
        Deliver();
    }

    // What reached the window: the last frame the paint module presented.
    bool Presented(GdiSurface* out)
    {
        testimages::PumpMessages();
        m_core.Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_PRESENT, 0, 0);
        return platform::ReadWindowPixels(m_hWnd, out);
    }

    GameCore& Core() { return m_core.Core(); }
    enginebench::EngineBench& Engine() { return m_core; }
    uint32_t Now() const { return m_core.Now(); }
    CRectPanelObject* Root() { return m_pRoot; }
    EventLog* Log() { return m_pLog; }
    uint32_t LogId() { return m_pLog->GetId(); }
    ObjectModule& Objects() { return *m_pObjects; }
    InputModule& Input() { return *m_pInput; }
    GdiPaintModule& Paint() { return *m_pPaint; }
    AudioBackendRecorder& Audio() { return *m_pAudio; }
    enginebench::ScriptedDesktop& Desktop() { return m_desktop; }
    ResourceModule& Resources() { return *m_pResources; }
    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }

private:
    enginebench::ScriptedDesktop m_desktop;
    HWND m_hWnd = nullptr;
    enginebench::EngineBench m_core;
    ResourceModule* m_pResources = nullptr;
    ObjectModule* m_pObjects = nullptr;
    GdiPaintModule* m_pPaint = nullptr;
    MusicModule* m_pMusic = nullptr;
    AudioBackendRecorder* m_pAudio = nullptr;
    InputModule* m_pInput = nullptr;
    CRectPanelObject* m_pRoot = nullptr;
    EventLog* m_pLog = nullptr;
    int32_t m_nWidth;
    int32_t m_nHeight;
};

} // namespace widgetbench
