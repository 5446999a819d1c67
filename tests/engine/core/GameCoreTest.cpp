/*
 * Runs a whole core: loading and unloading modules, ticking them, carrying commands and coping
 * with modules that throw or meddle. SendCommand reaches its target at once, while PostCommand
 * leaves the command pending until a tick; target 0 is the core itself, which obeys load, unload,
 * enable and disable commands. Modules are ticked in load order, and deletion is put off while a
 * tick runs. Most tests share a fixture that starts the core; the last ones check the clock and
 * the timer without a bench.
 */
#include "engine/core/GameCore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/CoreTimer.h"
#include "engine/core/EngineModule.h"
#include "tests/support/EngineBench.h"
#include "tests/support/ScriptedModule.h"

using enginebench::EngineBench;
using enginebench::ModuleTrace;
using enginebench::ScriptedModule;

namespace {

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Each test gets a fresh core, already started. Members are destroyed in reverse order of
// declaration, so bench goes first and module destructors can still write to trace; swapping the
// two would break that.
class GameCoreTest : public ::testing::Test {
protected:
    void SetUp() override { bench.Start(); }
    ModuleTrace trace; // outlives the bench, whose core deletes the modules
    EngineBench bench;
};

TEST_F(GameCoreTest, StartWritesTheRunLogAfresh)
{
    // With start 0, rfind can match just at the beginning, so this is a prefix test: the log must
    // open with this line.
    EXPECT_EQ(bench.RunLogText().rfind("2026/12/18     21:05:09     GameCore Start\r\n", 0), 0u);
    EXPECT_NE(bench.RunLogText().find("     LumadexVesion:1.000000\r\n"), std::string::npos);
    EXPECT_NE(bench.RunLogText().find("     LumadexLastBulid:<"), std::string::npos);
    // A second Init must not append another header; the count below stays 1.
    bench.Core().Init(EngineBench::BenchMainWnd());
    EXPECT_EQ(CountOf(bench.RunLogText(), "GameCore Start"), 1);
}

TEST_F(GameCoreTest, LoadAnswersResultCodesAndLogsRefusals)
{
    EXPECT_EQ(bench.Load(new ScriptedModule(1002, "ObjectModule", &trace)), LUMADEX_RETURN_OK);
    EXPECT_EQ(bench.Load(new ScriptedModule(1002, "Twin", &trace)), LUMADEX_RETURN_MODULE_CRASH);
    auto* refusing = new ScriptedModule(1003, "PaintModule", &trace);
    refusing->m_bInitResult = FALSE;
    EXPECT_EQ(bench.Load(refusing), LUMADEX_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(bench.Core().UnloadModule(1004), LUMADEX_RETURN_NO_MODULE);

    EXPECT_EQ(bench.Core().GetModuleCount(), 1u);
    // A refused initialisation logs two lines, the result code and the module's name. A repeated
    // id logs the code alone, and unloading an absent id logs nothing.
    EXPECT_EQ(bench.ErrorLogText(),
              "2026/12/18     21:05:09      GameCore::LoadModule---->LUMADEX_RETURN_MODULE_CRASH\r\n"
              "2026/12/18     21:05:09      GameCore::LoadModule---->LUMADEX_RETURN_MODULE_INITIAL_FAILD\r\n"
              "2026/12/18     21:05:09      ErrorModulePaintModule\r\n");
    // The twin is deleted without Init; the refused one is deleted without Release.
    std::vector<std::string> expected = {"ObjectModule init", "Twin dtor", "PaintModule init", "PaintModule dtor"};
    EXPECT_EQ(trace.events, expected);
}

TEST_F(GameCoreTest, AlreadyInitialisedModuleSkipsInitAndFlagsFollowTheLoad)
{
    auto* ready = new ScriptedModule(1001, "ResourceModule", &trace);
    // An initialised module is taken as it is, so no init event is traced. The two flags of
    // LoadModule below are enabled and protected, in that order.
    ready->SetInitialised();
    ASSERT_EQ(bench.Core().LoadModule(ready, FALSE, TRUE), LUMADEX_RETURN_OK);
    EXPECT_TRUE(trace.events.empty());
    EXPECT_EQ(ready->GetFlags() & MODULE_FLAG_ENABLED, 0u);
    EXPECT_TRUE(ready->IsProtected());
    EXPECT_EQ(ready->GetRefCount(), 1u);
    EXPECT_EQ(bench.Core().FindModule(1001), ready);
}

TEST_F(GameCoreTest, LoadOrderIsTickOrderIsUnloadOrder)
{
    for (uint32_t id : {1001u, 1002u, 1003u}) {
        static const char* const NAMES[] = {"A", "B", "C"};
        bench.Load(new ScriptedModule(id, NAMES[id - 1001], &trace));
    }
    trace.events.clear();
    bench.TickAt(20);
    bench.Core().UnloadAll();
    // Each module is released and deleted before the next one is touched, in load order and not in
    // reverse, so a module cannot rely on an earlier one during its own release.
    std::vector<std::string> expected = {"A update@20", "B update@20", "C update@20", "A release", "A dtor",
                                         "B release",   "B dtor",      "C release",   "C dtor"};
    EXPECT_EQ(trace.events, expected);
    EXPECT_EQ(bench.Core().GetModuleCount(), 0u);
}

TEST_F(GameCoreTest, SendCommandMapsHandlerAnswers)
{
    auto* handles = new ScriptedModule(1001, "Handles");
    auto* declines = new ScriptedModule(1002, "Declines");
    declines->m_nHandleResult = 1;
    bench.Load(handles);
    bench.Load(declines);
    // A handler answer of 1 turns into FALSE, and so does a missing module, so the caller cannot
    // tell the two apart. Target 0 is the core, which answers TRUE here.
    struct Case {
        uint32_t target;
        BOOL expected;
    } cases[] = {{1001, TRUE}, {1002, FALSE}, {1005, FALSE}, {0, TRUE}};
    for (const Case& c : cases)
        EXPECT_EQ(bench.Core().SendCommand(c.target, 1038, 7, 8), c.expected) << c.target;
    ASSERT_EQ(handles->m_vecCommands.size(), 1u);
    EXPECT_EQ(handles->m_vecCommands[0].param1, 7u);
    EXPECT_EQ(handles->m_vecCommands[0].param2, 8u);
}

TEST_F(GameCoreTest, CommandForAnAbsentModuleWaitsUntilItIsLoaded)
{
    bench.Load(new ScriptedModule(1002, "ObjectModule"));
    // Nothing with this id is loaded, so the command stays pending across both ticks and is
    // delivered in the first tick after the load.
    EXPECT_EQ(bench.Core().PostCommand(LUMADEX_MODULE_MUSIC, 1099, 1, 2), 1u);
    bench.TickAt(20);
    bench.TickAt(40);
    EXPECT_EQ(bench.Core().GetPendingCount(), 1u);
    auto* music = new ScriptedModule(LUMADEX_MODULE_MUSIC, "MusicModule");
    bench.Load(music);
    bench.TickAt(60);
    EXPECT_EQ(bench.Core().GetPendingCount(), 0u);
    ASSERT_EQ(music->m_vecCommands.size(), 1u);
    EXPECT_EQ(music->m_vecCommands[0].command, 1099u);
}

TEST_F(GameCoreTest, IdleWhenNothingWaitsAndAPostWakesARestingCoreOnce)
{
    auto* object = new ScriptedModule(LUMADEX_MODULE_OBJECT, "ObjectModule");
    object->m_bIdleWhenEmpty = true;
    bench.Load(object);
    EXPECT_TRUE(bench.Core().IsIdle());
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, 1099, 0, 0);
    EXPECT_FALSE(bench.Core().IsIdle());
    bench.TickAt(20);
    EXPECT_TRUE(bench.Core().IsIdle());
    // A command for a module that is not there waits without keeping the engine awake.
    bench.Core().PostCommand(LUMADEX_MODULE_MUSIC, 1099, 0, 0);
    EXPECT_TRUE(bench.Core().IsIdle());
    // A module that does not say it is idle is busy, until disabled.
    auto* input = new ScriptedModule(LUMADEX_MODULE_INPUT, "InputModule");
    bench.Load(input);
    EXPECT_FALSE(bench.Core().IsIdle());
    input->Disable();
    EXPECT_TRUE(bench.Core().IsIdle());

    int wakes = 0;
    bench.Core().SetWakeHook([](void* user) { ++*static_cast<int*>(user); }, &wakes);
    bench.Core().Rest();
    EXPECT_TRUE(bench.Core().IsResting());
    // The first post ends the rest and calls the hook; the second finds the core awake, so wakes
    // stays at 1.
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, 1099, 0, 0);
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, 1099, 0, 0);
    EXPECT_FALSE(bench.Core().IsResting());
    EXPECT_EQ(wakes, 1);
    // wakes is a local that ends before the fixture's bench, so the hook must not keep its
    // address.
    bench.Core().SetWakeHook(nullptr, nullptr);
}

