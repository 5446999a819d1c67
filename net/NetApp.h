#pragma once
// The running application as the server connection sees it: the session values the request bodies carry, the
// records the replies are copied into, and the handlers that replies and the hall's sign answers reach. The
// application implements it; tests give a small fake. Every default answers as an empty session would.

#include "app/services/PlayerRecord.h"
#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/window/Message.h"

class CNetApp {
public:
    virtual ~CNetApp() = default;

    // Session values.
    virtual int GetUserId() { return 0; }
    virtual int GetRoomId() { return 0; }
    virtual int GetTableNo() { return -1; }
    virtual int GetChairNo() { return -1; }
    virtual int GetGameId() { return 0; }
    virtual BOOL IsLookOn() { return FALSE; }
    virtual CString GetGameName() { return CString(); }
    virtual int GetVersionMajor() { return 0; }
    virtual int GetVersionMinor() { return 0; }
    virtual int GetRoomWord128() { return 0; }
    virtual int GetRoomWord130() { return 0; }
    virtual int GetMatchExtra() { return 0; }
    virtual BOOL IsRoomOptionBit40() { return FALSE; }
    virtual BOOL IsRoomOptionBit80() { return FALSE; }
    virtual BOOL IsForceExitOff() { return FALSE; }
    virtual BOOL IsRandomSeatRoom() { return FALSE; }
    virtual BOOL CanMoveSilver() { return FALSE; }
    // The login record's word 18.
    virtual int GetLoginExtraWord() { return 0; }
    // The player records: null when absent.
    virtual PlayerRecord* FindUser(int /*nUserId*/) { return nullptr; }
    virtual int GetUserChair(int /*nUserId*/) { return -1; }
    virtual void PackPlayerRecord(const PlayerRecord& /*record*/, CompactPlayerRecord& /*out*/) {}

    // What replies change.
    virtual void SetLoginState(int /*nState*/) {}
    virtual void SetRoomTypeFlags(DWORD /*dwFlags*/) {}
    // The other players of the login reply's seat records.
    virtual void UpdateOtherPlayers(const SeatRecordsMessage& /*seats*/) {}
    // The blocks replies are copied into, with their sizes; null when there is none.
    virtual BYTE* GetRoundHistoryBytes(DWORD* pSize)
    {
        *pSize = 0;
        return nullptr;
    }
    virtual BYTE* GetTableStateBytes(DWORD* pSize)
    {
        *pSize = 0;
        return nullptr;
    }

    // Handlers of replies (body and length, valid during the call).
    virtual void AddSystemText(LPCSTR /*pszText*/) {}
    virtual void CheckMinSilver(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void CheckMaxSilver(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void StopIdleKickTimer() {}
    virtual void OnMatchEvent1(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void OnMatchEvent2(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void OnMatchEvent3(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void OnMatchSeat(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowNoSignUp(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowWashout(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowMatchStarted(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowMatchEnd(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowMatchLate(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowSystemCancel(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowSelfCancel(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowWaitSignUpCheck(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowSystemRejected(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void ShowTextAndQuit(LPCSTR /*pszText*/) {}

    // The notification handler's record of the last notification it handled: id, sub-code, length, tick.
    virtual void GetLastNotification(DWORD out[4])
    {
        out[0] = out[1] = out[2] = out[3] = 0;
    }

    // The communication thread's needs: the skin file of the wait popup, and the hall's answer to a sign request,
    // which arrives at the popup (on that thread) and is matched with the waiting request.
    virtual CString GetSkinIniPath() { return CString(); }
    virtual void OnHallSignReply(const COPYDATASTRUCT* /*pCopyData*/) {}
};
