#pragma once
// The platform tier of the notification handler: the frame window hands it every notification the server sends,
// under the engine's scene lock, and then lets it note what it handled. This tier knows the platform's
// notifications: it updates the session, shows boxes and system lines, and tells the scene root, the system area
// and the table view. Every body is first copied into a zero-filled buffer at least as long as the fields its
// handler reads (and one byte longer, so that a text at its end stops), so that a short body never makes a handler
// read past what arrived; counts in a body are bounded by what arrived and by the records they fill. UI thread.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CGameApp;
class CMainGameBase;

class CNotifyHandlerBase {
public:
    virtual ~CNotifyHandlerBase() = default;

    // The body (nLength bytes) is valid during the call; an id this tier does not know is ignored.
    virtual void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);
    virtual void OnHailPlayer(const BYTE* pBody);
    // After every notification, handled or not: keeps its id, sub-code, length and the tick count.
    virtual void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);

    virtual void OnServerNotice(const BYTE* pBody);
    virtual void OnChatLine(const BYTE* pBody);
    virtual void OnPlayerRecords(const BYTE* pBody);
    virtual void OnNotify211000(const BYTE* pBody);
    virtual void OnExitRequest(const BYTE* pBody);
    virtual void OnExitAnswer(const BYTE* pBody);
    virtual void OnHallForward(const BYTE* pBody);
    virtual void OnNotify211020(const BYTE* pBody);
    virtual void OnTableEndNotSeated(const BYTE* pBody);
    virtual void OnTableEndNoSilver(const BYTE* pBody);
    virtual void OnTableEndNoScore(const BYTE* pBody);
    virtual void OnTableEndScoreLimit(const BYTE* pBody);
    virtual void OnTableEndPlayerRounds(const BYTE* pBody);
    virtual void OnTableEndTableRounds(const BYTE* pBody);
    virtual void OnTableEndTimeWindow(const BYTE* pBody);
    virtual void OnTableEndServerText(const BYTE* pBody);
    virtual void OnChatRecord(const BYTE* pBody);
    virtual void OnMatchResultBox(const BYTE* pBody);
    virtual void OnIdleRoundsChangeTable(const BYTE* pBody);
    virtual void OnAmuletNotice(const BYTE* pBody);
    virtual void OnNotify211910(const BYTE* pBody);
    virtual void OnTextEvent(const BYTE* pBody);
    virtual void OnPlayerEntered(const BYTE* pBody);
    virtual void OnPlayerLeft(const BYTE* pBody);
    virtual void OnNotify211028(const BYTE* pBody);
    // The game-start data of a random seating; nothing in this tier.
    virtual void OnGameStartHook(const BYTE* /*pBody*/, DWORD /*nLength*/) {}
    virtual void OnNotify211150(const BYTE* pBody);
    virtual void OnPlayerExtraFields(const BYTE* pBody);
    virtual void OnServerMessageBox(const BYTE* pBody);
    virtual void OnMatchBegin(const BYTE* pBody);
    virtual void OnMatchPromotion(const BYTE* pBody);
    virtual void OnNotify211241(const BYTE* pBody);
    virtual void OnNotify211190(const BYTE* pBody);
    virtual void OnNotify211191(const BYTE* pBody);
    virtual void OnMatchOutFull(const BYTE* pBody);
    virtual void OnMatchRoundTimeout();
    virtual void OnMatchCancelled(const BYTE* pBody);
    virtual void OnNoAction(const BYTE* /*pBody*/) {}
    virtual void OnMatchSignedUp(const BYTE* pBody);
    virtual void OnMatchWithdrawn(const BYTE* pBody);
    virtual void OnMatchSignUpFailed(const BYTE* pBody);
    virtual void OnMatchWithdrawFailed(const BYTE* pBody);
    virtual void OnMatchSignUpCount(const BYTE* pBody);
    virtual void OnSystemBoardText(const BYTE* pBody);
    virtual void OnNotify211510(const BYTE* pBody);
    virtual void OnNotify211600(const BYTE* pBody);
    virtual void OnNotify211700(const BYTE* pBody);

    // The last notification: id, sub-code, length, tick count.
    void GetLastNotification(DWORD out[4]) const;
    DWORD GetLastId() const { return m_dwLastId; }
    // The fewest bytes the handler of that id reads (0 for an id this tier does not know).
    static DWORD GetLayoutSize(DWORD dwId);
    static BOOL IsPlatformNotification(DWORD dwId);

protected:
    static CGameApp* App();
    static CMainGameBase* Root();
    // The NUL-ended text at the offset of the body in hand, at most nField bytes, never cutting a character.
    CString BodyText(const BYTE* pBody, size_t nOffset, size_t nField = 0x7fffffff) const;
    int32_t Word(const BYTE* pBody, int n) const;
    // An engine event {0, code, param1, param2} to the object's event operation, when it exists.
    static void EventTo(class CEngineObject* pObject, uint32_t code, UINT_PTR param1, UINT_PTR param2 = 0);
    // The length of the body in hand, as it arrived.
    DWORD BodyLength() const { return m_nBodyLength; }

    DWORD m_dwLastId = 0;
    DWORD m_dwLastSubCode = 0;
    DWORD m_dwLastLength = 0;
    DWORD m_dwLastTick = 0;

private:
    DWORD m_nBodyLength = 0;
    size_t m_nPaddedSize = 0;
};
