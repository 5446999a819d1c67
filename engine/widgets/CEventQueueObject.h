#pragma once
// An invisible object that hands events to their receivers one at a time: the first pushed event is posted at
// once and the object is busy; while busy, further events wait in order; each Release posts the next one.
// Every event carries a copy of its payload in param1 (length in param2; null for length 0). The copy belongs
// to the object until the event is delivered and to the receiver from then on (FreeEventBlock frees it). An
// event whose receiver is gone when it arrives, or that is still waiting or on its way when the object goes,
// has its payload freed here instead.

#include <cstdint>
#include <deque>

#include "engine/core/EngineEvents.h"
#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"

// Addressed to the queue object itself: the next posted event has arrived for delivery.
constexpr uint32_t EVENT_QUEUE_ID_DELIVER = LUMADEX_EVENT_PRIVATE_BASE + 1;

class CEventQueueObject : public CPanelObject {
public:
    CEventQueueObject() = default;
    ~CEventQueueObject() override;

    uint32_t OnEvent(const EventRecord* record) override;

    // Answers the busy flag afterwards (always 1).
    virtual uint32_t Push(uint32_t receiver, uint32_t code, const void* data, uint32_t length);
    // 1 when a waiting event was posted, 0 when none was waiting (the object is then idle).
    virtual int Release();
    // Busy, so that the next Push waits for a Release.
    virtual void Hold() { m_nBusy = 1; }

    uint32_t IsBusy() const { return m_nBusy; }
    size_t GetWaitingCount() const { return m_queue.size(); }

private:
    void Post(const EventRecord& record);
    static void FreePayload(const EventRecord& record);

    std::deque<EventRecord> m_queue;  // waiting, oldest first
    std::deque<EventRecord> m_posted; // posted, not yet delivered, in posting order
    uint32_t m_nBusy = 0;
};
