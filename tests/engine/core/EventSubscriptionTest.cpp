/*
 * Checks a list of event records kept by event code, and the helpers that build and classify
 * records. Add refuses a duplicate, Find answers the first record of a code, and Next and Remove
 * work on the records of one code and leave the others alone. Subscription order is kept, so
 * receivers are visited in the order they were added.
 */
#include "engine/core/EventSubscription.h"

#include <gtest/gtest.h>

#include "engine/core/EngineEvents.h"
#include "engine/core/EventRecord.h"

namespace {

TEST(EventSubscriptionTest, DuplicatesByCodeReceiverAndMappedCodeAreIgnored)
{
    EventSubscriptionList subs;
    EXPECT_TRUE(subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(55, 80000146, 0, 0)));
    // Same code, receiver and mapped code with other parameters: only the first stays.
    EXPECT_FALSE(subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(55, 80000146, 7, 9)));
    EXPECT_TRUE(subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(56, 80000146, 0, 0)));
    EXPECT_TRUE(subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(55, 80000147, 0, 0)));
    EXPECT_TRUE(subs.Add(LUMADEX_EVENT_DRAG, MakeEventRecord(55, 80000146, 0, 0)));
    EXPECT_EQ(subs.GetCount(), 4u);
    const EventRecord* first = subs.Find(LUMADEX_EVENT_LCLICK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->receiver, 55u);
    // Still 0 and not 7: the refused duplicate did not overwrite the first record.
    EXPECT_EQ(first->param1, 0u);
    EXPECT_EQ(subs.Find(LUMADEX_EVENT_RCLICK), nullptr);
}

TEST(EventSubscriptionTest, NextWalksOneCodeInSubscriptionOrder)
{
    EventSubscriptionList subs;
    subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(10, 1));
    subs.Add(LUMADEX_EVENT_DRAG, MakeEventRecord(11, 2));
    subs.Add(LUMADEX_EVENT_LCLICK, MakeEventRecord(12, 3));
    // The caller holds the position of the walk and starts it at 0. Records of other codes are
    // passed over, so 11 is missing, and a finished walk keeps answering null.
    int cursor = 0;
    std::vector<uint32_t> receivers;
    while (const EventRecord* t = subs.Next(LUMADEX_EVENT_LCLICK, &cursor))
        receivers.push_back(t->receiver);
    EXPECT_EQ(receivers, std::vector<uint32_t>({10, 12}));
    EXPECT_EQ(subs.Next(LUMADEX_EVENT_LCLICK, &cursor), nullptr);

    EXPECT_EQ(subs.Remove(LUMADEX_EVENT_LCLICK), 2);
    EXPECT_EQ(subs.Find(LUMADEX_EVENT_LCLICK), nullptr);
    EXPECT_NE(subs.Find(LUMADEX_EVENT_DRAG), nullptr);
    EXPECT_EQ(subs.Remove(LUMADEX_EVENT_LCLICK), 0);
}

TEST(EventRecordTest, ParametersCarryWholePointersAndCodesAreClassified)
{
    // Parameters carry addresses, so a narrower type would cut pointers on a 64-bit platform.
    static_assert(sizeof(EventParam) == sizeof(void*));
    double value = 0.5;
    EventRecord r{};
    MakeEventRecord(&r, 3, LUMADEX_EVENT_SLIDER_RELEASE, ToEventParam(&value), 0);
    EXPECT_EQ(FromEventParam<double>(r.param1), &value);
    EXPECT_TRUE(IsInputEventCode(LUMADEX_EVENT_MOUSE_ENTER));
    EXPECT_TRUE(IsInputEventCode(LUMADEX_EVENT_FOCUS_LOST));
    // The end marker itself lies outside the input range, as does LUMADEX_EVENT_FIRST.
    EXPECT_FALSE(IsInputEventCode(LUMADEX_EVENT_INPUT_END));
    EXPECT_FALSE(IsInputEventCode(LUMADEX_EVENT_FIRST));
    EventParam block = AllocEventBlock(32);
    FreeEventBlock(block); // ASan checks the pairing
    // Zero stands for no block and is accepted.
    FreeEventBlock(0);
}

} // namespace
