#include "net/ZebBuffer.h"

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
      m_nCapacity(std::exchange(other.m_nCapacity, 0))
{
}

CZebBuffer& CZebBuffer::operator=(CZebBuffer&& other) noexcept
{
    if (this != &other) {
        delete[] m_pData;
        m_pData = std::exchange(other.m_pData, nullptr);
        m_pEnd = std::exchange(other.m_pEnd, nullptr);
        m_nCapacity = std::exchange(other.m_nCapacity, 0);
    }
    return *this;
}

CZebBuffer::~CZebBuffer()
{
    delete[] m_pData;
}

BOOL CZebBuffer::Grow(size_t nNeeded)
{
    if (nNeeded <= m_nCapacity && m_pData) return TRUE;
    if (nNeeded > SIZE_MAX - 1024) return FALSE;
    size_t nCapacity = (nNeeded + 1023) / 1024 * 1024;
    if (nCapacity == 0) nCapacity = 1024;
    BYTE* pNew = new (std::nothrow) BYTE[nCapacity];
    if (!pNew) return FALSE;
    size_t nSize = GetSize();
    if (nSize) std::memcpy(pNew, m_pData, nSize);
    delete[] m_pData;
    m_pData = pNew;
    m_pEnd = pNew + nSize;
    m_nCapacity = nCapacity;
    return TRUE;
}

void CZebBuffer::Reset()
{
    if (!m_pData) Grow(1024);
    m_pEnd = m_pData;
}

BOOL CZebBuffer::Append(const void* pBytes, size_t n)
{
    size_t nSize = GetSize();
    if (n > SIZE_MAX - nSize || !Grow(nSize + n)) return FALSE;
    if (n) std::memmove(m_pEnd, pBytes, n);
    m_pEnd += n;
    return TRUE;
}

BOOL CZebBuffer::Prepend(const void* pBytes, size_t n)
{
    size_t nSize = GetSize();
    if (n > SIZE_MAX - nSize || !Grow(nSize + n)) return FALSE;
    if (n) {
        std::memmove(m_pData + n, m_pData, nSize);
        std::memcpy(m_pData, pBytes, n);
    }
    m_pEnd += n;
    return TRUE;
}

size_t CZebBuffer::Read(void* pDest, size_t n)
{
    if (n > m_nCapacity) return 0;
    size_t nSize = GetSize();
    if (n > nSize) n = nSize;
    if (n == 0) return 0;
    if (pDest) std::memcpy(pDest, m_pData, n);
    std::memmove(m_pData, m_pData + n, nSize - n);
    m_pEnd -= n;
    return n;
}

size_t CZebBuffer::Discard(size_t n)
{
    return Read(nullptr, n);
}

BOOL CZebBuffer::Assign(const void* pBytes, size_t n)
{
    if (m_pData) m_pEnd = m_pData;
    return Append(pBytes, n);
}
