#pragma once
// The engine's own boards, drawn without any resource of the game: the message board (a dialog board with a
// text, OK and Cancel and a countdown), the one system board (a text that can hide itself after some seconds),
// the details board with the engine's counters and the system note that refreshes them every second. They are
// what the service object's board operations show once Install has run (the application does it at start-up).

#include <cstdint>

#include "engine/host/EngineBoardService.h"

class CCanvasObject;
class GameCore;
union TimedEventParams;

// The names under which the system board and the system note are found (a hyphen in one, an underscore in the
// other).
constexpr const char* SYSTEM_BOARD_NAME = "object-systemboard";
constexpr const char* SYSTEM_NOTE_NAME = "object_systemnote";

class EngineBoards : public EngineBoardService {
public:
    // Behind every service object's board operations from now on.
    static void Install();

    void ShowMessageBoard(CServiceObject* caller, const char* text, const EventRecord* ok, const EventRecord* cancel,
                          int32_t seconds) override;
    void ShowSystemDetails(CServiceObject* caller) override;
    void ShowSystemNote(CServiceObject* caller, BOOL show) override;
    void ShowSystemBoard(CServiceObject* caller, const char* text, int32_t seconds) override;
    void HideSystemBoard(CServiceObject* caller) override;
    CEngineObject* GetSystemBoard(CServiceObject* caller) override;

private:
    static uint32_t RefreshSystemNote(CEngineObject* target, TimedEventParams* params, GameCore* core,
                                      uint32_t elapsed);
    static CCanvasObject* FindCanvas(CServiceObject* caller, const char* name);
};
