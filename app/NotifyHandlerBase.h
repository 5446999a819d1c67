#pragma once
// The platform tier of the notification handler: the frame window hands it every notification the server sends,
// under the engine's scene lock, and then lets it note what it handled. This tier knows the platform's
// notifications: it updates the session, shows boxes and system lines, and tells the scene root, the system area
// and the table view. Each notification's body is decoded into its record by the protocol's rule before its
// handler sees it (a short body reads as zeros past its end, or is refused where its record says so), so a handler
// never reads past what arrived; counts in a body are bounded by what arrived and by the records they fill. UI
// thread.

#include <cstdint>
#include <span>

#include "net/protocol/MatchRecords.h"
#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CGameApp;
class CMainGameBase;

class CNotifyHandlerBase {
public:
    // The program hands the handler its application when it makes it; a handler made without one (the tests'
    // benches) asks for the process's at each use.
    CNotifyHandlerBase() = default;
    explicit CNotifyHandlerBase(CGameApp* pApp) : m_pApp(pApp) {}
    virtual ~CNotifyHandlerBase() = default;

    // The body (nLength bytes) is valid during the call; an id this tier does not know is ignored.
    virtual void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);
    virtual void OnHailPlayer(const HailBody& body);
    // After every notification, handled or not: keeps its id, sub-code, length and the tick count.
    virtual void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);

    virtual void OnServerNotice(const ServerNoticeBody& body);
    virtual void OnChatLine(const ChatBody& body);
    virtual void OnPlayerRecords(const PlayerRecordsMessage& body);
    virtual void OnNotify211000(const TableClosedBody& body);
    virtual void OnExitRequest(const ExitRequestBody& body);
    virtual void OnExitAnswer(const AnswerBody& body);
    virtual void OnHallForward(const HallForwardBody& body);
    virtual void OnNotify211020(const UserIdBody& body);
    virtual void OnTableEndNotSeated();
    virtual void OnTableEndNoSilver(const TableEndBody& body);
    virtual void OnTableEndNoScore(const TableEndBody& body);
    virtual void OnTableEndScoreLimit(const TableEndBody& body);
    virtual void OnTableEndPlayerRounds(const TableEndBody& body);
    virtual void OnTableEndTableRounds(const TableEndBody& body);
    virtual void OnTableEndTimeWindow(const TimeWindowBody& body);
    virtual void OnTableEndServerText(const TableEndServerText& body);
    virtual void OnChatRecord(const ChatRecordBody& body);
    virtual void OnMatchResultBox(const MatchResultBoxText& body);
    virtual void OnIdleRoundsChangeTable(const IdleRoundsBody& body);
    virtual void OnAmuletNotice(const AmuletNoticeBody& body);
    virtual void OnNotify211910(const ChairTextsMessage& body);
    virtual void OnTextEvent(const TextEventBody& body);
    virtual void OnPlayerEntered(const CompactPlayerRecord& body);
    virtual void OnPlayerLeft(const PlayerLeftBody& body);
    virtual void OnNotify211028(const TableRecordsMessage& body);
    // The game-start data of a random seating; nothing in this tier.
    virtual void OnGameStartHook(std::span<const BYTE> /*data*/) {}
    virtual void OnNotify211150(const MatchStartMessage& body);
    virtual void OnPlayerExtraFields(const MatchRankingMessage& body);
    virtual void OnServerMessageBox(const ServerMessageBoxText& body);
    virtual void OnMatchBegin(const MatchStatusBody& body);
    virtual void OnMatchPromotion(const MatchPromotionBody& body);
    virtual void OnNotify211241(const MatchPlayerDetail& body);
    virtual void OnNotify211190(const MatchStatusBody& body);
    virtual void OnNotify211191(const MatchResultRecord& body);
    virtual void OnMatchOutFull(const MatchStatusBody& body);
    virtual void OnMatchRoundTimeout();
    virtual void OnMatchCancelled();
    virtual void OnNoAction() {}
    virtual void OnMatchSignedUp();
    virtual void OnMatchWithdrawn();
    virtual void OnMatchSignUpFailed(const MatchSignOutcome& body);
    virtual void OnMatchWithdrawFailed(const MatchSignOutcome& body);
    virtual void OnMatchSignUpCount(const MatchStatusBody& body);
    virtual void OnSystemBoardText(const SystemBoardBody& body);
    virtual void OnNotify211510(const PenaltyBody& body);
    virtual void OnNotify211600(const ChairScoreBody& body);
    virtual void OnNotify211700(const TableChangedMessage& body);

    // The last notification: id, sub-code, length, tick count.
    void GetLastNotification(DWORD out[4]) const;
    DWORD GetLastId() const { return m_dwLastId; }
    // The size of the record the handler of that id reads (0 for an id this tier does not know or that has no
    // body); a body of any length up to it and beyond is safe to hand over.
    static DWORD GetLayoutSize(DWORD dwId);
    static BOOL IsPlatformNotification(DWORD dwId);

protected:
    CGameApp* App() const;
    CMainGameBase* Root() const;
    // Decodes the body into a Record by its rule and hands it on; a refused body goes no further.
    template <class Record, class Handle> static void DecodeTo(std::span<const BYTE> body, Handle&& handle)
    {
        Record record;
        if (Decode(body, record)) handle(record);
    }
    // The text of a field, cut on a whole character when it fills its field without a NUL.
    template <size_t N> static CString FieldString(const char (&field)[N])
    {
        return FieldString(field, N);
    }
    static CString FieldString(const char* pField, size_t nField);
    // An engine event {0, code, param1, param2} to the object's event operation, when it exists.
    static void EventTo(class CEngineObject* pObject, uint32_t code, UINT_PTR param1, UINT_PTR param2 = 0);

    CGameApp* m_pApp = nullptr;
    DWORD m_dwLastId = 0;
    DWORD m_dwLastSubCode = 0;
    DWORD m_dwLastLength = 0;
    DWORD m_dwLastTick = 0;
};
