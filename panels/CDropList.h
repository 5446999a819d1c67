#pragma once
// An item list that can also take a row away by its caption: the drop list of a combo bar.

#include "engine/widgets/CItemList.h"

class CDropList : public CItemList {
public:
    CDropList() = default;
    ~CDropList() override = default;

    // The first row whose caption is the text goes (destroyed at the next update); the list is laid out again.
    virtual void RemoveItem(const char* pszCaption);
};
