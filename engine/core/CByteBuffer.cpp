/*
 * Holds one heap array and a cursor into it: Append writes at the cursor, while Seek and Skip move
 * it only within the written data, so writes leave no gaps. Growth replaces the array, which voids
 * pointers got earlier from PtrAt or GetData.
 */
#include "engine/core/CByteBuffer.h"

#include <cstring>
#include <limits>

namespace {
constexpr int32_t INITIAL_CAPACITY = 32;
}

CByteBuffer::CByteBuffer()
    : m_nSize(0), m_nCapacity(INITIAL_CAPACITY), m_pData(new uint8_t[INITIAL_CAPACITY]()), m_pCursor(m_pData)
{
}

CByteBuffer::~CByteBuffer()
{
    delete[] m_pData;
}

int32_t CByteBuffer::Append(const void* bytes, int32_t n)
{
    if (!bytes || n <= 0) return m_nSize;
    // Kept as an offset, since m_pCursor would dangle once the old array is deleted.
    int64_t cursor = m_pCursor - m_pData;
    int64_t end = cursor + n;
    if (end >= std::numeric_limits<int32_t>::max()) return m_nSize;
    // Grows while the written end reaches the capacity (so 32 bytes in a new buffer grow it to 64).
    int64_t need = end > m_nSize ? end : m_nSize;
    if (need >= m_nCapacity) {
        int64_t cap = m_nCapacity;
        while (need >= cap)
            cap *= 2;
        // Doubling 2^30 gives 2^31, one more than int32_t holds. The capped capacity still exceeds
        // need, which the test on end keeps below the maximum.
        if (cap > std::numeric_limits<int32_t>::max()) cap = std::numeric_limits<int32_t>::max();
        uint8_t* pNew = new uint8_t[cap]();
        std::memcpy(pNew, m_pData, static_cast<size_t>(m_nSize));
        delete[] m_pData;
        m_pData = pNew;
        m_nCapacity = static_cast<int32_t>(cap);
        m_pCursor = m_pData + cursor;
    }
    std::memcpy(m_pCursor, bytes, static_cast<size_t>(n));
    m_pCursor += n;
    if (end > m_nSize) m_nSize = static_cast<int32_t>(end);
    return m_nSize;
}

uint8_t* CByteBuffer::PtrAt(int32_t offset)
{
    if (offset < 0 || offset > m_nSize) return nullptr;
    return m_pData + offset;
}

void CByteBuffer::Reset()
{
    m_nSize = 0;
    m_pCursor = m_pData;
    std::memset(m_pData, 0, static_cast<size_t>(m_nCapacity));
}

void CByteBuffer::Seek(int32_t offset)
{
    if (offset < 0) offset = 0;
    m_pCursor = m_pData + (offset < m_nSize ? offset : m_nSize);
}

int32_t CByteBuffer::Skip(int32_t n)
{
    if (n <= 0) return n;
    int32_t cursor = GetCursor();
    // With size 10 and cursor 8, Skip(5) stops at 10 yet answers 5; only GetCursor shows the
    // shortfall.
    int32_t room = m_nSize - cursor;
    m_pCursor += n < room ? n : room;
    return n;
}
