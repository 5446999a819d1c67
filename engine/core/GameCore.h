#pragma once
// The centre of the engine: the loaded modules, the tick, the command bus, the engine settings, the clock
// and the tick lock. One core lives in the host window; everything else reaches it through its module or
// its scene object.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineClock.h"
#include "engine/core/EngineWindow.h"
#include "engine/core/ModuleCommand.h"
#include "platform/base/Sync.h"

class EngineModule;

// Engine setting keys.
constexpr uint32_t LUMADEX_SETTING_FONT_HEIGHT = 5;
constexpr uint32_t LUMADEX_SETTING_BOARD_TEXT = 8;
constexpr uint32_t LUMADEX_SETTING_BOARD_BACK = 9;
constexpr uint32_t LUMADEX_SETTING_BOARD_FRAME = 10;
constexpr uint32_t LUMADEX_SETTING_ANSWER_BACK = 11;
constexpr uint32_t LUMADEX_SETTING_NOTE_RECEIVER = 16;
constexpr uint32_t LUMADEX_SETTING_NOTE_EVENT = 17;
constexpr uint32_t LUMADEX_SETTING_RENDERER = 18;
constexpr uint32_t LUMADEX_SETTING_SCROLLBAR_FIRST = 22; // image names of the default scroll bar parts, 22..31
constexpr uint32_t LUMADEX_SETTING_SCROLLBAR_LAST = 31;

class GameCore {
public:
    GameCore();
    virtual ~GameCore();
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;

    virtual void InitDefaultSettings();

    void Init(HWND hMainWnd);

    // The core owns the module from this call on, also when the load is refused (the module is deleted).
    int32_t LoadModule(EngineModule* module, BOOL enable, BOOL protect);
    int32_t UnloadModule(uint32_t id);
    void UnloadAll();
    EngineModule* FindModule(uint32_t id) const;
    size_t GetModuleCount() const { return m_lstModules.size(); }

    // Low 32 bits of the clock's milliseconds; 0 without a clock.
    uint32_t GetTime();
    void SetClock(std::unique_ptr<EngineClock> clock);
    EngineClock* GetClock() const { return m_pClock.get(); }

    // One engine tick. A tick started while another runs (a nested message loop inside a module) returns at once.
    void Tick();
    bool IsTicking() const { return m_bInTick; }

    // TRUE when a tick now would find nothing to do: no command waiting for the core or a loaded module, and
    // every enabled module idle (EngineModule::IsIdle).
    BOOL IsIdle() const;
    // Engine ms from now until a tick next finds work: 0 while not idle, ENGINE_NO_WAKE when only a command,
    // input or a change to the scene can give it some. Each module's own wait, no sooner than its interval gate
    // opens.
    uint32_t GetWakeDelay();
    // Rest: the host stops ticking the engine every 5 ms (ticking it only when GetWakeDelay says) until Wake,
    // which calls the wake hook once. Work arriving (a posted command, input, a change) wakes the engine.
    using WakeHook = void (*)(void* user);
    void SetWakeHook(WakeHook hook, void* user);
    void Rest() { m_bResting = true; }
    void Wake();
    bool IsResting() const { return m_bResting; }

    BOOL SendCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2);
    uint32_t PostCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2);
    void RunCoreCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2);
    size_t GetPendingCount() const { return m_lstPending.size(); }

    void SetInt(uint32_t key, int32_t value);
    // -1 for a missing key.
    int32_t GetInt(uint32_t key) const;
    void SetString(uint32_t key, const char* text);
    // Null for a missing key; valid until the key is set again.
    const char* GetString(uint32_t key) const;

    // The tick lock: held for a whole tick, and by code that touches the scene from outside the tick.
    // Recursive on the owning thread.
    void Lock();
    void Unlock();
    uint32_t GetLockDepth() const { return m_nLockDepth; }

    HWND GetMainWnd() const { return m_hMainWnd; }

private:
    void RetireModule(EngineModule* module);
    void ReportModuleFault(EngineModule* module);

    std::unique_ptr<EngineClock> m_pClock;
    std::vector<EngineModule*> m_lstModules; // load order
    PendingCommandList m_lstPending;
    CRITICAL_SECTION m_csTick;
    uint32_t m_nLockDepth;
    std::map<uint32_t, int32_t> m_mapInt;
    std::map<uint32_t, std::string> m_mapString;
    HWND m_hMainWnd;
    bool m_bInTick;
    bool m_bResting = false;
    WakeHook m_pfnWake = nullptr;
    void* m_pWakeUser = nullptr;
    // Modules unloaded while a tick runs are deleted when it ends, so the tick never touches a deleted one.
    std::vector<EngineModule*> m_vecRetired;
    // Fault boxes are shown after the tick, outside the tick lock.
    std::vector<std::string> m_vecFaultTexts;
};