TEST_F(GameCoreTest, PointerParametersTravelWhole)
{
    auto* object = new ScriptedModule(1002, "ObjectModule");
    bench.Load(object);
    static int target;
    // A heap address carries bits above 32 on this platform; the bus must keep them.
    auto heap = std::make_unique<double>(1.0);
    // Posting stores the addresses alone, so what they point to has to live until the tick
    // delivers them.
    bench.Core().PostCommand(1002, LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(heap.get()), ToModuleParam(&target));
    bench.TickAt(20);
    ASSERT_EQ(object->m_vecCommands.size(), 1u);
    EXPECT_EQ(FromModuleParam<double>(object->m_vecCommands[0].param1), heap.get());
    EXPECT_EQ(FromModuleParam<int>(object->m_vecCommands[0].param2), &target);
}

TEST_F(GameCoreTest, PostedDisableTakesEffectAfterEveryModuleTickedOnce)
{
    auto* a = new ScriptedModule(1001, "A", &trace);
    auto* b = new ScriptedModule(1002, "B", &trace);
    bench.Load(a);
    bench.Load(b);
    // The command carries the address of the id, not the id, and the core reads it when it handles
    // the command during the tick.
    static uint32_t idA = 1001;
    bench.Core().PostCommand(0, LUMADEX_CMD_DISABLE_MODULE, ToModuleParam(&idA), 0);
    bench.TickAt(20);
    // The core handles the posted command after the modules have run, so A still updates at 20 and
    // stops from 40 on. The enable is sent, not posted, so it already holds for the tick at 60.
    EXPECT_EQ(a->m_nUpdates, 1);
    EXPECT_EQ(a->GetFlags() & MODULE_FLAG_ENABLED, 0u);
    bench.TickAt(40);
    EXPECT_EQ(a->m_nUpdates, 1);
    EXPECT_EQ(b->m_nUpdates, 2);
    bench.Core().SendCommand(0, LUMADEX_CMD_ENABLE_MODULE, ToModuleParam(&idA), 0);
    bench.TickAt(60);
    EXPECT_EQ(a->m_nUpdates, 2);
}

