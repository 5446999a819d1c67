/*
 * Runs the loaded modules from a tick that holds the lock, hands each its pending commands and
 * then carries out the commands addressed to the core itself. Sent commands run at once inside the
 * caller, while posted ones wait in the pending list for a tick and wake a resting engine. Modules
 * unloaded during a tick leave the module list immediately but are deleted after it, and fault
 * boxes also wait until the lock is released. The idle and wake calculations tell the host how
 * long it may go without ticking.
 */
#include "engine/core/GameCore.h"

#include <algorithm>
#include <string>

#include "engine/core/CoreTimer.h"
#include "engine/core/EngineMessageBox.h"
#include "engine/core/EngineModule.h"
#include "engine/core/RunLog.h"

namespace {
constexpr double LUMADEX_VERSION = 1.0;

// Leaves the tick's state behind also when an unprotected module throws through it.
class TickScope {
public:
    TickScope(GameCore& core, bool& inTick) : m_core(core), m_bInTick(inTick)
    {
        m_core.Lock();
        m_bInTick = true;
    }
    // The flag is cleared while the lock is still held, so a thread that takes the lock next does
    // not see a tick in progress.
    ~TickScope()
    {
        m_bInTick = false;
        m_core.Unlock();
    }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;

private:
    GameCore& m_core;
    bool& m_bInTick;
};
} // namespace

GameCore::GameCore() : m_nLockDepth(0), m_hMainWnd(nullptr), m_bInTick(false)
{
    InitializeCriticalSection(&m_csTick);
    auto timer = std::make_unique<CoreTimer>();
    timer->Start();
    m_pClock = std::move(timer);
}

GameCore::~GameCore()
{
    // Modules go first, while the clock, the settings and the lock still exist, because their
    // Release and destructors may call back into the core.
    UnloadAll();
    for (EngineModule* m : m_vecRetired)
        delete m;
    m_vecRetired.clear();
    m_pClock.reset();
    m_mapInt.clear();
    m_mapString.clear();
    // Commands still pending are dropped.
    m_lstPending.clear();
    // A critical section must not be deleted while it is owned, so locks still held are given back
    // first.
    while (m_nLockDepth > 0)
        Unlock();
    DeleteCriticalSection(&m_csTick);
}

void GameCore::InitDefaultSettings()
{
    SetInt(3, 22);
    SetInt(4, 16);
    SetInt(LUMADEX_SETTING_FONT_HEIGHT, 14);
    SetInt(6, 12);
    SetInt(7, 40);
    SetInt(LUMADEX_SETTING_BOARD_TEXT, 0xffffff);
    SetInt(LUMADEX_SETTING_BOARD_BACK, 0x8000);
    SetInt(LUMADEX_SETTING_BOARD_FRAME, 0);
    SetInt(LUMADEX_SETTING_ANSWER_BACK, 0xff0080);
    SetInt(LUMADEX_SETTING_NOTE_RECEIVER, 0);
    SetInt(LUMADEX_SETTING_NOTE_EVENT, 19840388);
    static const char* const SCROLLBAR_IMAGES[] = {
        "ScrollBar_VertBack",    "ScrollBar_VertBtn",     "ScrollBar_VertPattern", "ScrollBar_VertUpBtn",
        "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",    "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern",
        "ScrollBar_HorzLeftBtn", "ScrollBar_HorzRightBtn"};
    // Keys 22 to 31 take the ten names in array order, so a change to the range needs a matching
    // change to the array.
    for (uint32_t i = 0; i <= LUMADEX_SETTING_SCROLLBAR_LAST - LUMADEX_SETTING_SCROLLBAR_FIRST; ++i)
        SetString(LUMADEX_SETTING_SCROLLBAR_FIRST + i, SCROLLBAR_IMAGES[i]);
}

void GameCore::Init(HWND hMainWnd)
{
    // Overwrites values set earlier under the same keys; settings meant to replace a default must
    // come after Init.
    InitDefaultSettings();
    m_hMainWnd = hMainWnd;
    StartRunLog();
    RunLog("LumadexVesion:%f", LUMADEX_VERSION);
    RunLog("LumadexLastBulid:<%s>,<%s>", __DATE__, __TIME__);
}

int32_t GameCore::LoadModule(EngineModule* module, BOOL enable, BOOL protect)
{
    if (!module) return LUMADEX_RETURN_MODULE_INITIAL_FAILD;
    uint32_t id = module->GetID();
    if (FindModule(id)) {
        // The report carries the address of a local id, which is valid only during this
        // synchronous call; a receiver must copy the id.
        if (!SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_DUPLICATE_MODULE, ToModuleParam(&id), 0))
            ErrorLog("%s", "GameCore::LoadModule---->LUMADEX_RETURN_MODULE_CRASH");
        delete module;
        return LUMADEX_RETURN_MODULE_CRASH;
    }
    // Attached before Init so that Init can use the core. The module is not in the list yet, so
    // FindModule does not find it during its own Init.
    module->Attach(this);
    if (!(module->GetFlags() & MODULE_FLAG_INITIALISED)) {
        if (!module->Init()) {
            if (!SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_INIT_FAILED, ToModuleParam(&id), 0)) {
                ErrorLog("%s", "GameCore::LoadModule---->LUMADEX_RETURN_MODULE_INITIAL_FAILD");
                ErrorLog("ErrorModule%s", module->GetName());
            }
            // The destructor gives back whatever a partial Init took.
            delete module;
            return LUMADEX_RETURN_MODULE_INITIAL_FAILD;
        }
    }
    if (enable) module->Enable();
    module->SetProtected(protect != FALSE);
    m_lstModules.push_back(module);
    return LUMADEX_RETURN_OK;
}

