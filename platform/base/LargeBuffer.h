#pragma once
// Zeroed memory for frames, bitmaps and window surfaces. A buffer of MAPPED_FROM bytes or more is a mapping of its
// own, straight from the system: its pages are zero already, so nothing is written into it before its owner does,
// and a page is first touched when its owner first writes it. (Huge pages were tried for these and left out: a
// start faulted a third less often but spent more time in the kernel clearing the 2 MiB pages.) A smaller buffer
// comes from the heap, zeroed there. Every buffer starts on a cache line.
//
// A buffer its owner is about to write whole can have its pages made ready on a thread of their own (Prefault):
// the system's work of giving each page (tens of thousands of faults for a start's frames) then runs beside the
// owner's, and the owner's first writes find the pages there.

#include <cstddef>
#include <cstdint>
#include <thread>

class LargeBuffer {
public:
    static constexpr size_t MAPPED_FROM = size_t{1} << 20;

    LargeBuffer() noexcept = default;
    // Empty (Data() null) when the memory cannot be had.
    explicit LargeBuffer(size_t nBytes);
    ~LargeBuffer() { Reset(); }
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    uint8_t* Data() noexcept { return m_pData; }
    const uint8_t* Data() const noexcept { return m_pData; }
    template <class T>
    T* As() noexcept
    {
        return reinterpret_cast<T*>(m_pData);
    }
    template <class T>
    const T* As() const noexcept
    {
        return reinterpret_cast<const T*>(m_pData);
    }
    size_t Size() const noexcept { return m_nSize; }
    bool Empty() const noexcept { return m_pData == nullptr; }
    // A mapping of its own rather than heap memory.
    bool Mapped() const noexcept { return m_nMapped != 0; }
    // Starts making every page of a mapping present and writable, once; the contents stay zero. Nothing for heap
    // memory. Freeing the buffer waits for it.
    void Prefault();
    void Reset() noexcept;

private:
    uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nMapped = 0;  // the mapping's length; 0 for heap memory
    bool m_bPrefaulted = false;
    std::thread m_prefault;
};
