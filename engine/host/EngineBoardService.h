#pragma once
// The engine's own boards (the message board, the system board, the details board and the system note) are
// drawn with widgets, which stand above this layer. The widgets put their implementation here once at start-up
// and the service object's board operations go through it; until then those operations do nothing.

#include <cstdint>

#include "platform/base/Types.h"

class CEngineObject;
class CServiceObject;
struct EventRecord;

class EngineBoardService {
public:
    virtual ~EngineBoardService() = default;
    // caller: the object whose board operation was called; new boards are made under it.
    virtual void ShowMessageBoard(CServiceObject* caller, const char* text, const EventRecord* ok,
                                  const EventRecord* cancel, int32_t seconds) = 0;
    virtual void ShowSystemDetails(CServiceObject* caller) = 0;
    virtual void ShowSystemNote(CServiceObject* caller, BOOL show) = 0;
    virtual void ShowSystemBoard(CServiceObject* caller, const char* text, int32_t seconds) = 0;
    virtual void HideSystemBoard(CServiceObject* caller) = 0;
    virtual CEngineObject* GetSystemBoard(CServiceObject* caller) = 0;
};

// Null removes the implementation. Not owned.
void SetEngineBoardService(EngineBoardService* service);
EngineBoardService* GetEngineBoardService();
