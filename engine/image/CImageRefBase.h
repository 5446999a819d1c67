#pragma once
// What the paint module asks of any image reference.

#include <cstdint>

#include "platform/base/Types.h"

class CImageRefBase {
public:
    virtual ~CImageRefBase() = default;
    virtual BOOL IsHidden() = 0;
    virtual BOOL HitTest(int32_t x, int32_t y) = 0;
    virtual BOOL IsValid() { return TRUE; }
};
