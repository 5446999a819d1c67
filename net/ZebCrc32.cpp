#include "net/ZebCrc32.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "platform/base/Thread.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

struct CrcJob {
    std::vector<BYTE> data;
    HWND hWnd;
    HANDLE hThread = nullptr;
    DWORD dwJobId = 0; // what Compute returned, also posted with the result
};

DWORD JobIdOf(HANDLE hThread)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(hThread));
}

// libdeflate's CRC-32 is zlib's, computed with the processor's carry-less multiply where it has one: every
// fragment of every message is summed on both ends.
DWORD Crc(const BYTE* p, size_t n, DWORD crc)
{
    return static_cast<DWORD>(libdeflate_crc32(crc, p, n));
}

} // namespace

void CZebCrc32::BuildTable()
{
    const z_crc_t* pTable = get_crc_table();
    for (int i = 0; i < 256; ++i)
        m_table[i] = static_cast<DWORD>(pTable[i]);
}

DWORD CZebCrc32::Checksum(const void* pData, DWORD nLength)
{
    if (!pData || nLength == 0) return 0;
    return Crc(static_cast<const BYTE*>(pData), nLength, 0);
}

DWORD CZebCrc32::Compute(const void* pData, DWORD nLength, HWND hProgressWnd) const
{
    if (!pData || nLength == 0) return 0;
    if (!hProgressWnd || !IsWindow(hProgressWnd)) return Crc(static_cast<const BYTE*>(pData), nLength, 0);

    auto pJob = std::unique_ptr<CrcJob>(new (std::nothrow) CrcJob);
    if (!pJob) return 0;
    const BYTE* p = static_cast<const BYTE*>(pData);
    pJob->data.assign(p, p + nLength);
    pJob->hWnd = hProgressWnd;
    // Suspended, so that the job knows its own handle before it runs.
    HANDLE hThread = CreateThread(nullptr, 0, WorkerProc, pJob.get(), CREATE_SUSPENDED, nullptr);
    if (!hThread) return 0;
    pJob->hThread = hThread;
    pJob->dwJobId = JobIdOf(hThread);
    DWORD dwJobId = pJob->dwJobId;
    pJob.release();
    ResumeThread(hThread);
    return dwJobId;
}

// The CRC worker thread: owns its job record.
DWORD CZebCrc32::WorkerProc(LPVOID pParam)
{
    std::unique_ptr<CrcJob> pJob(static_cast<CrcJob*>(pParam));
    HWND hWnd = pJob->hWnd;
    if (IsWindow(hWnd)) {
        PostMessage(hWnd, UM_CRC_PROGRESS, 0, 0);
        PostMessage(hWnd, UM_CRC_RANGE, 0, MAKELPARAM(0, 100));
    }
    const size_t nLength = pJob->data.size();
    DWORD crc = Crc(nullptr, 0, 0);
    for (size_t nDone = 0; nDone < nLength;) {
        size_t n = nLength - nDone < WORKER_CHUNK ? nLength - nDone : WORKER_CHUNK;
        crc = Crc(pJob->data.data() + nDone, n, crc);
        nDone += n;
        // In 64 bits: lengths above 42 MB would overflow the product.
        ULONGLONG percent = static_cast<ULONGLONG>(nDone) * 100 / nLength;
        if (IsWindow(hWnd)) PostMessage(hWnd, UM_CRC_PROGRESS, static_cast<WPARAM>(percent), 0);
    }
    if (IsWindow(hWnd))
        PostMessage(GetParent(hWnd), UM_CRC_DONE, static_cast<WPARAM>(pJob->dwJobId), static_cast<LPARAM>(crc));
    CloseHandle(pJob->hThread);
    return 0;
}