TEST_F(GameCoreTest, CoreCommandsLoadAndUnloadModules)
{
    auto* loaded = new ScriptedModule(1004, "MusicModule", &trace);
    // Loading passes the module pointer itself, where unloading passes the address of an id. The
    // module arrives disabled but protected, so it needs enabling before it runs.
    bench.Core().PostCommand(0, LUMADEX_CMD_LOAD_MODULE, ToModuleParam(loaded), 0);
    bench.TickAt(20);
    ASSERT_EQ(bench.Core().FindModule(1004), loaded);
    EXPECT_EQ(loaded->GetFlags() & MODULE_FLAG_ENABLED, 0u);
    EXPECT_TRUE(loaded->IsProtected());
    static uint32_t id = 1004;
    bench.Core().PostCommand(0, LUMADEX_CMD_UNLOAD_MODULE, ToModuleParam(&id), 0);
    bench.TickAt(40);
    EXPECT_EQ(bench.Core().FindModule(1004), nullptr);
    EXPECT_EQ(trace.events.back(), "MusicModule dtor");
}

TEST_F(GameCoreTest, ProtectedModuleThatThrowsIsSwitchedOffWithOneBox)
{
    auto* bad = new ScriptedModule(1003, "PaintModule");
    bad->m_bThrow = true;
    auto* after = new ScriptedModule(1005, "InputModule");
    bench.Load(bad, true, true);
    bench.Load(after, true, true);
    // Ten ticks, far enough apart to open the interval gate each time. The throwing module counts
    // one update and is then disabled; the module after it gets all ten.
    for (int t = 20; t <= 200; t += 20)
        bench.TickAt(t);

    EXPECT_EQ(bad->m_nUpdates, 1);
    EXPECT_EQ(after->m_nUpdates, 10);
    ASSERT_EQ(bench.Boxes().size(), 1u);
    EXPECT_EQ(bench.Boxes()[0].text, "模块:<PaintModule>因故障关闭!");
    EXPECT_EQ(bench.Boxes()[0].caption, "");
    EXPECT_EQ(bench.Boxes()[0].hOwner, EngineBench::BenchMainWnd());
    EXPECT_EQ(CountOf(bench.ErrorLogText(), "模块:<PaintModule>因故障关闭!"), 1);
    EXPECT_FALSE(bench.Core().IsTicking());
    EXPECT_EQ(bench.Core().GetLockDepth(), 0u);
}

