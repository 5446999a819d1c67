#pragma once
// The tournament notice download: a worker fetches "http://<host>/notify/game/<id>.txt" and writes it to a local
// file when it begins with "<notify>". The frame's pending list and the worker share each record, so neither
// outlives the other's use of it; the worker tells the frame through UM_NOTIFY_FILE_DONE, and the frame finds
// the record by its address in its own list only. The frame stops its workers when it goes: none is left inside
// the transfer libraries while the process ends.

#include <atomic>
#include <memory>

#include "platform/base/Types.h"

constexpr UINT UM_NOTIFY_FILE_DONE = 0x8617;
constexpr size_t NOTICE_MAX_BYTES = 64 * 1024;
constexpr int NOTICE_BLOCK = 1023;

struct NoticeDownload {
    uint32_t dwWindow;
    std::atomic<int32_t> nError{0};
    std::atomic<int32_t> bDone{0};
    std::atomic<bool> bCancel{false}; // set to end the transfer early
    char szHost[64];
    char szPath[260];
    char szLocalFile[260];
};

// Runs the download on a worker thread; FALSE when the record's host or the thread cannot be used.
BOOL StartNoticeDownload(const std::shared_ptr<NoticeDownload>& pRecord);
// Cancels the downloads of the window (its id, as in the records) and waits for their workers to end.
void StopNoticeDownloads(uint32_t dwWindow);
// The notice text begins with "<notify>" (compared without regard to case).
BOOL IsNoticeText(const char* pBytes, size_t nLength);
// The download itself, on the calling thread.
void RunNoticeDownload(NoticeDownload& record);
