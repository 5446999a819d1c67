// The tables' clock across a stop and a new start.

#include <gtest/gtest.h>

#include <cstring>

#include "peers/server/ServerTable.h"
#include "peers/server/TableScheduler.h"
#include "platform/base/Time.h"

namespace {

// A game's result is stored on the store's own thread, which books its table once the store is done; when that
// happens while the server stops, the booking must not outlive the tables it names into the server's next start.
TEST(TableSchedulerTest, ATableBookedWhileStoppedIsNotRunAfterTheNextStart)
{
    alignas(ServerTable) static unsigned char gone[sizeof(ServerTable)];
    std::memset(gone, 0xA5, sizeof gone); // what a freed table may hold: running it would read garbage
    ServerTable* pGone = reinterpret_cast<ServerTable*>(gone);

    TableScheduler scheduler;
    scheduler.Start(2);
    scheduler.Stop();
    scheduler.Schedule(pGone, 1); // due long ago: a running scheduler would take it at once
    scheduler.Start(2);
    Sleep(200);
    scheduler.Stop();
    SUCCEED() << "the stale booking was dropped";
}

} // namespace
