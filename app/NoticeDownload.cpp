/*
 * Fetches a notice text over HTTP on a worker thread and keeps it as a local file if it begins
 * with the expected tag. StartNoticeDownload checks the host, joins the workers that have ended
 * and starts a new one, which runs RunNoticeDownload and then posts the record's address to the
 * window. The workers stand in one list under one lock; StopNoticeDownloads takes a window's
 * workers out of it and waits for them. A record's bDone becomes 1 only after the whole file is
 * written and closed.
 */
#include "app/NoticeDownload.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/mfc/InternetSession.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

// A host name or address, with an optional port: nothing that could change the address's meaning.
bool IsHostText(const char* p)
{
    if (!*p) return false;
    for (; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A '/', '@' or '?' is refused like every other character outside this set, so the host
        // cannot run over into a path or a user name.
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
    }
    return true;
}

// The workers started and not yet joined. Never destroyed: the list is read until the last frame goes.
struct Worker {
    std::shared_ptr<NoticeDownload> pRecord;
    // Set by the worker as its last step, so a join after it is true waits only for the thread to
    // return.
    std::shared_ptr<std::atomic<bool>> pEnded;
    std::thread thread;
};

std::mutex& WorkersLock()
{
    static auto* pLock = new std::mutex;
    return *pLock;
}

std::vector<Worker>& Workers()
{
    static auto* pWorkers = new std::vector<Worker>;
    return *pWorkers;
}

} // namespace

BOOL IsNoticeText(const char* pBytes, size_t nLength)
{
    // The length is tested first because the block has no terminator: with fewer than 8 bytes the
    // compare could read past what arrived.
    return pBytes && nLength >= 8 && strncasecmp(pBytes, "<notify>", 8) == 0;
}

void RunNoticeDownload(NoticeDownload& record)
{
    CInternetSession session;
    session.SetMaxResponseBytes(NOTICE_MAX_BYTES);
    session.SetCancelFlag(&record.bCancel);
    char szUrl[400];
    // One leading slash of the path is dropped, as the format supplies its own. The longest fields
    // give 7 + 63 + 1 + 259 = 330 characters, which fits the buffer.
    std::snprintf(szUrl, sizeof(szUrl), "http://%s/%s", record.szHost,
                  record.szPath[0] == '/' ? record.szPath + 1 : record.szPath);
    CHttpFile* pFile = session.OpenURL(szUrl, 1, INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_RELOAD);
    if (!pFile) return;
    FILE* pOut = nullptr;
    char block[NOTICE_BLOCK];
    bool bFirst = true;
    bool bOk = true;
    for (;;) {
        const UINT n = pFile->Read(block, sizeof(block));
        if (n == 0) break;
        if (bFirst) {
            bFirst = false;
            if (!IsNoticeText(block, n) || !(pOut = FileOpen(record.szLocalFile, "wb"))) {
                bOk = false;
                break;
            }
        }
        if (std::fwrite(block, 1, n, pOut) != n) {
            bOk = false;
            break;
        }
    }
    // fclose stands before bOk in the test so that the file is closed after a failure too, and a
    // failed last flush counts as a failed download.
    if (pOut) bOk = std::fclose(pOut) == 0 && bOk;
    bOk = bOk && !bFirst && !pFile->IsTruncated();
    pFile->Close();
    delete pFile;
    session.Close();
    if (bOk) record.bDone = 1;
}

BOOL StartNoticeDownload(const std::shared_ptr<NoticeDownload>& pRecord)
{
    if (!pRecord || !IsHostText(pRecord->szHost)) return FALSE;
    std::lock_guard<std::mutex> lock(WorkersLock());
    std::vector<Worker>& workers = Workers();
    // The workers that have ended are joined here, so that the list holds only the running ones.
    for (auto it = workers.begin(); it != workers.end();) {
        if (!it->pEnded->load()) {
            ++it;
            continue;
        }
        it->thread.join();
        it = workers.erase(it);
    }
    auto pEnded = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([pRecord, pEnded] {
            RunNoticeDownload(*pRecord);
            const HWND hWnd = HwndFromId(pRecord->dwWindow);
            if (!pRecord->bCancel && ::IsWindow(hWnd))
                ::PostMessage(hWnd, UM_NOTIFY_FILE_DONE, reinterpret_cast<WPARAM>(pRecord.get()), 0);
            pEnded->store(true);
        });
        workers.push_back({pRecord, pEnded, std::move(thread)});
    } catch (const std::system_error&) {
        return FALSE;
    }
    return TRUE;
}

void StopNoticeDownloads(uint32_t dwWindow)
{
    std::vector<Worker> stopped;
    {
        std::lock_guard<std::mutex> lock(WorkersLock());
        std::vector<Worker>& workers = Workers();
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->pRecord->dwWindow != dwWindow) {
                ++it;
                continue;
            }
            it->pRecord->bCancel = true;
            stopped.push_back(std::move(*it));
            it = workers.erase(it);
        }
    }
    // Joined without the lock, so a download for another window can start while these transfers
    // wind down.
    for (Worker& worker : stopped)
        worker.thread.join();
}