TEST_F(GameCoreTest, FaultReportGoesToAReportModuleWhenOneIsLoaded)
{
    auto* reports = new ScriptedModule(LUMADEX_MODULE_REPORT, "Reports");
    auto* bad = new ScriptedModule(1003, "PaintModule");
    bad->m_bThrow = true;
    bench.Load(reports);
    bench.Load(bad, true, true);
    bench.TickAt(20);
    // With a report module loaded, the fault arrives there as a command in the same tick and no
    // box is shown.
    EXPECT_TRUE(bench.Boxes().empty());
    ASSERT_EQ(reports->m_vecCommands.size(), 1u);
    EXPECT_EQ(reports->m_vecCommands[0].command, LUMADEX_REPORT_MODULE_FAULT);
}

TEST_F(GameCoreTest, UnprotectedModuleThrowsThroughTheTickAndLeavesTheCoreUsable)
{
    auto* bad = new ScriptedModule(1002, "ObjectModule");
    bad->m_bThrow = true;
    bench.Load(bad);
    EXPECT_THROW(bench.TickAt(20), std::runtime_error);
    // The exception leaves the tick early, so the flag and the lock have to be given back on the
    // way out; a flag left set would make the next tick return without running modules.
    EXPECT_FALSE(bench.Core().IsTicking());
    EXPECT_EQ(bench.Core().GetLockDepth(), 0u);
    bad->m_bThrow = false;
    bench.TickAt(40);
    // The update that threw was counted too, hence 2.
    EXPECT_EQ(bad->m_nUpdates, 2);
}

// A module whose update runs a nested loop that ticks again, or unloads modules mid-tick.
class MeddlingModule : public ScriptedModule {
public:
    using ScriptedModule::ScriptedModule;
    // The base update runs first, so the trace records it before any nested tick or unload. A
    // module may unload itself here while its own code is still running; that works because
    // deletion waits for the tick to end.
    BOOL Update() override
    {
        ScriptedModule::Update();
        if (m_bTickAgain) GetCore()->Tick();
        if (m_nUnload) GetCore()->UnloadModule(m_nUnload);
        return TRUE;
    }
    bool m_bTickAgain = false;
    uint32_t m_nUnload = 0;
};

TEST_F(GameCoreTest, TickDoesNotReenterItself)
{
    auto* nested = new MeddlingModule(1002, "ObjectModule");
    nested->m_bTickAgain = true;
    bench.Load(nested);
    bench.TickAt(20);
    // The update calls Tick again, yet the count grows by one per outer tick: the inner call runs
    // no modules.
    EXPECT_EQ(nested->m_nUpdates, 1);
    bench.TickAt(40);
    EXPECT_EQ(nested->m_nUpdates, 2);
}

TEST_F(GameCoreTest, ModulesUnloadedDuringATickAreNotTickedOrTouchedAfterwards)
{
    auto* killer = new MeddlingModule(1001, "A", &trace);
    killer->m_nUnload = 1002;
    bench.Load(killer);
    bench.Load(new ScriptedModule(1002, "B", &trace));
    auto* self = new MeddlingModule(1003, "C", &trace);
    self->m_nUnload = 1003;
    bench.Load(self);
    trace.events.clear();
    bench.TickAt(20);
    // Released at once; deleted when the tick has ended, so B is never ticked and C's update returns safely.
    std::vector<std::string> expected = {"A update@20", "B release", "C update@20", "C release", "B dtor", "C dtor"};
    EXPECT_EQ(trace.events, expected);
    EXPECT_EQ(bench.Core().GetModuleCount(), 1u);
}

TEST_F(GameCoreTest, ReportsPostedToTheReportTargetAreLoggedAndDropped)
{
    // Unlike a command for another absent module, a report without a report module is not kept
    // pending: the post answers 0 and the error log takes it.
    EXPECT_EQ(bench.Core().PostCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_MODULE_FAULT, 0, 0), 0u);
    EXPECT_EQ(bench.Core().GetPendingCount(), 0u);
    EXPECT_NE(bench.ErrorLogText().find("report 1002 dropped"), std::string::npos);
}

