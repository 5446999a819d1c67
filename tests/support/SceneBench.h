#pragma once
// The headless engine for scene tests: a core on a manual clock (with its logs in a temporary program
// folder), the object module, a recording paint module and the input module, loaded as the host window loads
// them, on a scripted desktop. Inject input with the window-message helpers, and let raised and posted events
// arrive with Deliver or Step.

#include <cstdint>
#include <memory>

#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "tests/support/EngineBench.h"
#include "tests/support/RecordingPaintModule.h"
#include "tests/support/ScriptedDesktop.h"
#include "tests/support/TestSprite.h"

namespace enginebench {

constexpr int32_t BENCH_VIEW_WIDTH = 800;
constexpr int32_t BENCH_VIEW_HEIGHT = 600;

class SceneBench {
public:
    // The view is width x height with its centre at (width / 2, height / 2), so scene and client
    // coordinates agree for even sizes.
    explicit SceneBench(int32_t width = BENCH_VIEW_WIDTH, int32_t height = BENCH_VIEW_HEIGHT, bool withInput = true);
    ~SceneBench();
    SceneBench(const SceneBench&) = delete;
    SceneBench& operator=(const SceneBench&) = delete;

    GameCore& Core() { return m_core.Core(); }
    EngineBench& CoreBench() { return m_core; }
    ObjectModule& Objects() { return *m_pObjects; }
    InputModule& Input() { return *m_pInput; }
    RecordingPaintModule& Paint() { return *m_pPaint; }
    ScriptedDesktop& Desktop() { return m_desktop; }
    uint32_t Now() const { return m_core.Now(); }

    // A sprite (or, without an image, a container) registered with the object module.
    TestSprite* AddSprite(double x, double y, double w, double h, bool withImage = true);
    template <typename T> T* Add(T* object, CEngineObject* creator = nullptr)
    {
        m_pObjects->AddObject(object, creator);
        return object;
    }

    // Ticks every 5 ms until ms more have passed.
    void Step(int64_t ms) { m_core.Step(ms); }
    // Long enough for one object-module update: raised and posted events arrive.
    void Deliver() { m_core.Step(20); }
    // Until the input module's clock has moved on by about ms (its updates come every 105 ms).
    void StepInput(int64_t ms) { m_core.Step(ms); }

    // Window messages, client coordinates; each is delivered before it returns.
    void MouseMove(int32_t x, int32_t y);
    void LeftDown(int32_t x, int32_t y);
    void LeftUp(int32_t x, int32_t y);
    void RightDown(int32_t x, int32_t y);
    void RightUp(int32_t x, int32_t y);
    void Wheel(int32_t x, int32_t y, int32_t delta);
    void KeyDown(uint32_t key, uint32_t repeat = 1);
    void KeyUp(uint32_t key, uint32_t repeat = 1);
    // Each byte as one character message.
    void Type(const char* bytes);
    // Subscribes the object to the code, delivered to itself.
    static void Listen(CEngineObject* object, uint32_t code) { object->SubscribeSelf(code); }

private:
    ScriptedDesktop m_desktop;
    EngineBench m_core;
    ObjectModule* m_pObjects = nullptr;
    RecordingPaintModule* m_pPaint = nullptr;
    InputModule* m_pInput = nullptr;
};

} // namespace enginebench
