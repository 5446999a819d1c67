/*
 * Links the client with the hall's window in both directions and holds a caller until the hall has
 * answered a sign request. Outgoing traffic first checks that the window still exists; notices are
 * posted, while copy-data messages are sent with a time limit. RequestSign files a request under a
 * token and sleeps on its event without handling messages, so OnSignReply has to run on another
 * thread to find the request by that token and wake it. Both sides touch the request map and the
 * answer only under m_signMutex.
 */
#include "app/HallLink.h"

#include <cstring>

#include "app/services/LogFile.h"
#include "app/services/TextHelpers.h"
#include "platform/base/Sync.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Window.h"

CHallLink::~CHallLink()
{
    std::lock_guard<std::mutex> lock(m_signMutex);
    for (auto& [token, pRequest] : m_signRequests)
        if (pRequest->hEvent) CloseHandle(pRequest->hEvent);
    m_signRequests.clear();
}

void CHallLink::SetHallWindow(HWND hHall)
{
    m_hHall = hHall;
    // The cached id belongs to the previous window; 0 makes IsFromHall look it up again for the
    // new one.
    m_dwHallPid = 0;
}

BOOL CHallLink::IsHallAlive() const { return m_hHall && ::IsWindow(m_hHall); }

BOOL CHallLink::IsFromHall()
{
    if (!m_hHall) return FALSE;
    if (!m_dwHallPid) ::GetWindowThreadProcessId(m_hHall, &m_dwHallPid);
    // The id is looked up once and kept. A failed look-up leaves 0, which never matches and is
    // tried again with the next message.
    return m_dwHallPid && platform::GetSendingProcessId() == m_dwHallPid;
}

BOOL CHallLink::DecipherPayload(const COPYDATASTRUCT* pCopyData, std::vector<BYTE>& out, std::string& strError) const
{
    out.clear();
    // A null lpData passes when cbData is 0, and 0 is also a whole number of blocks, so an empty
    // message gets as far as the cipher.
    if (!pCopyData || (pCopyData->cbData && !pCopyData->lpData)) {
        strError = "no payload";
        return FALSE;
    }
    if (pCopyData->cbData % CHallIpcCipher::BLOCK) {
        strError = "a payload of " + std::to_string(pCopyData->cbData) + " bytes is not whole cipher blocks";
        return FALSE;
    }
    out.resize(pCopyData->cbData);
    if (!m_cipher.Decipher(pCopyData->cbData, out.data(), pCopyData->lpData)) {
        strError = "the payload cannot be deciphered";
        out.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CHallLink::EncipherCopyData(DWORD nLength, const void* pIn, void* pOut) const
{
    return m_cipher.Encipher(nLength, pIn, pOut);
}

BOOL CHallLink::DecipherCopyData(DWORD nLength, void* pOut, const void* pIn) const
{
    return m_cipher.Decipher(nLength, pOut, pIn);
}

BOOL CHallLink::PostNotice(UINT uMsg, WPARAM wParam, LPARAM lParam) const
{
    return IsHallAlive() && ::PostMessage(m_hHall, uMsg, wParam, lParam);
}

BOOL CHallLink::SendState(const HallStateReport& report, BOOL bLostDuringGame) const
{
    if (!IsHallAlive()) return FALSE;
    COPYDATASTRUCT cds{bLostDuringGame ? HALL_DATA_STATE_LOST : HALL_DATA_STATE, sizeof(report),
                       const_cast<HallStateReport*>(&report)};
    DWORD_PTR dwResult = 0;
    // A result of 0 means failure or time-out; what the hall itself answered (dwResult) is not
    // looked at.
    return ::SendMessageTimeout(m_hHall, WM_COPYDATA, report.dwState, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                HALL_SEND_TIMEOUT_MS, &dwResult) != 0;
}

BOOL CHallLink::SendText(const HallTextMessage& message, HWND hMain) const
{
    if (!IsHallAlive()) return FALSE;
    HallTextMessage sealed;
    // When enciphering fails nothing is sent, so the text does not go out in plain form.
    if (!m_cipher.Encipher(sizeof(message), &message, &sealed)) return FALSE;
    COPYDATASTRUCT cds{HALL_DATA_TEXT, sizeof(sealed), &sealed};
    DWORD_PTR dwResult = 0;
    return ::SendMessageTimeout(m_hHall, WM_COPYDATA, HwndToId(hMain), reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                HALL_SEND_TIMEOUT_MS, &dwResult) != 0;
}

CString CHallLink::RequestSign(int nUserId, HWND hWaitDlg)
{
    if (!IsHallAlive()) return CString();
    CWaitCursor wait;
    auto pRequest = std::make_shared<SignRequest>();
    pRequest->nUserId = nUserId;
    // Manual reset, initially unset: a reply that comes before the wait begins still ends it.
    pRequest->hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!pRequest->hEvent) return CString();
    DWORD dwToken;
    {
        std::lock_guard<std::mutex> lock(m_signMutex);
        dwToken = m_dwNextToken++;
        // After 4294967295 the counter wraps to 0, which is skipped, so no request has token 0.
        if (m_dwNextToken == 0) m_dwNextToken = 1;
        // Filed before the post below; a quick reply would otherwise find no request.
        m_signRequests[dwToken] = pRequest;
    }
    if (::PostMessage(m_hHall, UM_HALL_SIGN_REQUEST, HwndToId(hWaitDlg), static_cast<LPARAM>(dwToken)))
        WaitForSingleObject(pRequest->hEvent, HALL_SIGN_TIMEOUT_MS);
    CString strAnswer;
    {
        // A reply still on its way finds no request and is dropped.
        std::lock_guard<std::mutex> lock(m_signMutex);
        m_signRequests.erase(dwToken);
        strAnswer = pRequest->strAnswer;
    }
    // Closed only after the erase: OnSignReply sets the event under the lock, and only for a
    // request it found in the map.
    CloseHandle(pRequest->hEvent);
    pRequest->hEvent = nullptr;
    return strAnswer;
}

void CHallLink::OnSignReply(const COPYDATASTRUCT* pCopyData)
{
    std::vector<BYTE> plain;
    std::string strError;
    if (!DecipherPayload(pCopyData, plain, strError) || plain.size() < sizeof(HallSignReply)) {
        ZebLogWrite("hall sign reply dropped: %s", strError.empty() ? "too short" : strError.c_str());
        return;
    }
    HallSignReply reply;
    std::memcpy(&reply, plain.data(), sizeof(reply));
    std::lock_guard<std::mutex> lock(m_signMutex);
    auto it = m_signRequests.find(reply.dwToken);
    if (it == m_signRequests.end()) {
        ZebLogWrite("hall sign reply for no waiting request dropped");
        return;
    }
    SignRequest& request = *it->second;
    if (reply.nUserId == request.nUserId)
        request.strAnswer = CString(FieldText(reply.szSign, HALL_SIGN_TEXT_SIZE - 1).c_str());
    SetEvent(request.hEvent);
}

size_t CHallLink::GetPendingSignCount()
{
    std::lock_guard<std::mutex> lock(m_signMutex);
    return m_signRequests.size();
}
