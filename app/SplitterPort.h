#pragma once
// The splitter bar between the table view and the system area (in panels/), as the scene root builds and lays it
// out: the bar derives from its engine object and from this interface. UI thread.

#include "platform/base/Types.h"

class CEngineObject;

class CSplitterPort {
public:
    virtual ~CSplitterPort() = default;

    // The bar's engine object: sized, moved and shown by the scene root.
    virtual CEngineObject* GetSplitterObject() = 0;
    virtual void SetCollapsed(BOOL bCollapsed) = 0;
    // 1 when not collapsed.
    virtual BOOL IsExpanded() = 0;
    // Lays its arrow buttons out after the scene root has placed it.
    virtual void LayoutButtons() = 0;
};
