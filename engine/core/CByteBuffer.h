#pragma once
// A growable byte buffer with a read/write cursor (the replay recorder and player use it).

#include <cstdint>

class CByteBuffer {
public:
    CByteBuffer();
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // Writes n bytes at the cursor, growing as needed; answers the new size. Bytes written before the end
    // overwrite data, and the size then grows only by what passes the end.
    int32_t Append(const void* bytes, int32_t n);
    int32_t GetSize() const { return m_nSize; }
    int32_t GetCapacity() const { return m_nCapacity; }
    // data + offset, or null when offset is past the size.
    uint8_t* PtrAt(int32_t offset);
    const uint8_t* GetData() const { return m_pData; }
    int32_t GetCursor() const { return static_cast<int32_t>(m_pCursor - m_pData); }
    void Reset();
    void Seek(int32_t offset);
    // Advances the cursor by n, at most to the end of the data; answers n.
    int32_t Skip(int32_t n);

private:
    int32_t m_nSize;
    int32_t m_nCapacity;
    uint8_t* m_pData;
    uint8_t* m_pCursor;
};
