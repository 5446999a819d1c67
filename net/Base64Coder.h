#pragma once
// Base64 of the standard alphabet with padding, as one line without line breaks (the proxy's Basic credentials).

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CBase64Coder {
public:
    // FALSE, with strText emptied, when the input is too large to encode.
    BOOL Encode(const void* pData, size_t nLength, CString& strText) const;
};
