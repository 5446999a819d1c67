#pragma once
// The record of a window message between processes: a fixed little-endian header, then cbData payload bytes
// (WM_COPYDATA only). One frame per SOCK_SEQPACKET packet.

#include "platform/base/Types.h"

#include <cstddef>

constexpr DWORD IPC_FRAME_MAGIC = 0x4D574B56; // "VKWM"
constexpr DWORD IPC_FRAME_POST = 1;
constexpr DWORD IPC_FRAME_SEND = 2;
constexpr DWORD IPC_FRAME_REPLY = 3;
constexpr DWORD IPC_STATUS_FAILED = 0; // rejected, or the window is gone
constexpr DWORD IPC_STATUS_OK = 1;
// The largest payload taken; the hall's biggest message is about 24 KiB. A frame must fit the default socket
// send buffer (208 KiB) to go as one packet.
constexpr DWORD IPC_MAX_PAYLOAD = 128 * 1024;

struct IpcFrameHeader {
    DWORD dwMagic;
    DWORD dwType;
    DWORD dwSeq;
    DWORD dwTarget; // window handle
    DWORD dwMessage;
    DWORD dwWParam;
    DWORD dwLParam;
    DWORD dwData;   // WM_COPYDATA's dwData
    DWORD cbData;   // payload bytes after the header
    DWORD dwStatus; // replies
    DWORD dwResult; // replies: the window procedure's result
};
static_assert(sizeof(IpcFrameHeader) == 44);
static_assert(offsetof(IpcFrameHeader, cbData) == 32 && offsetof(IpcFrameHeader, dwResult) == 40);
