/*
 * Drives modules with chosen clock times and checks when they update and how commands reach them.
 * A posted command waits in the core's pending list, moves into the target module's own ring
 * during a tick, and is handled when the module drains that ring. The tests follow this path
 * through ordering, ring growth, posts made during a drain and the dropping of an overfull ring.
 * Modules loaded through the bench belong to its core, which deletes them.
 */
#include "engine/core/EngineModule.h"

#include <gtest/gtest.h>

#include "engine/core/CommandQueue.h"
#include "platform/base/Time.h"
#include "tests/support/EngineBench.h"
#include "tests/support/ScriptedModule.h"

using enginebench::EngineBench;
using enginebench::ScriptedModule;

namespace {

TEST(EngineModuleTest, IntervalGateOpensOnlyWhenStrictlyMoreThanTheIntervalPassed)
{
    ScriptedModule m(1002, "ObjectModule");
    m.Enable();
    // The interval is 10 here: 110 - 100 keeps the gate closed and 111 opens it. A closed gate
    // still answers TRUE, unlike a disabled module, and leaves the last tick at 100. In the last
    // row 50 - 111 wraps to 4294967235, far above 10.
    struct Case {
        uint32_t now;
        int updates; // total after the tick
        uint32_t lastTick;
    } cases[] = {
        {100, 1, 100}, // from last tick 0
        {110, 1, 100}, // exactly the interval: closed
        {111, 2, 111},
        {50, 3, 50}, // the clock went back: the unsigned difference is huge, so it opens
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.Tick(c.now), TRUE);
        EXPECT_EQ(m.m_nUpdates, c.updates) << c.now;
        EXPECT_EQ(m.GetLastTick(), c.lastTick) << c.now;
    }
    m.Disable();
    EXPECT_EQ(m.Tick(1000), FALSE);
    EXPECT_EQ(m.m_nUpdates, 3);
}

TEST(EngineModuleTest, DrivenAt5msTheDefaultGateUpdatesEvery15msAnd100msEvery105ms)
{
    EngineBench bench;
    auto* object = new ScriptedModule(1002, "ObjectModule");
    auto* input = new ScriptedModule(1005, "InputModule");
    input->SetInterval(100);
    bench.Load(object);
    bench.Load(input);
    bench.TickAt(1000); // both update at once from last tick 0
    bench.Step(315);
    // Ticks come every 5 ms and must pass the interval strictly, so 10 opens at 15 and 100 at 105:
    // 1 + 21 = 22 and 1 + 3 = 4 updates.
    EXPECT_EQ(object->m_nUpdates, 1 + 315 / 15);
    EXPECT_EQ(input->m_nUpdates, 1 + 315 / 105);
}

TEST(EngineModuleTest, BenchCanKeepThePlatformClockInStep)
{
    EngineBench bench;
    bench.UsePlatformTestClock();
    DWORD start = GetTickCount();
    bench.Step(100);
    EXPECT_EQ(GetTickCount() - start, 100u);
    EXPECT_EQ(bench.Now(), 100u);
}

TEST(CommandQueueTest, GrowsBeforeTheSixteenthRecordAndKeepsOrder)
{
    // The queue doubles when a push would fill it: 15 records stay in 16 slots, and the sixteenth
    // takes the capacity to 32.
    CommandQueue q;
    EXPECT_EQ(q.GetCapacity(), 16u);
    for (uint32_t i = 0; i < 15; ++i)
        q.Push({1002, 2000 + i, i, 0});
    EXPECT_EQ(q.GetCapacity(), 16u);
    q.Push({1002, 2015, 15, 0});
    EXPECT_EQ(q.GetCapacity(), 32u);
    EXPECT_EQ(q.GetSize(), 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        ASSERT_NE(q.Front(), nullptr);
        EXPECT_EQ(q.Front()->command, 2000 + i);
        q.Pop();
    }
    EXPECT_EQ(q.Front(), nullptr);
    q.Clear();
    EXPECT_EQ(q.GetSize(), 0u);
}

TEST(EngineModuleTest, CommandsArriveInPostingOrderAtTheNextUpdate)
{
    EngineBench bench;
    auto* object = new ScriptedModule(1002, "ObjectModule");
    auto* paint = new ScriptedModule(1003, "PaintModule");
    bench.Load(object);
    bench.Load(paint);
    // Even i goes to 1002 and odd i to 1003, so object receives 3000, 3002 and so on, and paint
    // 3001, 3003 and so on.
    for (uint32_t i = 0; i < 16; ++i)
        bench.Core().PostCommand(i % 2 ? 1003 : 1002, 3000 + i, i, 0);
    EXPECT_EQ(bench.Core().GetPendingCount(), 16u);
    bench.TickAt(20);
    EXPECT_EQ(bench.Core().GetPendingCount(), 0u);
    ASSERT_EQ(object->m_vecCommands.size(), 8u);
    ASSERT_EQ(paint->m_vecCommands.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(object->m_vecCommands[i].command, 3000 + 2 * i);
        EXPECT_EQ(paint->m_vecCommands[i].command, 3001 + 2 * i);
    }
    EXPECT_EQ(object->GetQueueSize(), 0u);
}

