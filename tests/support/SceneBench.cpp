/*
 * Sets the desktop before the core starts, then loads the object, paint and optional input
 * modules; the destructor unloads them while the desktop is still set. The input helpers hand a
 * message to the input module and run the core through Deliver, so they need a bench built with
 * withInput.
 */
#include "tests/support/SceneBench.h"

namespace enginebench {

SceneBench::SceneBench(int32_t width, int32_t height, bool withInput)
{
    SetEngineDesktop(&m_desktop);
    m_core.Start();
    m_pObjects = new ObjectModule();
    m_core.Load(m_pObjects, true, false);
    m_pPaint = new RecordingPaintModule();
    m_core.Load(m_pPaint, true, true);
    if (withInput) {
        m_pInput = new InputModule();
        m_core.Load(m_pInput, true, true);
    }
    m_pObjects->SetViewCentre(width / 2, height / 2);
    m_pObjects->SetViewSize(width, height);
}

SceneBench::~SceneBench()
{
    m_core.Core().UnloadAll();
    // The desktop is a member of this bench, so the engine's pointer to it is cleared before it is
    // destroyed.
    SetEngineDesktop(nullptr);
}

TestSprite* SceneBench::AddSprite(double x, double y, double w, double h, bool withImage)
{
    auto* sprite = new TestSprite(withImage);
    sprite->Place(x, y, w, h);
    m_pObjects->AddObject(sprite, nullptr);
    sprite->Changed();
    return sprite;
}

void SceneBench::MouseMove(int32_t x, int32_t y)
{
    m_pInput->OnMouseMove(x, y, 0);
    Deliver();
}

void SceneBench::LeftDown(int32_t x, int32_t y)
{
    m_pInput->OnLButtonDown(x, y, 0);
    Deliver();
}

void SceneBench::LeftUp(int32_t x, int32_t y)
{
    m_pInput->OnLButtonUp(x, y, 0);
    Deliver();
}

void SceneBench::RightDown(int32_t x, int32_t y)
{
    m_pInput->OnRButtonDown(x, y, 0);
    Deliver();
}

void SceneBench::RightUp(int32_t x, int32_t y)
{
    m_pInput->OnRButtonUp(x, y, 0);
    Deliver();
}

void SceneBench::Wheel(int32_t x, int32_t y, int32_t delta)
{
    m_pInput->OnMouseWheel(x, y, delta, 0);
    Deliver();
}

void SceneBench::KeyDown(uint32_t key, uint32_t repeat)
{
    m_pInput->OnKeyDown(key, repeat, 0);
    Deliver();
}

void SceneBench::KeyUp(uint32_t key, uint32_t repeat)
{
    m_pInput->OnKeyUp(key, repeat, 0);
    Deliver();
}

void SceneBench::Type(const char* bytes)
{
    // The cast keeps bytes above 127 positive: 0xE9 arrives as 233, not -23 where char is signed.
    // All bytes are queued before the single Deliver below.
    for (const char* p = bytes; *p; ++p)
        m_pInput->OnChar(static_cast<uint8_t>(*p), 1, 0);
    Deliver();
}

} // namespace enginebench
