#pragma once
// The tables that turn a result code into the player's text. Each answers null for a code it does not know,
// except the safe-box table, which has a default.

#include "platform/base/Types.h"

LPCSTR FindEnterResultText(DWORD dwCode);
LPCSTR FindSafeBoxResultText(DWORD dwCode); // never null
LPCSTR FindHallResultText(DWORD dwCode);

// The texts of the request path itself.
constexpr char TEXT_NOT_CONNECTED[] = "与服务器连接断开。";
constexpr char TEXT_TIMEOUT[] = "请求处理超时。";
constexpr char TEXT_SEND_FAILED[] = "请求发送失败。";
