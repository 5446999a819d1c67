#pragma once
// The record by which scene objects and the input module tell each other things: a receiver object id, an
// event code and two parameters. The parameters often carry pointers (an InputState, a heap block, a
// ScrollState), so they are pointer-sized; event records never leave the process.

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

using EventParam = UINT_PTR;
static_assert(sizeof(EventParam) == sizeof(void*), "event parameters carry pointers");

struct EventRecord {
    uint32_t receiver; // object id; 0 = nobody
    uint32_t code;
    EventParam param1;
    EventParam param2;
};

inline EventRecord* MakeEventRecord(EventRecord* out, uint32_t receiver, uint32_t code, EventParam param1,
                                    EventParam param2)
{
    out->receiver = receiver;
    out->code = code;
    out->param1 = param1;
    out->param2 = param2;
    return out;
}

inline EventRecord MakeEventRecord(uint32_t receiver, uint32_t code, EventParam param1 = 0, EventParam param2 = 0)
{
    return EventRecord{receiver, code, param1, param2};
}

template <typename T> inline EventParam ToEventParam(T* p)
{
    return reinterpret_cast<EventParam>(p);
}
template <typename T> inline T* FromEventParam(EventParam v)
{
    return reinterpret_cast<T*>(v);
}

// Heap blocks given away in param1 of LUMADEX_EVENT_SYSTEM_NOTE and LUMADEX_EVENT_FREE_PARAM come from
// here and go back here, whoever frees them.
inline EventParam AllocEventBlock(size_t bytes)
{
    return ToEventParam(new uint8_t[bytes ? bytes : 1]());
}
inline void FreeEventBlock(EventParam block)
{
    delete[] FromEventParam<uint8_t>(block);
}

// Called by the object module after it dispatched a heap record posted with LUMADEX_CMD_DISPATCH_NOTIFY;
// the completion then owns the record.
using EventNotifyCompletion = void (*)(UINT_PTR reserved1, EventRecord* record, UINT_PTR reserved2);
