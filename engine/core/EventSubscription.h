#pragma once
// An object's subscriptions: each maps an event code raised on the object to a template record that says
// who is told, under which code and with which parameters. Kept in subscription order.

#include <cstdint>
#include <list>

#include "engine/core/EventRecord.h"

struct EventSubscription {
    uint32_t code;
    EventRecord templ;
};

class EventSubscriptionList {
public:
    // False (nothing added) when a subscription of the code with the same template receiver and code exists.
    bool Add(uint32_t code, const EventRecord& templ);
    // Removes every subscription of the code; answers how many went.
    int Remove(uint32_t code);
    void Clear() { m_lstSubs.clear(); }

    // The template of the first subscription of the code, or null. Valid until that subscription is removed.
    const EventRecord* Find(uint32_t code) const;
    // The template of the next subscription of the code at or after *cursor (start with 0); the cursor is
    // set just past it. Null when there is no more.
    const EventRecord* Next(uint32_t code, int* cursor) const;

    size_t GetCount() const { return m_lstSubs.size(); }
    const std::list<EventSubscription>& GetAll() const { return m_lstSubs; }

private:
    std::list<EventSubscription> m_lstSubs;
};
