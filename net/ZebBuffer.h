#pragma once
// Growable byte FIFO used by the framing, the codec and the message client.
// Capacity grows in whole KiB and never shrinks.

#include "platform/base/Types.h"

class CZebBuffer {
public:
    CZebBuffer() = default;
    CZebBuffer(const CZebBuffer& other);
    CZebBuffer& operator=(const CZebBuffer& other);
    CZebBuffer(CZebBuffer&& other) noexcept;
    CZebBuffer& operator=(CZebBuffer&& other) noexcept;
    virtual ~CZebBuffer();

    void Reset();
    size_t GetSize() const { return m_pData ? static_cast<size_t>(m_pEnd - m_pData) : 0; }
    size_t GetCapacity() const { return m_nCapacity; }
    BYTE* GetData(size_t nOffset = 0) { return m_pData ? m_pData + nOffset : nullptr; }
    const BYTE* GetData(size_t nOffset = 0) const { return m_pData ? m_pData + nOffset : nullptr; }

    BOOL Append(const void* pBytes, size_t n);
    BOOL Prepend(const void* pBytes, size_t n);
    // Copies out and removes up to n bytes; n above the capacity does nothing and gives 0.
    size_t Read(void* pDest, size_t n);
    size_t Discard(size_t n);
    // Replaces the content.
    BOOL Assign(const void* pBytes, size_t n);

private:
    BOOL Grow(size_t nNeeded);

    BYTE* m_pData = nullptr;
    BYTE* m_pEnd = nullptr;
    size_t m_nCapacity = 0;
};
