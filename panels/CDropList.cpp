/*
 * Takes a row out of the linked list of items in one walk, remembering the row before it so the
 * gap can be closed.
 */
#include "panels/CDropList.h"

#include <cstring>

#include "engine/widgets/CMenuItem.h"

void CDropList::RemoveItem(const char* pszCaption)
{
    if (!pszCaption) return;
    CMenuItem* previous = nullptr;
    for (CMenuItem* item = ItemAt(0); item; previous = item, item = item->GetNext()) {
        if (std::strcmp(item->GetCaption().GetString(), pszCaption) != 0) continue;
        if (previous)
            previous->SetNext(item->GetNext());
        else
            m_pFirst = item->GetNext();
        // Cut off before release, so the removed row no longer leads to the remaining ones.
        item->SetNext(nullptr);
        RemoveChild(item->GetId());
        RemoveObject(item, TRUE);
        Layout();
        return;
    }
}
