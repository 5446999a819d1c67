/*
 * A module pulls the commands addressed to it out of the core's shared pending list into its own
 * ring, and Tick then runs Update when the interval gate is open. Commands in the ring reach
 * HandleCommand only when DrainQueue is called. Lookups, sends and posts go through the core set
 * by Attach; before that they answer null, FALSE or 0.
 */
#include "engine/core/EngineModule.h"

#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"

EngineModule::EngineModule()
    : m_nRefCount(0), m_nInterval(MODULE_DEFAULT_INTERVAL), m_nLastTick(0), m_nFlags(0), m_pCore(nullptr)
{
}

EngineModule::~EngineModule() = default;

BOOL EngineModule::Tick(uint32_t now)
{
    if (!(m_nFlags & MODULE_FLAG_ENABLED)) return FALSE;
    // Unsigned difference: a clock that wrapped still opens the gate.
    if (now - m_nLastTick > m_nInterval) {
        // Stored before Update, so the interval counts from start to start, even when Update
        // throws. With interval 10 and last tick 100, the gate is shut at 110 and open at 111.
        m_nLastTick = now;
        Update();
    }
    return TRUE;
}

void EngineModule::SetProtected(bool on)
{
    if (on)
        m_nFlags |= MODULE_FLAG_PROTECTED;
    else
        m_nFlags &= ~MODULE_FLAG_PROTECTED;
}

void EngineModule::Attach(GameCore* core)
{
    m_pCore = core;
    ++m_nRefCount;
}

uint32_t EngineModule::ReleaseRef()
{
    if (m_nRefCount > 0) --m_nRefCount;
    return m_nRefCount;
}

uint32_t EngineModule::ReceiveCommands(PendingCommandList& pending)
{
    uint32_t id = GetID();
    int32_t nMax = MaxQueue();
    // Checked before new commands come in, so the ring may pass the limit until the next call,
    // which then drops all of it. A negative MaxQueue turns the check off.
    if (nMax >= 0 && m_queue.GetSize() > static_cast<uint32_t>(nMax)) {
        if (!SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_QUEUE_OVERFLOW, id, 0))
            ErrorLog("EngineModule::ReceiveCommands---->%s dropped %u waiting commands", GetName(), m_queue.GetSize());
        m_queue.Clear();
    }
    uint32_t nMoved = 0;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->target == id) {
            m_queue.Push(*it);
            it = pending.erase(it);
            ++nMoved;
        } else {
            ++it;
        }
    }
    return nMoved;
}

void EngineModule::DrainQueue()
{
    while (const ModuleCommand* p = m_queue.Front()) {
        // Copied and popped before the call, so a handler that throws does not find the same
        // command at the front again.
        ModuleCommand cmd = *p;
        m_queue.Pop();
        HandleCommand(cmd.command, cmd.param1, cmd.param2);
    }
    m_queue.Clear();
}

EngineModule* EngineModule::FindModule(uint32_t id)
{
    return m_pCore ? m_pCore->FindModule(id) : nullptr;
}

BOOL EngineModule::SendCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    return m_pCore ? m_pCore->SendCommand(target, cmd, param1, param2) : FALSE;
}

uint32_t EngineModule::PostCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    return m_pCore ? m_pCore->PostCommand(target, cmd, param1, param2) : 0;
}
