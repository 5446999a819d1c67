/*
 * Feeds events out one by one, with two queues holding the records. Push and Release hand a record
 * to Post, which parks it in m_posted and sends this object a bare deliver event; OnEvent takes
 * the front record for each such event, so the two must stay in step. Only then is the receiver
 * looked up.
 */
#include "engine/widgets/CEventQueueObject.h"

#include <cstring>

CEventQueueObject::~CEventQueueObject()
{
    for (const EventRecord& record : m_queue)
        FreePayload(record);
    for (const EventRecord& record : m_posted)
        FreePayload(record);
}

void CEventQueueObject::FreePayload(const EventRecord& record)
{
    // The length in param2 tells whether param1 holds a block at all.
    if (record.param2 && record.param1) FreeEventBlock(record.param1);
}

uint32_t CEventQueueObject::Push(uint32_t receiver, uint32_t code, const void* data, uint32_t length)
{
    EventParam payload = 0;
    if (length > 0) {
        payload = AllocEventBlock(length);
        // Without data the block is still allocated at the asked length, but nothing is written to
        // it here.
        if (data) std::memcpy(FromEventParam<void>(payload), data, length);
    }
    const EventRecord record = MakeEventRecord(receiver, code, payload, length);
    if (!m_nBusy) {
        m_nBusy = 1;
        Post(record);
    } else {
        m_queue.push_back(record);
    }
    return m_nBusy;
}

int CEventQueueObject::Release()
{
    m_nBusy = 0;
    if (m_queue.empty()) return 0;
    m_nBusy = 1;
    // Copied, because pop_front ends the life of the element.
    const EventRecord record = m_queue.front();
    m_queue.pop_front();
    Post(record);
    return 1;
}

void CEventQueueObject::Post(const EventRecord& record)
{
    // The event travels to this object first, so that a payload nobody takes is still this object's to free.
    m_posted.push_back(record);
    const EventRecord deliver = MakeEventRecord(GetId(), EVENT_QUEUE_ID_DELIVER);
    if (!PostEvent(&deliver)) {
        // No deliver event will come for this record, so it must leave m_posted or every later
        // delivery would take the wrong one.
        m_posted.pop_back();
        FreePayload(record);
    }
}

uint32_t CEventQueueObject::OnEvent(const EventRecord* record)
{
    if (!record || record->code != EVENT_QUEUE_ID_DELIVER) return CPanelObject::OnEvent(record);
    if (m_posted.empty()) return 0;
    const EventRecord next = m_posted.front();
    m_posted.pop_front();
    if (next.receiver && next.code && FindObjectById(next.receiver)) {
        DispatchEvent(&next);
    } else {
        FreePayload(next);
    }
    return 0;
}
