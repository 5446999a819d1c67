#include "platform/base/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::align_val_t LINE{64};
// Page-aligned (a multiple of any page size up to 256 KiB), so each step but the last starts and ends on a page.
constexpr size_t PREFAULT_STEP = size_t{256} << 10;

size_t PageSize()
{
    static const size_t n = [] {
        const long v = sysconf(_SC_PAGESIZE);
        return v > 0 ? static_cast<size_t>(v) : size_t{4096};
    }();
    return n;
}

}  // namespace

LargeBuffer::LargeBuffer(size_t nBytes)
{
    if (nBytes == 0) return;
    if (nBytes >= MAPPED_FROM) {
        const size_t nPage = PageSize();
        if (nBytes > SIZE_MAX - nPage) return;
        const size_t nLength = (nBytes + nPage - 1) / nPage * nPage;
        void* p = mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            m_pData = static_cast<uint8_t*>(p);
            m_nSize = nBytes;
            m_nMapped = nLength;
        }
        return;
    }
    if (void* p = ::operator new(nBytes, LINE, std::nothrow)) {
        std::memset(p, 0, nBytes);
        m_pData = static_cast<uint8_t*>(p);
        m_nSize = nBytes;
    }
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_nMapped(std::exchange(other.m_nMapped, 0)),
      m_bPrefaulted(std::exchange(other.m_bPrefaulted, false)),
      m_prefault(std::move(other.m_prefault))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_nMapped = std::exchange(other.m_nMapped, 0);
        m_bPrefaulted = std::exchange(other.m_bPrefaulted, false);
        m_prefault = std::move(other.m_prefault);
    }
    return *this;
}

void LargeBuffer::Prefault()
{
    if (!m_nMapped || m_bPrefaulted) return;
    m_bPrefaulted = true;
#ifdef MADV_POPULATE_WRITE
    void* p = m_pData;
    const size_t n = m_nMapped;
    try {
        // Only a head start: where the system cannot do it, the owner's writes fault the pages in as before.
        m_prefault = std::thread([p, n] {
            // A step at a time: the system holds the address space's lock for reading through each step, and the
            // owner's own mappings and heap growth (which need it for writing) would otherwise wait for the whole
            // buffer, milliseconds for a frame.
            auto* pBytes = static_cast<uint8_t*>(p);
            for (size_t at = 0; at < n; at += PREFAULT_STEP) {
                if (madvise(pBytes + at, std::min(PREFAULT_STEP, n - at), MADV_POPULATE_WRITE) != 0) return;
            }
        });
    } catch (const std::system_error&) {
    }
#endif
}

void LargeBuffer::Reset() noexcept
{
    if (m_prefault.joinable()) m_prefault.join();
    if (!m_pData) return;
    if (m_nMapped)
        munmap(m_pData, m_nMapped);
    else
        ::operator delete(m_pData, LINE);
    m_pData = nullptr;
    m_nSize = 0;
    m_nMapped = 0;
    m_bPrefaulted = false;
}
