#pragma once
// Growable byte FIFO used by the framing, the codec and the message client.
// Capacity grows in whole KiB and never shrinks. Growth is geometric and bytes taken from the front only move a
// read offset, so a buffer fed and drained piece by piece costs time linear in the bytes that pass through it.

#include <cstdint>
#include <cstring>

#include "platform/base/Types.h"

class CZebBuffer {
public:
    CZebBuffer() = default;
    CZebBuffer(const CZebBuffer& other);
    CZebBuffer& operator=(const CZebBuffer& other);
    CZebBuffer(CZebBuffer&& other) noexcept;
    CZebBuffer& operator=(CZebBuffer&& other) noexcept;
    virtual ~CZebBuffer();

    // Size 0. nFrontRoom bytes of the block are left in front, for headers prepended later without a move.
    void Reset(size_t nFrontRoom = 0);
    size_t GetSize() const { return m_pData ? static_cast<size_t>(m_pEnd - m_pData) - m_nHead : 0; }
    size_t GetCapacity() const { return m_nCapacity; }
    BYTE* GetData(size_t nOffset = 0) { return m_pData ? m_pData + m_nHead + nOffset : nullptr; }
    const BYTE* GetData(size_t nOffset = 0) const { return m_pData ? m_pData + m_nHead + nOffset : nullptr; }

    BOOL Append(const void* pBytes, size_t n)
    {
        // Most appends fit behind the content: a codec and a framing pass make many small ones.
        if (m_pData && n <= static_cast<size_t>(m_pData + m_nCapacity - m_pEnd) && !Holds(pBytes)) {
            if (n) std::memcpy(m_pEnd, pBytes, n);
            m_pEnd += n;
            return TRUE;
        }
        return AppendGrowing(pBytes, n);
    }
    BOOL Prepend(const void* pBytes, size_t n)
    {
        // A header going in front of a message built with room for it.
        if (m_pData && n && m_nHead >= n && !Holds(pBytes)) {
            m_nHead -= n;
            std::memcpy(m_pData + m_nHead, pBytes, n);
            return TRUE;
        }
        return PrependMoving(pBytes, n);
    }
    // n bytes more in front of the content, for the caller to fill (a header written where it goes); null when
    // there is no memory for them.
    BYTE* PrependRoom(size_t n)
    {
        if (m_pData && m_nHead >= n) {
            m_nHead -= n;
            return m_pData + m_nHead;
        }
        return PrependRoomMoving(n);
    }
    // Copies out and removes up to n bytes; n above the capacity does nothing and gives 0.
    size_t Read(void* pDest, size_t n);
    size_t Discard(size_t n)
    {
        // Headers dropped in front of a message that stays: only the read offset moves.
        if (n < GetSize()) {
            m_nHead += n;
            return n;
        }
        return Read(nullptr, n);
    }
    // Replaces the content.
    BOOL Assign(const void* pBytes, size_t n);
    // Keeps the first n bytes; a buffer holding no more than that is left as it is.
    void Truncate(size_t n)
    {
        if (n < GetSize()) m_pEnd = m_pData + m_nHead + n;
    }

private:
    // Makes room for n more bytes behind the content.
    BOOL Reserve(size_t n);
    BOOL AppendGrowing(const void* pBytes, size_t n);
    BOOL PrependMoving(const void* pBytes, size_t n);
    BYTE* PrependRoomMoving(size_t n);
    bool Holds(const void* p) const
    {
        auto a = reinterpret_cast<uintptr_t>(p), begin = reinterpret_cast<uintptr_t>(m_pData);
        return m_pData && a >= begin && a < begin + m_nCapacity;
    }

    // Room a prepend leaves in front when it has to move the content.
    static constexpr size_t PREPEND_ROOM = 64;

    BYTE* m_pData = nullptr;
    BYTE* m_pEnd = nullptr;
    size_t m_nHead = 0; // bytes already taken from the front of the block
    size_t m_nCapacity = 0;
};
