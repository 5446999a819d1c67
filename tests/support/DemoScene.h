#pragma once
// A small scene for tests of a real host window: a red picture, a sprite whose two frames (green, blue)
// alternate every 100 ms, and a button-like panel (grey, turning yellow once clicked). Its images are
// registered with the resource module as engine image files when the scene is created.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/host/LumadexWnd.h"
#include "engine/host/PanelObject.h"
#include "engine/host/RectPanelObject.h"
#include "engine/host/TimedAnimations.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MusicModule.h"
#include "tests/support/ImageResources.h"

namespace demoscene {

// 0x00RRGGBB, as the desktop shows them.
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t GREY = 0x808080;
constexpr uint32_t YELLOW = 0xFFFF00;

constexpr int PICTURE_X = 60, PICTURE_Y = 60;
constexpr int SPRITE_X = 160, SPRITE_Y = 60;
constexpr int BUTTON_X = 120, BUTTON_Y = 160;

// Frames of w x h, one colour each, stacked; registered as name.pps.
inline void AddImage(ResourceModule* resources, const char* name, uint16_t w, uint16_t h,
                     const std::vector<uint32_t>& colors, uint32_t delay)
{
    const uint16_t frames = static_cast<uint16_t>(colors.size());
    std::vector<uint32_t> pixels;
    for (uint32_t c : colors)
        pixels.insert(pixels.end(), static_cast<size_t>(w) * h, 0xFF000000u | c);
    testimages::RegisterImageFrames(resources, name, w, h, frames, pixels, 0, 0,
                                    std::vector<uint32_t>(delay ? frames : 0, delay), false);
}

class DemoButton : public CPanelObject {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record->code == LUMADEX_EVENT_LCLICK) {
            ++m_nClicks;
            if (auto* face = dynamic_cast<CPictureObject*>(GetBody())) {
                face->SetFrame(1);
                face->Changed();
            }
        }
        return CPanelObject::OnEvent(record);
    }
    int m_nClicks = 0;
};

class DemoRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        ResourceModule* resources = GetResourceModule();
        if (!resources) return;
        AddImage(resources, "demo_picture", 40, 40, {RED}, 0);
        AddImage(resources, "demo_sprite", 30, 30, {GREEN, BLUE}, 100);
        AddImage(resources, "demo_button", 60, 30, {GREY, YELLOW}, 0);
        FillBackground(0x000000);

        ImageRefState state;
        m_pPicture = CreatePicture(FindResource(&state, "demo_picture", 0));
        m_pPicture->MoveTo(PICTURE_X, PICTURE_Y);
        m_pPicture->Show();
        m_pPicture->Changed();

        m_pSprite = CreatePicture(FindResource(&state, "demo_sprite", 0));
        m_pSprite->MoveTo(SPRITE_X, SPRITE_Y);
        m_pSprite->Show();
        m_pSprite->Changed();
        PlayFrames(m_pSprite, FRAMES_LOOP, -1, 0, 30, nullptr);

        m_pButton = new DemoButton();
        AddObject(m_pButton);
        CPictureObject* face = CreatePicture(FindResource(&state, "demo_button", 0));
        m_pButton->SetBody(face, LINK_BODY);
        m_pButton->MoveTo(BUTTON_X, BUTTON_Y);
        face->MoveTo(BUTTON_X, BUTTON_Y);
        m_pButton->SubscribeSelf(LUMADEX_EVENT_LCLICK);
        m_pButton->Show();
        m_pButton->Changed();
    }
    CPictureObject* m_pPicture = nullptr;
    CPictureObject* m_pSprite = nullptr;
    DemoButton* m_pButton = nullptr;
};

// The engine's own modules, with the music module on a recording audio backend (tests have no sound card).
inline void DemoModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ResourceModule() : nullptr;
    out->object = new ObjectModule();
    out->paint = new GdiPaintModule();
    out->music = new MusicModule(std::make_unique<AudioBackendRecorder>());
    out->input = new InputModule();
}

} // namespace demoscene
