#pragma once
// CRC-32 of IEEE 802.3 (reflected 0x04C11DB7), the checksum on every wire fragment.

#include "platform/Types.h"

class CZebCrc32 {
public:
    CZebCrc32() { BuildTable(); }

    void BuildTable();
    // Null data or a length of 0 give 0.
    DWORD Compute(const void* pData, DWORD nLength) const;
    const DWORD* GetTable() const { return m_table; }

private:
    DWORD m_table[256];
};
