#pragma once
// The upload of a saved tournament replay to the tournament operator's FTP server, on a short worker thread of its
// own so that the UI thread never waits for the network. One heap job per upload, filled by the caller's thread
// before the worker starts; exactly one owner frees it: the window that receives the result, or else the worker.
// The password is a setting: it goes to the server and nowhere else (no log, no message).

#include <atomic>
#include <cstdint>

#include "platform/base/Handles.h"
#include "platform/base/Types.h"

constexpr uint32_t FTP_DEFAULT_PORT = 21;
constexpr uint32_t FTP_DEFAULT_TIMEOUT_SECONDS = 30;

// Called on the worker thread as bytes go out.
using FtpProgressFn = void (*)(void* pContext, uint64_t nSent, uint64_t nTotal);

struct FtpUploadJob {
    HWND hWindow;     // receives (message, wParam = the job, lParam = the result); null for none
    uint32_t nMessage;
    std::atomic<uint32_t> nDone; // 1 once the worker has ended the upload
    char szServer[64];
    char szRemoteFolder[260]; // ends with its separator, or empty: the login folder
    char szRemoteName[260];
    char szLocalPath[260];
    char szUser[32];
    char szPassword[32];
    // Beyond the transfer itself: the port, the longest wait for the server before giving up (connecting, and
    // without progress once connected), progress and the reason of a failure.
    uint32_t nPort;
    uint32_t nTimeoutSeconds;
    FtpProgressFn pfnProgress;
    void* pProgressContext;
    std::atomic<uint64_t> nBytesSent;
    char szError[160];
};

// The texts must each fit their field with the NUL; FALSE (nothing started) when one does not, or when the worker
// cannot start. Returns at once.
BOOL FtpUploadFile(LPCSTR pszLocalPath, LPCSTR pszServer, LPCSTR pszRemoteFolder, LPCSTR pszRemoteName,
                   LPCSTR pszUser, LPCSTR pszPassword, HWND hWindow, UINT nMessage, uint32_t nPort = FTP_DEFAULT_PORT,
                   uint32_t nTimeoutSeconds = FTP_DEFAULT_TIMEOUT_SECONDS, FtpProgressFn pfnProgress = nullptr,
                   void* pProgressContext = nullptr);
// The transfer: 1 when the server stored the whole file, 0 otherwise (with szError). On the calling thread.
int FtpPutFile(FtpUploadJob* pJob);
// The worker's entry point.
DWORD FtpUploadThread(LPVOID pJob);