TEST_F(GameCoreTest, SettingsHaveTheirDefaultsAfterInit)
{
    // The unknown key 99 answers -1, which is also the default of key 18, so -1 alone does not
    // tell whether a key exists. An unknown string key gives null.
    struct IntCase {
        uint32_t key;
        int32_t value;
    } ints[] = {{3, 22}, {4, 16},        {5, 14}, {6, 12},        {7, 40},  {8, 0xffffff}, {9, 0x8000},
                {10, 0}, {11, 0xff0080}, {16, 0}, {17, 19840388}, {18, -1}, {99, -1}};
    for (const IntCase& c : ints)
        EXPECT_EQ(bench.Core().GetInt(c.key), c.value) << c.key;
    EXPECT_STREQ(bench.Core().GetString(22), "ScrollBar_VertBack");
    EXPECT_STREQ(bench.Core().GetString(26), "ScrollBar_VertDownBtn");
    EXPECT_STREQ(bench.Core().GetString(31), "ScrollBar_HorzRightBtn");
    EXPECT_EQ(bench.Core().GetString(99), nullptr);
    bench.Core().SetInt(18, 1);
    bench.Core().SetString(22, "Mine");
    EXPECT_EQ(bench.Core().GetInt(18), 1);
    EXPECT_STREQ(bench.Core().GetString(22), "Mine");
}

TEST_F(GameCoreTest, TickLockNestsOnItsThread)
{
    bench.Core().Lock();
    bench.Core().Lock();
    EXPECT_EQ(bench.Core().GetLockDepth(), 2u);
    bench.Load(new ScriptedModule(1002, "ObjectModule"));
    bench.TickAt(20); // the tick takes the lock again on the same thread
    // The tick gave back just its own hold, so the depth is 2 again here and one Unlock leaves 1.
    bench.Core().Unlock();
    EXPECT_EQ(bench.Core().GetLockDepth(), 1u);
    bench.Core().Unlock();
    bench.Core().Unlock(); // one too many is ignored
    EXPECT_EQ(bench.Core().GetLockDepth(), 0u);
}

TEST(GameCoreClockTest, GetTimeIsTheClockCutTo32BitsAndZeroWithoutOne)
{
    GameCore core;
    // 0x100000005 is 2^32 + 5, so cutting it to 32 bits leaves 5.
    auto clock = std::make_unique<ManualClock>(0x100000005LL);
    core.SetClock(std::move(clock));
    EXPECT_EQ(core.GetTime(), 5u);
    core.SetClock(nullptr);
    EXPECT_EQ(core.GetTime(), 0u);
}

// A timer whose counter and tick count the test scripts.
class ScriptedTimer : public CoreTimer {
public:
    int64_t counter = 0;
    uint32_t tick = 0;

protected:
    int64_t ReadCounter() override { return counter; }
    // One million counts per second makes a count one microsecond, so 1000 counts are a
    // millisecond.
    int64_t ReadFrequency() override { return 1000000; }
    uint32_t ReadTickCount() override { return tick; }
};

TEST(CoreTimerTest, FollowsTheCounterAndFallsBackToTheTickCountWhenItStepsBack)
{
    ScriptedTimer timer;
    timer.counter = 5000000;
    timer.tick = 0xFFFFFF00u;
    timer.Start();
    int64_t last = 0;
    // Measured from the start at 5000000, these give 0, 0 (999 microseconds are cut), 1 and 2500
    // ms; the result must not go back.
    for (int64_t us : {5000000, 5000999, 5001000, 7500000}) {
        timer.counter = us;
        int64_t ms = timer.GetMilliseconds();
        EXPECT_GE(ms, last);
        last = ms;
    }
    EXPECT_EQ(last, 2500);
    // The counter steps back; the tick count wrapped since the start.
    timer.counter = 0;
    timer.tick = 0x000009C4u; // 2500 ms after the wrap
    // With the tick count below its start value, the fallback adds 0xFFFFFFFF: 2500 - 4294967040 +
    // 4294967295 = 2755.
    EXPECT_EQ(timer.GetMilliseconds(), 0x9C4LL - 0xFFFFFF00LL + 0xFFFFFFFFLL);
    // Without a wrap the fallback is the plain difference.
    ScriptedTimer plain;
    plain.counter = 100000;
    plain.tick = 1000;
    plain.Start();
    plain.counter = 2000000;
    // (2000000 - 100000) / 1000 = 1900. Once the counter drops to 0 the tick counts take over:
    // 4000 - 1000 = 3000.
    EXPECT_EQ(plain.GetMilliseconds(), 1900);
    plain.counter = 0;
    plain.tick = 4000;
    EXPECT_EQ(plain.GetMilliseconds(), 3000);
}

} // namespace
