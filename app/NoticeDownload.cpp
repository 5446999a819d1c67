#include "app/NoticeDownload.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <thread>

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
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
    }
    return true;
}

} // namespace

BOOL IsNoticeText(const char* pBytes, size_t nLength)
{
    return pBytes && nLength >= 8 && strncasecmp(pBytes, "<notify>", 8) == 0;
}

void RunNoticeDownload(NoticeDownload& record)
{
    CInternetSession session;
    session.SetMaxResponseBytes(NOTICE_MAX_BYTES);
    char szUrl[400];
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
    std::thread([pRecord] {
        RunNoticeDownload(*pRecord);
        const HWND hWnd = HwndFromId(pRecord->dwWindow);
        if (::IsWindow(hWnd)) ::PostMessage(hWnd, UM_NOTIFY_FILE_DONE, reinterpret_cast<WPARAM>(pRecord.get()), 0);
    }).detach();
    return TRUE;
}
