#pragma once
// The client's side of the link with the game hall: the hall's window named on the command line, the payload
// cipher with the hall key, the copy-data messages and notices to the hall, and the sign requests with their
// answers. A message of the hall's kinds is taken only from the process of that window; the hall's answer to a
// sign request names the request by a 32-bit token, never by an address. The hall key is never logged.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/HallLinkRecords.h"
#include "net/HallIpcCipher.h"
#include "platform/base/CString.h"
#include "platform/window/Message.h"

constexpr DWORD HALL_SEND_TIMEOUT_MS = 5000;
constexpr DWORD HALL_SIGN_TIMEOUT_MS = 6000;

class CHallLink {
public:
    CHallLink() = default;
    ~CHallLink();
    CHallLink(const CHallLink&) = delete;
    CHallLink& operator=(const CHallLink&) = delete;

    void SetHallWindow(HWND hHall);
    HWND GetHallWindow() const { return m_hHall; }
    BOOL SetKey(const BYTE* pKey16) { return m_cipher.SetKey(pKey16); }
    BOOL HasKey() const { return m_cipher.HasKey(); }

    BOOL IsHallAlive() const;
    // Whether the message being handled on this thread came from the hall window's process.
    BOOL IsFromHall();

    // The payload deciphered into out; FALSE (with strError) for a length that is not whole blocks, or no key.
    BOOL DecipherPayload(const COPYDATASTRUCT* pCopyData, std::vector<BYTE>& out, std::string& strError) const;
    BOOL EncipherCopyData(DWORD nLength, const void* pIn, void* pOut) const;
    BOOL DecipherCopyData(DWORD nLength, void* pOut, const void* pIn) const;

    BOOL PostNotice(UINT uMsg, WPARAM wParam, LPARAM lParam) const;
    // The state report, plain; dwData 2, or 5 when the connection was lost during a game.
    BOOL SendState(const HallStateReport& report, BOOL bLostDuringGame) const;
    // The text message, enciphered; hMain goes into wParam.
    BOOL SendText(const HallTextMessage& message, HWND hMain) const;

    // Blocks up to HALL_SIGN_TIMEOUT_MS for the hall's answer (sent to hWaitDlg); empty on time-out.
    CString RequestSign(int nUserId, HWND hWaitDlg);
    // The hall's answer, on the thread of the wait dialog: matched by its token; a reply for a request that is
    // gone (answered, timed out) or that names another user's request leaves the requester waiting or is dropped.
    void OnSignReply(const COPYDATASTRUCT* pCopyData);
    size_t GetPendingSignCount();

private:
    struct SignRequest {
        int nUserId = 0;
        HANDLE hEvent = nullptr;
        CString strAnswer;
    };

    HWND m_hHall = nullptr;
    DWORD m_dwHallPid = 0;
    CHallIpcCipher m_cipher;
    std::mutex m_signMutex;
    std::map<DWORD, std::shared_ptr<SignRequest>> m_signRequests;
    DWORD m_dwNextToken = 1;
};
