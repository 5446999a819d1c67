/*
 * Resets whole records, all 64 card slots and all five entries whatever their counts say, using -1
 * for cards because 0 is a valid card id; null is ignored.
 */
#include "game/rules/Combination.h"

void ClearCombinationEntry(CombinationEntry* entry)
{
    if (!entry) return;
    entry->nKind = 0;
    entry->nKindMask = 0;
    entry->nValue = 0;
    entry->nLength = 0;
    for (int32_t& card : entry->nCards)
        card = -1;
}

void ClearCombinationList(CombinationList* list)
{
    if (!list) return;
    for (CombinationEntry& entry : list->entries)
        ClearCombinationEntry(&entry);
    list->nCount = 0;
}
