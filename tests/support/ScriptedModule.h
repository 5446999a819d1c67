#pragma once
// A module whose answers tests choose: its id and name, whether Init accepts, whether Update throws, and a log
// of what the core made it do.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"

namespace enginebench {

struct ModuleTrace {
    std::vector<std::string> events; // "init", "release", "update@<now>", "cmd <n>", "dtor"
};

class ScriptedModule : public EngineModule {
public:
    ScriptedModule(uint32_t id, const char* name, ModuleTrace* trace = nullptr)
        : m_nId(id), m_pszName(name), m_pTrace(trace)
    {
    }
    ~ScriptedModule() override { Note("dtor"); }

    BOOL Init() override
    {
        Note("init");
        return m_bInitResult;
    }
    BOOL Release() override
    {
        Note("release");
        return TRUE;
    }
    BOOL Update() override
    {
        ++m_nUpdates;
        Note("update@" + std::to_string(GetLastTick()));
        if (m_bDrain) DrainQueue();
        if (m_bThrow) throw std::runtime_error("module fault");
        return TRUE;
    }
    uint32_t GetID() override { return m_nId; }
    const char* GetName() override { return m_pszName; }
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override
    {
        m_vecCommands.push_back({m_nId, cmd, param1, param2});
        Note("cmd " + std::to_string(cmd));
        return m_nHandleResult;
    }
    int32_t MaxQueue() override { return m_nMaxQueue >= 0 ? m_nMaxQueue : EngineModule::MaxQueue(); }
    BOOL IsIdle() override { return m_bIdleWhenEmpty && GetQueueSize() == 0 ? TRUE : FALSE; }

    BOOL m_bInitResult = TRUE;
    bool m_bThrow = false;
    bool m_bDrain = true;
    bool m_bIdleWhenEmpty = false; // else never idle, as modules that do not say
    int32_t m_nHandleResult = LUMADEX_RETURN_OK;
    int32_t m_nMaxQueue = -1;
    int m_nUpdates = 0;
    std::vector<ModuleCommand> m_vecCommands;

private:
    void Note(const std::string& what)
    {
        if (m_pTrace) m_pTrace->events.push_back(std::string(m_pszName) + " " + what);
    }
    uint32_t m_nId;
    const char* m_pszName;
    ModuleTrace* m_pTrace;
};

} // namespace enginebench
