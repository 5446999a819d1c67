/*
 * Sends one local file to an FTP server with libcurl on a worker thread. The starting call copies
 * its arguments into a heap job and hands that job to the thread, which runs the blocking
 * transfer, records the outcome and reports it. From the moment the thread exists the caller must
 * not touch the job. Afterwards the job belongs to the window if the result message was posted,
 * and otherwise the worker deletes it.
 */
#include "replay/FtpUpload.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <curl/curl.h>
#include <string>

#include "app/services/LogFile.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Thread.h"
#include "platform/window/Message.h"

namespace {

// Refuses a text that is too long instead of cutting it, since a shortened path or password would
// be a different one. A 32-byte field takes at most 31 characters; null counts as empty.
bool CopyField(char* pField, size_t nSize, const char* pszText)
{
    const char* p = pszText ? pszText : "";
    const size_t n = std::strlen(p);
    if (n >= nSize) return false;
    std::memcpy(pField, p, n + 1);
    return true;
}

// Shared by the two libcurl callbacks. It lives on the stack of FtpPutFile, which is enough
// because curl_easy_perform returns only when the transfer is over.
struct Transfer {
    FtpUploadJob* pJob;
    FILE* pFile;
    uint64_t nTotal;
};

// A return of 0 at the end of the file tells libcurl that the data is complete.
size_t ReadChunk(char* pBuffer, size_t nSize, size_t nItems, void* pUser)
{
    auto* t = static_cast<Transfer*>(pUser);
    return std::fread(pBuffer, nSize, nItems, t->pFile);
}

// libcurl also calls this when no bytes have moved, so the caller's function runs only when the
// count changes. Returning anything but 0 would abort the transfer.
int OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t nUploaded)
{
    auto* t = static_cast<Transfer*>(pUser);
    const auto nSent = static_cast<uint64_t>(nUploaded);
    if (nSent != t->pJob->nBytesSent.load()) {
        t->pJob->nBytesSent = nSent;
        if (t->pJob->pfnProgress) t->pJob->pfnProgress(t->pJob->pProgressContext, nSent, t->nTotal);
    }
    return 0;
}

void SetError(FtpUploadJob* pJob, const char* pszText)
{
    // The text is passed as an argument, so a percent sign in a server's message is not taken as a
    // format. Longer texts are cut to 159 characters.
    std::snprintf(pJob->szError, sizeof pJob->szError, "%s", pszText);
}

} // namespace

BOOL FtpUploadFile(LPCSTR pszLocalPath, LPCSTR pszServer, LPCSTR pszRemoteFolder, LPCSTR pszRemoteName,
                   LPCSTR pszUser, LPCSTR pszPassword, HWND hWindow, UINT nMessage, uint32_t nPort,
                   uint32_t nTimeoutSeconds, FtpProgressFn pfnProgress, void* pProgressContext)
{
    auto* pJob = new FtpUploadJob{};
    pJob->hWindow = hWindow;
    pJob->nMessage = nMessage;
    pJob->nPort = nPort ? nPort : FTP_DEFAULT_PORT;
    pJob->nTimeoutSeconds = nTimeoutSeconds ? nTimeoutSeconds : FTP_DEFAULT_TIMEOUT_SECONDS;
    pJob->pfnProgress = pfnProgress;
    pJob->pProgressContext = pProgressContext;
    // The fields are checked in turn and the first that does not fit stops the rest. Folder and
    // name must also fit together: 200 + 59 characters pass, 200 + 60 are refused.
    const bool bFits = CopyField(pJob->szLocalPath, sizeof pJob->szLocalPath, pszLocalPath) &&
                       CopyField(pJob->szServer, sizeof pJob->szServer, pszServer) &&
                       CopyField(pJob->szRemoteFolder, sizeof pJob->szRemoteFolder, pszRemoteFolder) &&
                       CopyField(pJob->szRemoteName, sizeof pJob->szRemoteName, pszRemoteName) &&
                       CopyField(pJob->szUser, sizeof pJob->szUser, pszUser) &&
                       CopyField(pJob->szPassword, sizeof pJob->szPassword, pszPassword) &&
                       std::strlen(pJob->szRemoteFolder) + std::strlen(pJob->szRemoteName) < 260;
    if (!bFits || !pJob->szServer[0]) {
        delete pJob;
        return FALSE;
    }
    HANDLE hThread = ::CreateThread(nullptr, 0, FtpUploadThread, pJob, 0, nullptr);
    // No worker exists to free the job in this case, so it is deleted here.
    if (!hThread) {
        delete pJob;
        return FALSE;
    }
    ::CloseHandle(hThread);
    return TRUE;
}