int32_t GameCore::UnloadModule(uint32_t id)
{
    auto it =
        std::find_if(m_lstModules.begin(), m_lstModules.end(), [id](EngineModule* m) { return m->GetID() == id; });
    if (it == m_lstModules.end()) return LUMADEX_RETURN_NO_MODULE;
    EngineModule* module = *it;
    // Taken out before Release, so commands sent while the module shuts down no longer reach it.
    // LoadModule attaches once, which is why a single ReleaseRef normally brings the count to 0.
    m_lstModules.erase(it);
    if (module->ReleaseRef() == 0) {
        module->Release();
        RetireModule(module);
    }
    return LUMADEX_RETURN_OK;
}

void GameCore::RetireModule(EngineModule* module)
{
    // During a tick the module may be the very one whose Update is on the call stack, so deletion
    // has to wait.
    if (m_bInTick)
        m_vecRetired.push_back(module);
    else
        delete module;
}

void GameCore::UnloadAll()
{
    while (!m_lstModules.empty())
        UnloadModule(m_lstModules.front()->GetID());
}

EngineModule* GameCore::FindModule(uint32_t id) const
{
    for (EngineModule* m : m_lstModules)
        if (m->GetID() == id) return m;
    return nullptr;
}

uint32_t GameCore::GetTime()
{
    // The value wraps after about 49.7 days, so times must be compared by unsigned difference.
    return m_pClock ? static_cast<uint32_t>(m_pClock->GetMilliseconds()) : 0;
}

void GameCore::SetClock(std::unique_ptr<EngineClock> clock)
{
    m_pClock = std::move(clock);
}

void GameCore::Tick()
{
    if (m_bInTick) return;
    {
        TickScope scope(*this, m_bInTick);
        uint32_t now = GetTime();
        // Modules may be loaded or unloaded by the commands a module runs; walk a snapshot and skip the gone.
        std::vector<EngineModule*> snapshot = m_lstModules;
        for (EngineModule* module : snapshot) {
            // Comparing addresses is enough: a module retired in this tick is still allocated, so
            // a newly loaded one cannot have the same address.
            if (std::find(m_lstModules.begin(), m_lstModules.end(), module) == m_lstModules.end()) continue;
            if (module->IsProtected()) {
                try {
                    module->ReceiveCommands(m_lstPending);
                    module->Tick(now);
                } catch (...) {
                    ReportModuleFault(module);
                }
            } else {
                module->ReceiveCommands(m_lstPending);
                module->Tick(now);
            }
        }
        // Core commands come after the modules, so one posted during an Update is carried out in
        // the same tick. Commands for a module that is not loaded stay pending.
        for (auto it = m_lstPending.begin(); it != m_lstPending.end();) {
            if (it->target == LUMADEX_MODULE_CORE) {
                ModuleCommand cmd = *it;
                it = m_lstPending.erase(it);
                RunCoreCommand(cmd.command, cmd.param1, cmd.param2);
            } else {
                ++it;
            }
        }
    }
    // Not reached when an unprotected module throws; the retired modules then wait for the next
    // complete tick or the destructor.
    for (EngineModule* m : m_vecRetired)
        delete m;
    m_vecRetired.clear();
    std::vector<std::string> texts;
    // A box may run a message loop that ticks the engine again. The swap keeps that tick from
    // showing these texts twice or changing the vector being walked.
    texts.swap(m_vecFaultTexts);
    for (const std::string& text : texts)
        EngineMessageBox(m_hMainWnd, text.c_str(), nullptr, ENGINE_BOX_OK);
}

void GameCore::ReportModuleFault(EngineModule* module)
{
    // Stays disabled until something enables it again, so the fault does not repeat on every tick.
    module->Disable();
    uint32_t id = module->GetID();
    // A report module that answers LUMADEX_RETURN_OK takes over the notice, and neither log line
    // nor box follows.
    if (SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_MODULE_FAULT, ToModuleParam(&id), 0)) return;
    std::string text = std::string("模块:<") + module->GetName() + ">因故障关闭!";
    ErrorLog("%s", text.c_str());
    m_vecFaultTexts.push_back(std::move(text));
}

