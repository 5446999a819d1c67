#pragma once
// Base of the engine modules. The core owns a module once it is handed to GameCore::LoadModule, moves the
// commands posted for its id into the module's ring and ticks it; the interval gate decides when Update runs.

#include <cstdint>

#include "engine/core/CommandQueue.h"
#include "engine/core/ModuleCommand.h"

class GameCore;

constexpr uint32_t MODULE_FLAG_ENABLED = 0x1;
constexpr uint32_t MODULE_FLAG_INITIALISED = 0x2; // LoadModule then skips Init
constexpr uint32_t MODULE_FLAG_PROTECTED = 0x40;  // ticked inside a catch-all

constexpr uint32_t MODULE_DEFAULT_INTERVAL = 10;
// No work of its own to wake for.
constexpr uint32_t ENGINE_NO_WAKE = 0xFFFFFFFFu;
constexpr int32_t MODULE_DEFAULT_MAX_QUEUE = 8192;

class EngineModule {
public:
    EngineModule();
    virtual ~EngineModule();
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;

    // False refuses the load.
    virtual BOOL Init() = 0;
    virtual BOOL Release() = 0;
    virtual BOOL Update() = 0;
    virtual uint32_t GetID() = 0;
    virtual const char* GetName() = 0;
    // Answers LUMADEX_RETURN_OK when the command was handled.
    virtual int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) = 0;
    virtual int32_t MaxQueue() { return MODULE_DEFAULT_MAX_QUEUE; }
    // Called on every engine tick; runs Update when more than the interval has passed since the last one.
    virtual BOOL Tick(uint32_t now);
    // TRUE when the module has nothing to do now: no command waiting, no work of its own due. A module that
    // does not know says FALSE, and the engine keeps its 5 ms ticks.
    virtual BOOL IsIdle() { return FALSE; }
    // While idle: engine ms from now until the module's own next work (a timed event, a poll while a sound
    // plays), or ENGINE_NO_WAKE when nothing but a command, input or a change to the scene gives it work. The
    // core adds the interval gate.
    virtual uint32_t GetWakeDelay(uint32_t /*now*/) { return IsIdle() ? ENGINE_NO_WAKE : 0; }

    void SetInterval(uint32_t ms) { m_nInterval = ms; }
    uint32_t GetInterval() const { return m_nInterval; }
    uint32_t GetFlags() const { return m_nFlags; }
    uint32_t GetLastTick() const { return m_nLastTick; }
    void Enable() { m_nFlags |= MODULE_FLAG_ENABLED; }
    void Disable() { m_nFlags &= ~MODULE_FLAG_ENABLED; }
    void SetProtected(bool on);
    BOOL IsProtected() const { return (m_nFlags & MODULE_FLAG_PROTECTED) ? TRUE : FALSE; }
    // Marks the module as prepared already, so that LoadModule does not call Init.
    void SetInitialised() { m_nFlags |= MODULE_FLAG_INITIALISED; }

    void Attach(GameCore* core);
    uint32_t ReleaseRef();
    uint32_t GetRefCount() const { return m_nRefCount; }

    // Overflow check, then moves the pending commands addressed to this module into its ring.
    uint32_t ReceiveCommands(PendingCommandList& pending);
    // Hands every waiting command to HandleCommand; modules call it at the start of their Update.
    void DrainQueue();
    uint32_t GetQueueSize() const { return m_queue.GetSize(); }
    uint32_t GetQueueCapacity() const { return m_queue.GetCapacity(); }

    EngineModule* FindModule(uint32_t id);
    BOOL SendCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2);
    uint32_t PostCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2);
    GameCore* GetCore() const { return m_pCore; }

private:
    uint32_t m_nRefCount;
    uint32_t m_nInterval;
    uint32_t m_nLastTick;
    uint32_t m_nFlags;
    CommandQueue m_queue;
    GameCore* m_pCore;
};