TEST(EngineModuleTest, SixteenCommandsInOneTickGrowTheRingAndAreAllHandled)
{
    EngineBench bench;
    auto* object = new ScriptedModule(1002, "ObjectModule");
    // Without draining, the commands stay in the ring and its grown capacity can be read;
    // DrainQueue then handles them by hand.
    object->m_bDrain = false;
    bench.Load(object);
    for (uint32_t i = 0; i < 16; ++i)
        bench.Core().PostCommand(1002, 4000 + i, 0, 0);
    bench.TickAt(20);
    EXPECT_EQ(object->GetQueueCapacity(), 32u);
    object->DrainQueue();
    ASSERT_EQ(object->m_vecCommands.size(), 16u);
    EXPECT_EQ(object->m_vecCommands.back().command, 4015u);
}

// A command posted while a drain runs waits for the next tick.
class ReposterModule : public ScriptedModule {
public:
    using ScriptedModule::ScriptedModule;
    // Command 1 posts command 2 to the same module from inside the drain. Command 2 posts nothing,
    // so the exchange ends there.
    int32_t HandleCommand(uint32_t cmd, ModuleParam p1, ModuleParam p2) override
    {
        if (cmd == 1) PostCommand(GetID(), 2, 0, 0);
        return ScriptedModule::HandleCommand(cmd, p1, p2);
    }
};

TEST(EngineModuleTest, CommandPostedDuringADrainWaitsForTheNextTick)
{
    EngineBench bench;
    auto* m = new ReposterModule(1002, "ObjectModule");
    bench.Load(m);
    bench.Core().PostCommand(1002, 1, 0, 0);
    bench.TickAt(20);
    ASSERT_EQ(m->m_vecCommands.size(), 1u);
    // The repost went to the core's pending list, not to the ring being drained, so a module that
    // keeps posting to itself cannot trap one tick.
    EXPECT_EQ(bench.Core().GetPendingCount(), 1u);
    bench.TickAt(40);
    ASSERT_EQ(m->m_vecCommands.size(), 2u);
    EXPECT_EQ(m->m_vecCommands[1].command, 2u);
}

TEST(EngineModuleTest, DisabledModuleOverflowsItsRingAndReportsItsOwnId)
{
    EngineBench bench;
    auto* reports = new ScriptedModule(LUMADEX_MODULE_REPORT, "Reports");
    auto* input = new ScriptedModule(1005, "InputModule");
    input->m_nMaxQueue = 1024;
    bench.Load(reports);
    bench.Load(input, false);
    // 1025 is one over the limit of 1024. The first tick still lets the ring pass the limit; the
    // second finds it overfull and drops all 1025, not just the surplus.
    for (int i = 0; i < 1025; ++i)
        bench.Core().PostCommand(1005, 1045, 0, 0);
    bench.TickAt(20); // moved into the ring; a disabled module does not drain it
    EXPECT_EQ(input->GetQueueSize(), 1025u);
    EXPECT_TRUE(reports->m_vecCommands.empty());
    bench.TickAt(40); // over the limit: reported and dropped
    EXPECT_EQ(input->GetQueueSize(), 0u);
    ASSERT_EQ(reports->m_vecCommands.size(), 1u);
    EXPECT_EQ(reports->m_vecCommands[0].command, LUMADEX_REPORT_QUEUE_OVERFLOW);
    EXPECT_EQ(reports->m_vecCommands[0].param1, 1005u);
    EXPECT_TRUE(input->m_vecCommands.empty());
}

TEST(EngineModuleTest, OverflowWithoutAReportModuleIsLoggedOnce)
{
    EngineBench bench;
    auto* music = new ScriptedModule(1004, "MusicModule");
    music->m_nMaxQueue = 8096;
    bench.Load(music, false);
    for (int i = 0; i < 8097; ++i)
        bench.Core().PostCommand(1004, 7, 0, 0);
    // The first tick fills the ring, the second drops and logs 8097 commands, and the third finds
    // nothing left to report.
    bench.TickAt(20);
    bench.TickAt(40);
    bench.TickAt(60);
    EXPECT_EQ(bench.ErrorLogText(),
              "2026/12/18     21:05:09      EngineModule::ReceiveCommands---->MusicModule dropped 8097 waiting "
              "commands\r\n");
}

TEST(EngineModuleTest, ModuleHelpersReachTheCore)
{
    EngineBench bench;
    auto* a = new ScriptedModule(1001, "A");
    auto* b = new ScriptedModule(1002, "B");
    bench.Load(a);
    bench.Load(b);
    EXPECT_EQ(a->GetCore(), &bench.Core());
    EXPECT_EQ(a->FindModule(1002), b);
    EXPECT_EQ(a->SendCommand(1002, 5, 0, 0), TRUE);
    EXPECT_EQ(a->PostCommand(1002, 6, 0, 0), 1u);
    // Never loaded, this module has no core, so its helpers answer null, FALSE and 0. It can live
    // on the stack because no core takes ownership of it.
    ScriptedModule loose(1003, "Loose");
    EXPECT_EQ(loose.FindModule(1001), nullptr);
    EXPECT_EQ(loose.SendCommand(1001, 5, 0, 0), FALSE);
    EXPECT_EQ(loose.PostCommand(1001, 5, 0, 0), 0u);
}

} // namespace
