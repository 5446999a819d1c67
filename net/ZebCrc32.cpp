#include "net/ZebCrc32.h"

#include <zlib.h>

void CZebCrc32::BuildTable()
{
    const z_crc_t* pTable = get_crc_table();
    for (int i = 0; i < 256; ++i) m_table[i] = static_cast<DWORD>(pTable[i]);
}

DWORD CZebCrc32::Compute(const void* pData, DWORD nLength) const
{
    if (!pData || nLength == 0) return 0;
    return static_cast<DWORD>(crc32(0L, static_cast<const Bytef*>(pData), nLength));
}
