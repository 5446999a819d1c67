#pragma once
// Growable byte FIFO used by the framing, the codec and the message client.
// Capacity grows in whole KiB and never shrinks. Growth is geometric and bytes taken from the front only move a
// read offset, so a buffer fed and drained piece by piece costs time linear in the bytes that pass through it.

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
    size_t GetSize() const { return m_pData ? static_cast<size_t>(m_pEnd - m_pData) - m_nHead : 0; }
    size_t GetCapacity() const { return m_nCapacity; }
    BYTE* GetData(size_t nOffset = 0) { return m_pData ? m_pData + m_nHead + nOffset : nullptr; }
    const BYTE* GetData(size_t nOffset = 0) const { return m_pData ? m_pData + m_nHead + nOffset : nullptr; }

    BOOL Append(const void* pBytes, size_t n);
    BOOL Prepend(const void* pBytes, size_t n);
    // Copies out and removes up to n bytes; n above the capacity does nothing and gives 0.
    size_t Read(void* pDest, size_t n);
    size_t Discard(size_t n);
    // Replaces the content.
    BOOL Assign(const void* pBytes, size_t n);

private:
    // Makes room for n more bytes behind the content.
    BOOL Reserve(size_t n);
    bool Holds(const void* p) const;

    BYTE* m_pData = nullptr;
    BYTE* m_pEnd = nullptr;
    size_t m_nHead = 0; // bytes already taken from the front of the block
    size_t m_nCapacity = 0;
};
