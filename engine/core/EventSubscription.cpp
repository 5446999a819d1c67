/*
 * Keeps the subscriptions in one list that is searched from the front, so the oldest match comes
 * first. A code may have several templates; a caller visits them by passing the same cursor to
 * Next until it answers null.
 */
#include "engine/core/EventSubscription.h"

bool EventSubscriptionList::Add(uint32_t code, const EventRecord& templ)
{
    // Template parameters are not compared, so the first subscription's parameters stay.
    for (const EventSubscription& s : m_lstSubs)
        if (s.code == code && s.templ.receiver == templ.receiver && s.templ.code == templ.code) return false;
    m_lstSubs.push_back({code, templ});
    return true;
}

int EventSubscriptionList::Remove(uint32_t code)
{
    int n = 0;
    for (auto it = m_lstSubs.begin(); it != m_lstSubs.end();) {
        if (it->code == code) {
            it = m_lstSubs.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

const EventRecord* EventSubscriptionList::Find(uint32_t code) const
{
    for (const EventSubscription& s : m_lstSubs)
        if (s.code == code) return &s.templ;
    return nullptr;
}

const EventRecord* EventSubscriptionList::Next(uint32_t code, int* cursor) const
{
    int pos = 0;
    // The cursor counts list positions, not matches: with matches at 0 and 2 it goes 0, 1, 3.
    int start = cursor && *cursor > 0 ? *cursor : 0;
    for (const EventSubscription& s : m_lstSubs) {
        if (pos >= start && s.code == code) {
            if (cursor) *cursor = pos + 1;
            return &s.templ;
        }
        ++pos;
    }
    if (cursor) *cursor = pos;
    return nullptr;
}
