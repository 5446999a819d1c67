#include "net/ZebBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

CZebBuffer::CZebBuffer(const CZebBuffer& other)
{
    Append(other.GetData(), other.GetSize());
}

CZebBuffer& CZebBuffer::operator=(const CZebBuffer& other)
{
    if (this != &other) Assign(other.GetData(), other.GetSize());
    return *this;
}

CZebBuffer::CZebBuffer(CZebBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_pEnd(std::exchange(other.m_pEnd, nullptr)),
      m_nHead(std::exchange(other.m_nHead, 0)), m_nCapacity(std::exchange(other.m_nCapacity, 0))
{
}

CZebBuffer& CZebBuffer::operator=(CZebBuffer&& other) noexcept
{
    if (this != &other) {
        delete[] m_pData;
        m_pData = std::exchange(other.m_pData, nullptr);
        m_pEnd = std::exchange(other.m_pEnd, nullptr);
        m_nHead = std::exchange(other.m_nHead, 0);
        m_nCapacity = std::exchange(other.m_nCapacity, 0);
    }
    return *this;
}

CZebBuffer::~CZebBuffer()
{
    delete[] m_pData;
}

BOOL CZebBuffer::Reserve(size_t n)
{
    size_t nSize = GetSize();
    if (n > SIZE_MAX / 2 - nSize) return FALSE;
    size_t nNeeded = nSize + n;
    if (m_pData && m_nHead + nNeeded <= m_nCapacity) return TRUE;
    // Moving the content down copies no more than growing would. It is done when the bytes already taken from
    // the front are at least the content, or when the content with what comes fills at most three quarters of
    // the block: either way the move leaves room for many appends, and a buffer read as fast as it is filled
    // keeps its size.
    if (m_pData && nNeeded <= m_nCapacity && (m_nHead >= nSize || nNeeded <= m_nCapacity / 4 * 3)) {
        std::memmove(m_pData, m_pData + m_nHead, nSize);
        m_nHead = 0;
        m_pEnd = m_pData + nSize;
        return TRUE;
    }
    size_t nCapacity = m_nCapacity * 2 > nNeeded ? m_nCapacity * 2 : nNeeded;
    nCapacity = (nCapacity + 1023) / 1024 * 1024;
    if (nCapacity == 0) nCapacity = 1024;
    BYTE* pNew = new (std::nothrow) BYTE[nCapacity];
    if (!pNew) return FALSE;
    if (nSize) std::memcpy(pNew, m_pData + m_nHead, nSize);
    delete[] m_pData;
    m_pData = pNew;
    m_pEnd = pNew + nSize;
    m_nHead = 0;
    m_nCapacity = nCapacity;
    return TRUE;
}

void CZebBuffer::Reset(size_t nFrontRoom)
{
    if (!m_pData) Reserve(1024);
    if (!m_pData) return;
    m_nHead = nFrontRoom < m_nCapacity ? nFrontRoom : 0;
    m_pEnd = m_pData + m_nHead;
}

BOOL CZebBuffer::AppendGrowing(const void* pBytes, size_t n)
{
    // Bytes of this buffer itself would move, or be freed, while it makes room.
    if (n && Holds(pBytes)) {
        CZebBuffer copy;
        return copy.Append(pBytes, n) && Append(copy.GetData(), n);
    }
    if (!Reserve(n)) return FALSE;
    if (n) std::memcpy(m_pEnd, pBytes, n);
    m_pEnd += n;
    return TRUE;
}

BOOL CZebBuffer::PrependMoving(const void* pBytes, size_t n)
{
    if (n == 0) return Reserve(0);
    if (Holds(pBytes)) {
        CZebBuffer copy;
        return copy.Append(pBytes, n) && Prepend(copy.GetData(), n);
    }
    BYTE* p = PrependRoom(n);
    if (!p) return FALSE;
    std::memcpy(p, pBytes, n);
    return TRUE;
}

BYTE* CZebBuffer::PrependRoomMoving(size_t n)
{
    if (n == 0) return Reserve(0) ? m_pData + m_nHead : nullptr;
    if (m_pData && m_nHead >= n) {
        m_nHead -= n;
        return m_pData + m_nHead;
    }
    // The content moves once, leaving room in front for the next few headers as well.
    size_t nRoom = n + PREPEND_ROOM;
    size_t nSize = GetSize();
    if (!Reserve(nRoom)) return nullptr;
    BYTE* pContent = m_pData + m_nHead;
    std::memmove(pContent + nRoom, pContent, nSize);
    m_nHead += PREPEND_ROOM;
    m_pEnd += nRoom;
    return m_pData + m_nHead;
}

size_t CZebBuffer::Read(void* pDest, size_t n)
{
    if (n > m_nCapacity) return 0;
    size_t nSize = GetSize();
    if (n > nSize) n = nSize;
    if (n == 0) return 0;
    if (pDest) std::memcpy(pDest, m_pData + m_nHead, n);
    m_nHead += n;
    if (m_nHead == static_cast<size_t>(m_pEnd - m_pData)) {
        m_nHead = 0;
        m_pEnd = m_pData;
    }
    return n;
}

BOOL CZebBuffer::Assign(const void* pBytes, size_t n)
{
    CZebBuffer copy;
    if (n && Holds(pBytes)) {
        if (!copy.Append(pBytes, n)) return FALSE;
        pBytes = copy.GetData();
    }
    if (m_pData) {
        m_pEnd = m_pData;
        m_nHead = 0;
    }
    return Append(pBytes, n);
}