BOOL GameCore::SendCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    if (target == LUMADEX_MODULE_CORE) {
        RunCoreCommand(cmd, param1, param2);
        return TRUE;
    }
    EngineModule* module = FindModule(target);
    if (!module) return FALSE;
    // Bypasses the ring and the enabled flag, so a disabled module still answers. FALSE means
    // either no such module or a command it did not handle.
    return module->HandleCommand(cmd, param1, param2) == LUMADEX_RETURN_OK ? TRUE : FALSE;
}

BOOL GameCore::IsIdle() const
{
    // Commands for absent modules do not count, since no tick could deliver them and the engine
    // would never rest.
    for (const ModuleCommand& cmd : m_lstPending)
        if (cmd.target == LUMADEX_MODULE_CORE || FindModule(cmd.target)) return FALSE;
    for (EngineModule* m : m_lstModules)
        if ((m->GetFlags() & MODULE_FLAG_ENABLED) && !m->IsIdle()) return FALSE;
    return TRUE;
}

uint32_t GameCore::GetWakeDelay()
{
    if (!IsIdle()) return 0;
    const uint32_t now = GetTime();
    uint32_t wait = ENGINE_NO_WAKE;
    for (EngineModule* m : m_lstModules) {
        if (!(m->GetFlags() & MODULE_FLAG_ENABLED)) continue;
        uint32_t own = m->GetWakeDelay(now);
        if (own == ENGINE_NO_WAKE) continue;
        // Update runs once more than the interval has passed.
        const uint32_t since = now - m->GetLastTick();
        // With interval 10, last tick 100 and now 104, since is 4 and the gate opens in 7 ms, at
        // 111. A module that wants to wake in 3 ms therefore waits 7, and the shortest such wait
        // is the answer.
        const uint32_t gate = since > m->GetInterval() ? 0 : m->GetInterval() + 1 - since;
        wait = std::min(wait, std::max(own, gate));
    }
    return wait;
}

void GameCore::SetWakeHook(WakeHook hook, void* user)
{
    m_pfnWake = hook;
    m_pWakeUser = user;
}

void GameCore::Wake()
{
    if (!m_bResting) return;
    // Cleared before the hook runs, so a post made from inside the hook does not call it again.
    m_bResting = false;
    if (m_pfnWake) m_pfnWake(m_pWakeUser);
}

uint32_t GameCore::PostCommand(uint32_t target, uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    // Nobody takes reports; kept pending they would pile up and be walked on every tick.
    if (target == LUMADEX_MODULE_REPORT && !FindModule(target)) {
        ErrorLog("GameCore::PostCommand---->report %u dropped", cmd);
        return static_cast<uint32_t>(m_lstPending.size());
    }
    // Queued before Wake, so the command is already there if the hook ticks the engine. The answer
    // is the number of pending commands, not an identifier.
    m_lstPending.push_back({target, cmd, param1, param2});
    Wake();
    return static_cast<uint32_t>(m_lstPending.size());
}

void GameCore::RunCoreCommand(uint32_t cmd, ModuleParam param1, ModuleParam /*param2*/)
{
    switch (cmd) {
    case LUMADEX_CMD_ENABLE_MODULE:
    case LUMADEX_CMD_DISABLE_MODULE: {
        // The parameter is a pointer to the id. With a posted command it is read only during a
        // later tick, so the id must live until then.
        const uint32_t* pId = FromModuleParam<const uint32_t>(param1);
        if (!pId) return;
        if (EngineModule* m = FindModule(*pId)) {
            if (cmd == LUMADEX_CMD_ENABLE_MODULE)
                m->Enable();
            else
                m->Disable();
        }
        break;
    }
    case LUMADEX_CMD_LOAD_MODULE:
        // A module loaded by command starts disabled and protected; it needs
        // LUMADEX_CMD_ENABLE_MODULE before its Update runs.
        LoadModule(FromModuleParam<EngineModule>(param1), FALSE, TRUE);
        break;
    case LUMADEX_CMD_UNLOAD_MODULE: {
        const uint32_t* pId = FromModuleParam<const uint32_t>(param1);
        if (pId) UnloadModule(*pId);
        break;
    }
    default:
        break;
    }
}

void GameCore::SetInt(uint32_t key, int32_t value)
{
    m_mapInt[key] = value;
}

int32_t GameCore::GetInt(uint32_t key) const
{
    auto it = m_mapInt.find(key);
    // A stored -1 looks the same as a missing key.
    return it == m_mapInt.end() ? -1 : it->second;
}

void GameCore::SetString(uint32_t key, const char* text)
{
    m_mapString[key] = text ? text : "";
}

const char* GameCore::GetString(uint32_t key) const
{
    auto it = m_mapString.find(key);
    return it == m_mapString.end() ? nullptr : it->second.c_str();
}

void GameCore::Lock()
{
    EnterCriticalSection(&m_csTick);
    // Counted after entering and uncounted before leaving, so the depth changes only while the
    // lock is held.
    ++m_nLockDepth;
}

void GameCore::Unlock()
{
    if (m_nLockDepth == 0) return;
    --m_nLockDepth;
    LeaveCriticalSection(&m_csTick);
}