// Blocks until the transfer ends and leaves the job to its owner. Each early return closes what
// was opened before it.
int FtpPutFile(FtpUploadJob* pJob)
{
    std::string strLocal;
    MapPath(pJob->szLocalPath, strLocal);
    const int fd = OpenRegularFile(strLocal, O_RDONLY, nullptr);
    FILE* pFile = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (!pFile && fd >= 0) ::close(fd);
    if (!pFile) {
        SetError(pJob, "the local file cannot be read");
        return 0;
    }
    std::fseek(pFile, 0, SEEK_END);
    const long nSize = std::ftell(pFile);
    std::fseek(pFile, 0, SEEK_SET);
    // ftell gives -1 on failure, which is treated as a size of 0.
    Transfer transfer{pJob, pFile, nSize > 0 ? static_cast<uint64_t>(nSize) : 0};

    CURL* pCurl = curl_easy_init();
    if (!pCurl) {
        std::fclose(pFile);
        SetError(pJob, "no transfer could be set up");
        return 0;
    }
    // The remote path goes into the address escaped piece by piece, so a name cannot change the command.
    std::string strUrl = std::string("ftp://") + pJob->szServer + ":" + std::to_string(pJob->nPort) + "/";
    const std::string strRemote = std::string(pJob->szRemoteFolder) + pJob->szRemoteName;
    size_t nStart = 0;
    // Either kind of slash separates pieces, and the address gets a forward one. For "in\a b.rp"
    // (9 characters) the first pass adds "in/" and moves to 3; the second finds no separator, adds
    // "a%20b.rp" and moves to 10, which ends the loop.
    while (nStart <= strRemote.size()) {
        size_t nSlash = strRemote.find_first_of("/\\", nStart);
        if (nSlash == std::string::npos) nSlash = strRemote.size();
        char* pszPiece = curl_easy_escape(pCurl, strRemote.data() + nStart, static_cast<int>(nSlash - nStart));
        strUrl += pszPiece ? pszPiece : "";
        curl_free(pszPiece);
        if (nSlash < strRemote.size()) strUrl += "/";
        nStart = nSlash + 1;
    }
    char szCurlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(pCurl, CURLOPT_USERNAME, pJob->szUser);
    curl_easy_setopt(pCurl, CURLOPT_PASSWORD, pJob->szPassword);
    curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 1L);
    // Binary mode: a text transfer could convert line endings and damage the replay.
    curl_easy_setopt(pCurl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(pCurl, CURLOPT_READFUNCTION, ReadChunk);
    curl_easy_setopt(pCurl, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.nTotal));
    // Active mode, as the operator's servers expect; the data connection comes back to this host.
    curl_easy_setopt(pCurl, CURLOPT_FTPPORT, "-");
    // Keeps libcurl from using signals for its timeouts, which is needed when it runs outside the
    // main thread.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    // One setting limits each wait separately: connecting, the server's data connection, its
    // replies, and a stall below 1 byte per second. The default 30 becomes 30000 for the accept
    // limit, which is in milliseconds. There is no limit on the total time, so a slow upload that
    // keeps moving goes on.
    const long nWait = static_cast<long>(pJob->nTimeoutSeconds);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, nWait);
    curl_easy_setopt(pCurl, CURLOPT_ACCEPTTIMEOUT_MS, nWait * 1000L);
    curl_easy_setopt(pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, nWait);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, nWait);
    // Progress calls are off by default in libcurl; without this OnProgress would not run.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, szCurlError);
    const CURLcode code = curl_easy_perform(pCurl);
    long nResponse = 0;
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nResponse);
    curl_easy_cleanup(pCurl);
    std::fclose(pFile);
    if (code != CURLE_OK) {
        // The buffer holds the more detailed reason but may be empty, in which case the general
        // text for the code is used.
        SetError(pJob, szCurlError[0] ? szCurlError : curl_easy_strerror(code));
        return 0;
    }
    pJob->nBytesSent = transfer.nTotal;
    return 1;
}

DWORD FtpUploadThread(LPVOID pParameter)
{
    // On the upload's own thread: it touches only its job.
    auto* pJob = static_cast<FtpUploadJob*>(pParameter);
    const int nResult = FtpPutFile(pJob);
    if (!nResult)
        ZebLogWrite("replay upload of %s to %s failed: %s", pJob->szRemoteName, pJob->szServer, pJob->szError);
    // Set before the message is posted, because the window may free the job as soon as it receives
    // it. After a successful post the job must not be used here again.
    pJob->nDone = 1;
    if (pJob->hWindow &&
        ::PostMessage(pJob->hWindow, pJob->nMessage, reinterpret_cast<WPARAM>(pJob), static_cast<LPARAM>(nResult)))
        return 0;
    delete pJob;
    return 0;
}
