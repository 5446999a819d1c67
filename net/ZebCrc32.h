#pragma once
// CRC-32 of IEEE 802.3 (reflected 0x04C11DB7), the checksum on every wire fragment. Given a progress window it
// runs in a worker thread instead, reports progress to that window and posts the result to its parent.

#include "platform/base/Handles.h"
#include "platform/base/Types.h"

constexpr UINT UM_CRC_PROGRESS = 0x402; // a progress bar's set-position: wParam percent
constexpr UINT UM_CRC_RANGE = 0x406;    // its set-range: lParam MAKELPARAM(0, 100)
constexpr UINT UM_CRC_DONE = 0xADB1;    // to the parent: wParam job id, lParam CRC

class CZebCrc32 {
public:
    static constexpr DWORD WORKER_CHUNK = 102400;

    CZebCrc32() { BuildTable(); }

    void BuildTable();
    // Null data or a length of 0 give 0. When hProgressWnd is a window, the data is copied, a worker computes
    // the CRC and the result is the job id (the worker's thread handle value, 0 when it cannot start); the
    // worker releases the handle when it is done.
    DWORD Compute(const void* pData, DWORD nLength, HWND hProgressWnd = nullptr) const;
    const DWORD* GetTable() const { return m_table; }
    // The same sum on the calling thread, with no table to build: what the framing takes for each fragment.
    static DWORD Checksum(const void* pData, DWORD nLength);

private:
    static DWORD WorkerProc(LPVOID pParam);

    DWORD m_table[256];
};
