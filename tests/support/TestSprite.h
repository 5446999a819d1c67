#pragma once
// Scene objects for tests: an image stand-in with an optional alpha grid, and an object that draws it and
// keeps every event it receives (with a copy of the input state, which lives only during the delivery).

#include <string>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/image/CImageRefBase.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/InputState.h"

namespace enginebench {

class TestImage : public CImageRefBase {
public:
    TestImage(int32_t w = 0, int32_t h = 0) : m_nWidth(w), m_nHeight(h) {}
    BOOL IsHidden() override { return FALSE; }
    // Opaque everywhere without a grid; with one, where its byte is not 0.
    BOOL HitTest(int32_t x, int32_t y) override
    {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return FALSE;
        if (m_vecAlpha.empty()) return TRUE;
        return m_vecAlpha[static_cast<size_t>(y) * m_nWidth + x] ? TRUE : FALSE;
    }
    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<uint8_t> m_vecAlpha;
};

struct ReceivedEvent {
    uint32_t receiver;
    uint32_t code;
    EventParam param1;
    EventParam param2;
    bool hasState;
    InputState state;
};

class TestSprite : public CEngineObject {
public:
    // Without an image the sprite is a container, never drawn.
    explicit TestSprite(bool withImage = true) : m_bImage(withImage) {}
    ~TestSprite() override
    {
        if (m_pDestroyed) ++*m_pDestroyed;
    }

    CImageRefBase* GetImage() override { return m_bImage ? &m_image : nullptr; }
    uint32_t OnEvent(const EventRecord* record) override
    {
        ReceivedEvent e{record->receiver, record->code, record->param1, record->param2, false, {}};
        // Input events carry the state unless the subscription gave its own param2.
        if (IsInputEventCode(record->code) && record->param2 && m_bStates) {
            e.state = *FromEventParam<const InputState>(record->param2);
            e.hasState = true;
        }
        m_vecEvents.push_back(e);
        if (m_fnOnEvent) m_fnOnEvent(this, record);
        return m_bBaseHandling ? CEngineObject::OnEvent(record) : 1;
    }

    // Codes received, in order.
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> out;
        for (const ReceivedEvent& e : m_vecEvents)
            out.push_back(e.code);
        return out;
    }
    int Count(uint32_t code) const
    {
        int n = 0;
        for (const ReceivedEvent& e : m_vecEvents)
            n += e.code == code;
        return n;
    }
    // Places a w x h sprite with its centre at (x, y), shown, on a layer and depth.
    TestSprite* Place(double x, double y, double w, double h)
    {
        SetSize(w, h);
        m_image.m_nWidth = static_cast<int32_t>(w);
        m_image.m_nHeight = static_cast<int32_t>(h);
        MoveTo(x, y);
        Show();
        return this;
    }

    TestImage m_image;
    bool m_bImage;
    bool m_bStates = true;
    bool m_bBaseHandling = true; // the default handling (a drag moves the object, ...)
    std::vector<ReceivedEvent> m_vecEvents;
    void (*m_fnOnEvent)(TestSprite*, const EventRecord*) = nullptr;
    int* m_pDestroyed = nullptr;
};

} // namespace enginebench
