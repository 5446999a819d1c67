/*
 * Sends the game client's requests to the server over a direct or proxied connection and passes
 * the answers to the application object. Builder methods fill a fixed record from the
 * application's state, then either fire it off through SendOnly or wait for a reply, and both ways
 * end in SendRequest. A reply's code picks what happens next: the body is copied into application
 * state, handed to an application handler, or turned into a text for the player. InitCodec needs
 * SetPacketKey first, and the proxy settings and notify thread id must be in place before
 * ConnectServer. Round-trip times gather in shared counters until ReportNetStats sends and clears
 * them.
 */
#include "net/RequestSenderBase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "app/services/MachineIdentity.h"
#include "app/services/TextHelpers.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/ResultTexts.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"

namespace {

constexpr char TEXT_NO_LOGIN_ANSWER[] = "服务器未回应登入请求!";
constexpr char TEXT_OBJECT_MISSING[] = "对象不存在。";
constexpr char TEXT_SERVER_BUSY[] = "服务器繁忙，请稍候再试。";
// The placeholder takes the game name as a plain C string, so callers pass GetString() and not the
// CString itself.
constexpr char TEXT_GAME_NAME_DENIED[] = "系统禁止在【%s】里存放银子。";
constexpr char TEXT_TRANSFER_PLAYING[] = "正在玩的游戏不能划帐。";
constexpr char TEXT_TRANSFER_READY[] = "已经准备的游戏不能划帐。";

// PutMachineId hands a field of MACHINE_ID_BYTES to the identity service, whose size is
// MACHINE_ID_SIZE; if the two drifted apart, the fixed record fields would no longer match what is
// written into them.
static_assert(MACHINE_ID_SIZE == MACHINE_ID_BYTES);

void PutMachineId(char (&field)[MACHINE_ID_BYTES]) { GetMachineUniqueId(field); }

// Frees a reply body when the builder is done with it.
struct ReplyBody {
    // Filled through the reference parameter of SendRequest, which hands over a new[] array; this
    // struct is then its only owner.
    BYTE* p = nullptr;
    // Does double duty in SendOnly and LoginGame: the request length going into SendRequest, the
    // reply length coming out.
    DWORD n = 0;
    ~ReplyBody() { delete[] p; }
    std::span<const BYTE> Bytes() const { return p ? std::span<const BYTE>(p, n) : std::span<const BYTE>(); }
    // The reply as a record of T, padded as its rule says.
    template <class T> T As() const
    {
        T record;
        Decode(Bytes(), record);
        return record;
    }
};

} // namespace

CRequestSenderBase::CRequestSenderBase(const BYTE* pCodecKey, DWORD nKeyBits, DWORD dwCipherFlags,
                                       DWORD dwCompressFlags)
    : CZebSocketClient(pCodecKey, nKeyBits, dwCipherFlags, dwCompressFlags, TRUE, 4000)
{
}

CRequestSenderBase::~CRequestSenderBase()
{
    std::memset(m_packetKey, 0, sizeof(m_packetKey));
    std::memset(m_szProxyPassword, 0, sizeof(m_szProxyPassword));
}

// Passing null withdraws the key: the old bytes stay in place, but the cleared flag makes
// InitCodec refuse. Otherwise the pointer must have a full m_packetKey of readable bytes behind
// it.
void CRequestSenderBase::SetPacketKey(const BYTE* pKey16)
{
    m_bPacketKey = pKey16 != nullptr;
    if (pKey16) std::memcpy(m_packetKey, pKey16, sizeof(m_packetKey));
}

// Fails when no key has been set, so a codec is never set up here from an unset buffer. The 128 is
// the key length in bits, which is sixteen bytes.
BOOL CRequestSenderBase::InitCodec()
{
    if (!m_bPacketKey) return FALSE;
    return SetCodecParams(m_packetKey, 128, 0x100, 0);
}

// Closes both sockets because either may be the live one: the proxy socket during a handshake, the
// client itself once it has taken the tunnel over.
void CRequestSenderBase::Disconnect()
{
    m_proxySocket.Close();
    Close();
}

// Drops the old connection before trying the new one, so a failed attempt leaves the client
// disconnected. Name, host and port are recorded only on success; after a failure they still
// describe the last server reached.
BOOL CRequestSenderBase::ConnectServer(LPCSTR pszServerName, LPCSTR pszHost, UINT nPort, int* pProxyFailed)
{
    CWaitCursor wait;
    if (pProxyFailed) *pProxyFailed = 0;
    Close();
    BOOL bOk = m_nProxyNeed ? ConnectThroughProxy(pszHost, nPort, pProxyFailed) : ConnectDirect(pszHost, nPort);
    if (bOk) {
        m_nServerPort = nPort;
        CopyGbkField(m_szServerName, pszServerName);
        m_strServerHost = pszHost;
    }
    return bOk;
}

BOOL CRequestSenderBase::ConnectThroughProxy(LPCSTR pszHost, UINT nPort, int* pProxyFailed)
{
    if (!m_proxySocket.ConnectVia(pszHost, nPort, m_nProxyType, m_szProxyHost, static_cast<UINT>(m_nProxyPort),
                                  m_szProxyUser, m_szProxyPassword, CONNECT_TIMEOUT_SECONDS)) {
        // Set only when the tunnel could not be built. If the tunnel stands but the takeover below
        // fails, the flag stays 0, which lets the caller tell a proxy problem from a server
        // problem.
        if (pProxyFailed) *pProxyFailed = 1;
        return FALSE;
    }
    // The client takes the tunnel over: the proxy socket lets go of it, so it is closed once only.
    const SOCKET hSocket = m_proxySocket.Detach();
    // From here the tunnel is used like a direct connection, with the same greeting and the same
    // greeting wait as ConnectDirect.
    return Attach(hSocket, nullptr, m_dwNotifyThreadId, FALSE, GAME_CHANNEL_GREETING, sizeof(GAME_CHANNEL_GREETING),
                  GREETING_WAIT_MS, nullptr, 0, 5);
}

BOOL CRequestSenderBase::ConnectDirect(LPCSTR pszHost, UINT nPort)
{
    return Connect(pszHost, nPort, CONNECT_TIMEOUT_SECONDS, nullptr, m_dwNotifyThreadId, FALSE, GAME_CHANNEL_GREETING,
                   sizeof(GAME_CHANNEL_GREETING), GREETING_WAIT_MS);
}

CString CRequestSenderBase::GetProxyHost() { return CString(m_szProxyHost); }

// Both connect paths pass this id on at the moment they connect, so it has to be set before
// ConnectServer to count for that connection.
void CRequestSenderBase::SetNotifyThreadId(DWORD dwThreadId) { m_dwNotifyThreadId = dwThreadId; }

// A missing entry falls back to no proxy, port 1080, SOCKS5 and empty strings. Any nonzero Need
// sends ConnectServer down the proxy path.
void CRequestSenderBase::LoadProxySettings(LPCSTR pszIniPath)
{
    m_nProxyNeed = static_cast<int>(GetPrivateProfileInt("PROXY", "Need", 0, pszIniPath));
    m_nProxyPort = static_cast<int>(GetPrivateProfileInt("PROXY", "Port", 1080, pszIniPath));
    m_nProxyType = static_cast<int>(GetPrivateProfileInt("PROXY", "Sock", PROXY_SOCKS5, pszIniPath));
    GetPrivateProfileString("PROXY", "Host", "", m_szProxyHost, sizeof(m_szProxyHost), pszIniPath);
    GetPrivateProfileString("PROXY", "User", "", m_szProxyUser, sizeof(m_szProxyUser), pszIniPath);
    GetPrivateProfileString("PROXY", "pwd", "", m_szProxyPassword, sizeof(m_szProxyPassword), pszIniPath);
}

// nLength goes in as the request length and comes out as the reply length. TRUE means that the
// request went out and, if waited for, that some answer came; whether the server agreed is in
// dwResultCode. A body returned in pReply belongs to the caller, who frees it with delete[]. FALSE
// leaves pReply null and nLength 0.
BOOL CRequestSenderBase::SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody,
                                     DWORD& dwResultCode, BYTE*& pReply, int bWait)
{
    CWaitCursor wait;
    pReply = nullptr;
    // The request length is saved before the shared parameter is cleared, so that each early
    // return reports an empty reply and not the size of the request.
    const DWORD nBodyLength = nLength;
    nLength = 0;
    if (!IsConnected()) {
        dwResultCode = RC_NOT_CONNECTED;
        strError = TEXT_NOT_CONNECTED;
        return FALSE;
    }
    NetPacketHead head{static_cast<DWORD>(GetSocket()), 0, bWait ? 1u : 0u, 0};
    std::unique_ptr<NetMessage> pRequest(NetMessage::Create(dwRequestId, pBody, nBodyLength));
    NetMessage response;
    int nTimedOut = 0;
    const DWORD dwBefore = GetTickCount();
    // A message that could not be created skips the send and ends as a send failure, since
    // nTimedOut is still 0. The timeout table is in seconds and this call takes milliseconds: 10
    // becomes 10000.
    const BOOL bSent = pRequest && CZebSocketClient::SendRequest(&head, pRequest.get(), &response, &nTimedOut,
                                                                 GetRequestTimeout(dwRequestId) * 1000, 0, 0, TRUE,
                                                                 nullptr, 0);
    if (!bSent) {
        if (nTimedOut) {
            dwResultCode = RC_TIMEOUT;
            strError = TEXT_TIMEOUT;
        } else {
            dwResultCode = 0;
            strError = TEXT_SEND_FAILED;
        }
        return FALSE;
    }
    // With no wait there is no answer to look at, so success means sent and nothing more; pReply
    // stays null.
    if (!bWait) {
        dwResultCode = 0;
        return TRUE;
    }
    // Only a bWait of exactly 1 is measured; another nonzero value waits as well but stays out of
    // the statistics. The unsigned subtraction survives a wrap of the tick counter: from
    // 0xFFFFFFF0 to 0x10 gives 32 ms.
    if (bWait == 1) {
        const DWORD dwTrip = GetTickCount() - dwBefore;
        m_nRoundTripTotal += dwTrip;
        ++m_nRoundTripCount;
        m_nRoundTripMax = std::max(m_nRoundTripMax, dwTrip);
    }
    dwResultCode = response.header.dwMessageId;
    nLength = response.dwBodyLength;
    // The body changes hands here. Clearing the pointer and length in response leaves the caller
    // as the sole holder, so the array is not freed twice.
    pReply = response.pBody;
    response.pBody = nullptr;
    response.dwBodyLength = 0;
    // The server sent its own message instead of a result. The text is bounded by the reply
    // length, the body is freed here, and the call counts as failed, but dwResultCode keeps
    // RC_SERVER_TEXT so that callers such as LoginGame know not to overwrite the text.
    if (dwResultCode == RC_SERVER_TEXT) {
        strError = CString(FieldText(reinterpret_cast<const char*>(pReply), nLength).c_str());
        delete[] pReply;
        pReply = nullptr;
        nLength = 0;
        return FALSE;
    }
    GetEnterResultText(strError, dwResultCode);
    return TRUE;
}

// Values are seconds; SendRequest multiplies them by 1000. Requests not named here get ten.
UINT CRequestSenderBase::GetRequestTimeout(DWORD dwRequestId)
{
    switch (dwRequestId) {
    case REQ_LOGIN_GAME:
    case REQ_ENTER_GAME:
        return 30;
    case REQ_CHECK_VERSION:
        return 15;
    case REQ_EXIT_QUERY:
        return 5;
    default:
        return 10;
    }
}

// A code without a text leaves strText as it was, so an earlier message survives.
// GetHallResultText works the same way.
void CRequestSenderBase::GetEnterResultText(CString& strText, DWORD dwCode)
{
    if (LPCSTR psz = FindEnterResultText(dwCode)) strText = psz;
}

// Unlike its neighbours this assigns for every code, so whatever strText held before is lost.
void CRequestSenderBase::GetSafeBoxResultText(CString& strText, DWORD dwCode) { strText = FindSafeBoxResultText(dwCode); }

void CRequestSenderBase::GetHallResultText(CString& strText, DWORD dwCode)
{
    if (LPCSTR psz = FindHallResultText(dwCode)) strText = psz;
}

// Does not return null: while no application is set, a single empty one shared by all senders
// stands in. That is why the builders use the result unchecked; values they store meanwhile land
// in that shared object.
CNetApp* CRequestSenderBase::GetApp()
{
    static CNetApp s_empty;
    return m_pApp ? m_pApp : &s_empty;
}

// Read afresh from the application for each request, so a change of room, table or chair shows in
// the next one.
IdentityBlock CRequestSenderBase::GetIdentity()
{
    CNetApp* pApp = GetApp();
    return {pApp->GetUserId(), pApp->GetRoomId(), pApp->GetTableNo(), pApp->GetChairNo()};
}

// Sends without waiting. TRUE says the request left, not that the server accepted it, and the
// error text and code of a failed send are dropped here.
BOOL CRequestSenderBase::SendOnly(DWORD dwRequestId, const void* pBody, DWORD nLength)
{
    CString strError;
    DWORD dwCode = 0;
    ReplyBody reply;
    reply.n = nLength;
    return SendRequest(strError, dwRequestId, reply.n, pBody, dwCode, reply.p, 0);
}

BOOL CRequestSenderBase::CheckVersion(CString& strError, int* pServerMajor, int* pServerMinor)
{
    ReplyBody reply;
    DWORD dwCode = 0;
    VersionReply version;
    if (!SendRequest(strError, REQ_CHECK_VERSION, reply.n, nullptr, dwCode, reply.p, 1) || !reply.p ||
        !Decode(reply.Bytes(), version)) {
        // Replaces whatever text SendRequest produced, including one from the server, so each
        // failure to get a readable version looks the same to the player.
        strError = TEXT_SERVER_BUSY;
        return FALSE;
    }
    const int nMajor = version.nMajor;
    const int nMinor = version.nMinor;
    const int nOwnMajor = GetApp()->GetVersionMajor();
    const int nOwnMinor = GetApp()->GetVersionMinor();
    if (nMajor == nOwnMajor && nMinor == nOwnMinor) return TRUE;
    if (nMajor > nOwnMajor) {
        strError = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
        if (pServerMajor) *pServerMajor = nMajor;
    } else if (nMajor < nOwnMajor || nMinor < nOwnMinor) {
        strError = "服务正在更新中，请稍候再试。";
    } else {
        strError = "您的游戏程序需要更新。";
        if (pServerMinor) *pServerMinor = nMinor;
    }
    return FALSE;
}

// FALSE when the application has no record of the own user; out is then all defaults.
BOOL CRequestSenderBase::FillRecord80(CompactPlayerRecord& out)
{
    out = CompactPlayerRecord{};
    CNetApp* pApp = GetApp();
    const PlayerRecord* pMe = pApp->FindUser(pApp->GetUserId());
    if (!pMe) return FALSE;
    pApp->PackPlayerRecord(*pMe, out);
    return TRUE;
}

// The user id is taken from the player record found, not from the application, so a zero id at the
// end means that the own player is not known. The other fields are filled either way.
BOOL CRequestSenderBase::FillRecord81(LoginRecord& out)
{
    out = LoginRecord{};
    CNetApp* pApp = GetApp();
    if (const PlayerRecord* pMe = pApp->FindUser(pApp->GetUserId())) {
        out.nUserId = pMe->nUserId;
        out.nUserFlags = pMe->nUserFlags;
    }
    out.nGameId = pApp->GetGameId();
    out.nRoomId = pApp->GetRoomId();
    out.nTableNo = pApp->GetTableNo();
    out.nChair = pApp->GetChairNo();
    PutMachineId(out.machineId);
    out.nLookOn = pApp->IsLookOn() ? 1 : 0;
    out.nAppValue = pApp->GetLoginExtraWord();
    out.nRoomWord130 = pApp->GetRoomWord130();
    return out.nUserId != 0;
}

// The match counterpart of FillRecord81, with the same rule for the result: FALSE when the own
// player was not found.
BOOL CRequestSenderBase::FillRecord82(MatchEntryRecord& out)
{
    out = MatchEntryRecord{};
    CNetApp* pApp = GetApp();
    if (const PlayerRecord* pMe = pApp->FindUser(pApp->GetUserId())) {
        out.nUserId = pMe->nUserId;
        out.nUserFlags = pMe->nUserFlags;
    }
    out.nGameId = pApp->GetGameId();
    out.nMatchStartWord = pApp->GetMatchExtra();
    out.nRoomId = pApp->GetRoomId();
    out.nTableNo = pApp->GetTableNo();
    out.nChair = pApp->GetChairNo();
    PutMachineId(out.machineId);
    out.nLookOn = pApp->IsLookOn() ? 1 : 0;
    out.nRoomWord128 = pApp->GetRoomWord128();
    out.nRoomWord130 = pApp->GetRoomWord130();
    return out.nUserId != 0;
}

namespace {

// Bridges the typed fillers to callers holding raw bytes. The buffer must have room for the whole
// record, since it is copied even when the filler returns FALSE. Callers name T explicitly because
// the fillers are overloaded, and T settles which overload the member pointer means.
template <class T> BOOL FillBytes(BYTE* pOut, BOOL (CRequestSenderBase::*pfnFill)(T&), CRequestSenderBase& sender)
{
    T record;
    const BOOL bOk = (sender.*pfnFill)(record);
    std::memcpy(pOut, &record, sizeof(record));
    return bOk;
}

} // namespace

BOOL CRequestSenderBase::FillRecord80(BYTE* pOut136)
{
    return FillBytes<CompactPlayerRecord>(pOut136, &CRequestSenderBase::FillRecord80, *this);
}

BOOL CRequestSenderBase::FillRecord81(BYTE* pOut108)
{
    return FillBytes<LoginRecord>(pOut108, &CRequestSenderBase::FillRecord81, *this);
}

BOOL CRequestSenderBase::FillRecord82(BYTE* pOut176)
{
    return FillBytes<MatchEntryRecord>(pOut176, &CRequestSenderBase::FillRecord82, *this);
}

// TRUE only for the three known login answers. In each case the reply is copied into application
// state before the match event is raised, so a handler that reads that state finds the new data.
// The reply bytes are freed on return and must not be kept by pointer.
BOOL CRequestSenderBase::LoginGame(CString& strError)
{
    // The login record, and the own compact record behind it in a room with option 0x40.
    struct {
        LoginRecord login;
        CompactPlayerRecord player;
    } body;
    // Both records go out as one block of bytes, so padding between or behind them would shift
    // what the server reads.
    static_assert(sizeof(body) == sizeof(LoginRecord) + sizeof(CompactPlayerRecord));
    if (!FillRecord81(body.login)) {
        strError = TEXT_OBJECT_MISSING;
        return FALSE;
    }
    ReplyBody reply;
    reply.n = sizeof(body.login);
    // FillRecord80 looks up the same own player that FillRecord81 has just found, which is why its
    // result is not tested. Without the option only the first record is sent.
    if (GetApp()->IsRoomOptionBit40()) {
        FillRecord80(body.player);
        reply.n = sizeof(body);
    }
    DWORD dwCode = 0;
    if (!SendRequest(strError, REQ_LOGIN_GAME, reply.n, &body, dwCode, reply.p, 1)) {
        // A text from the server is more precise than the general one and is kept.
        if (dwCode != RC_SERVER_TEXT) strError = TEXT_NO_LOGIN_ANSWER;
        return FALSE;
    }
    CNetApp* pApp = GetApp();
    switch (dwCode) {
    case RPL_LOGIN_210200:
        pApp->SetLoginState(0);
        StoreBlob83(reply.p, reply.n);
        pApp->OnMatchEvent1(reply.p, reply.n);
        return TRUE;
    case RPL_LOGIN_210210:
        // An onlooker gets login state 0, a seated player 1.
        pApp->SetLoginState(pApp->IsLookOn() ? 0 : 1);
        StoreSeatRecords(reply.p, reply.n);
        pApp->OnMatchEvent2(reply.p, reply.n);
        return TRUE;
    case RPL_LOGIN_210220:
        pApp->SetLoginState(0);
        StoreBlob85(reply.p, reply.n);
        pApp->OnMatchEvent3(reply.p, reply.n);
        return TRUE;
    default:
        return FALSE;
    }
}

// TRUE means the answer was one of the known ones and has been shown or handled, not that a seat
// was won: a washout or a cancelled match returns TRUE too.
BOOL CRequestSenderBase::EnterGame(CString& strError)
{
    MatchEntryRecord body;
    if (!FillRecord82(body)) {
        strError = TEXT_OBJECT_MISSING;
        return FALSE;
    }
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_ENTER_GAME, body, dwCode, reply.p, reply.n)) {
        if (dwCode != RC_SERVER_TEXT) strError = TEXT_NO_LOGIN_ANSWER;
        return FALSE;
    }
    CNetApp* pApp = GetApp();
    using Handler = void (CNetApp::*)(const BYTE*, DWORD);
    // The switch only picks the handler and the single call follows it. The text case and the
    // default return before that call, so it is never reached with a null pointer; a new case has
    // to set the handler or return.
    Handler handler = nullptr;
    switch (dwCode) {
    case RPL_MATCH_SEAT: handler = &CNetApp::OnMatchSeat; break;
    case RPL_MATCH_NO_SIGN_UP: handler = &CNetApp::ShowNoSignUp; break;
    case RPL_MATCH_WASHOUT: handler = &CNetApp::ShowWashout; break;
    case RPL_MATCH_END: handler = &CNetApp::ShowMatchEnd; break;
    case RPL_MATCH_LATE: handler = &CNetApp::ShowMatchLate; break;
    case RPL_MATCH_STARTED: handler = &CNetApp::ShowMatchStarted; break;
    case RPL_MATCH_SYSTEM_CANCEL: handler = &CNetApp::ShowSystemCancel; break;
    case RPL_MATCH_SELF_CANCEL: handler = &CNetApp::ShowSelfCancel; break;
    case RPL_MATCH_WAIT_SIGN_UP_CHECK: handler = &CNetApp::ShowWaitSignUpCheck; break;
    case RPL_MATCH_SYSTEM_REJECTED: handler = &CNetApp::ShowSystemRejected; break;
    case RPL_MATCH_TEXT_AND_QUIT:
        pApp->ShowTextAndQuit(CString(FieldText(reinterpret_cast<const char*>(reply.p), reply.n).c_str()));
        return TRUE;
    default:
        return FALSE;
    }
    (pApp->*handler)(reply.p, reply.n);
    return TRUE;
}

// Value initialisation zeroes the fields not set below; the other builders here rely on the same.
BOOL CRequestSenderBase::SendRequest201221()
{
    CNetApp* pApp = GetApp();
    MatchReadyBody body{};
    body.nUserId = pApp->GetUserId();
    body.nMatchStartWord = pApp->GetMatchExtra();
    body.nRoomId = pApp->GetRoomId();
    body.nRoomWord130 = pApp->GetRoomWord130();
    return SendOnly(REQ_PLATFORM_201221, body);
}

namespace {

// Describes who leaves and who reports it. If own user 7 reports user 9, nUserId is 9, bNotMe is 1
// and nMyUserId is 7. The table is the own one in both places, so the two users are taken to sit
// at the same table.
QuitRecord MakeQuitRecord(CNetApp* pApp, int nUserId, int nChairNo)
{
    QuitRecord r{};
    r.nUserId = nUserId;
    r.nRoomId = pApp->GetRoomId();
    r.nTableNo = pApp->GetTableNo();
    r.nChair = nChairNo;
    r.bNotMe = nUserId != pApp->GetUserId() ? 1 : 0;
    r.nMyTableNo = pApp->GetTableNo();
    r.nMyChair = pApp->GetChairNo();
    r.nMyUserId = pApp->GetUserId();
    PutMachineId(r.machineId);
    return r;
}

} // namespace

// Announces the exit without waiting; AskQuitGame sends the same record under another id and waits
// for a verdict.
BOOL CRequestSenderBase::SendQuitGame(int nUserId, int nChairNo)
{
    return SendOnly(REQ_QUIT_GAME, MakeQuitRecord(GetApp(), nUserId, nChairNo));
}

// TRUE means the server holds the player back and strError says why. FALSE covers every other
// answer and also a request that failed, so it is not proof of consent.
BOOL CRequestSenderBase::AskQuitGame(CString& strError, int nUserId, int nChairNo)
{
    strError.Empty();
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_QUIT_CHECK, MakeQuitRecord(GetApp(), nUserId, nChairNo), dwCode, reply.p, reply.n))
        return FALSE;
    if (dwCode == RPL_QUIT_REFUSED_PLAYING) {
        strError = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
        return TRUE;
    }
    if (dwCode == RPL_QUIT_WAIT_RANDOM_SEAT) {
        // The first word of the reply is the remaining wait in seconds: a value of 15 tells the
        // player to wait 15 more.
        strError.Format("系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。", reply.As<ReplyWord0>().nValue);
        return TRUE;
    }
    return FALSE;
}

// Trips of 100, 150 and 251 ms total 501 and give an average of 167. With no trips counted the
// average is 0, which also avoids a division by zero.
BOOL CRequestSenderBase::ReportNetStats()
{
    const DWORD dwAverage = m_nRoundTripCount ? m_nRoundTripTotal / m_nRoundTripCount : 0;
    NetStatsBody body{};
    body.nUserId = GetApp()->GetUserId();
    // The cap is applied while the value is still unsigned, before the narrowing to a signed
    // field.
    body.nAverageMs = static_cast<int32_t>(std::min(dwAverage, NET_STATS_CAP_MS));
    body.nMaxMs = static_cast<int32_t>(std::min(m_nRoundTripMax, NET_STATS_CAP_MS));
    // Cleared before the send and whatever its outcome, so each report covers only the trips since
    // the one before.
    m_nRoundTripTotal = 0;
    m_nRoundTripCount = 0;
    m_nRoundTripMax = 0;
    return SendOnly(REQ_NET_STATS, body);
}

// FALSE stands for a refusal as well as for a failed request.
BOOL CRequestSenderBase::SendExitQuery()
{
    ReplyBody reply;
    DWORD dwCode = 0;
    CString strError;
    if (!SendRecord(strError, REQ_EXIT_QUERY, IdentityBody{GetIdentity(), {}}, dwCode, reply.p, reply.n)) return FALSE;
    // The room flags are taken from the answer even when it is a refusal. The length check keeps a
    // short or empty reply from replacing them with padding.
    if (reply.n >= sizeof(ReplyWord0)) GetApp()->SetRoomTypeFlags(static_cast<DWORD>(reply.As<ReplyWord0>().nValue));
    return dwCode == RPL_EXIT_QUERY_OK;
}

BOOL CRequestSenderBase::SendRequest201180(int nValue)
{
    Request201180Body body{};
    body.id = GetIdentity();
    body.nValue = nValue;
    return SendOnly(REQ_PLATFORM_201180, body);
}

// The target's chair comes from the local player list, not from the caller.
BOOL CRequestSenderBase::HailPlayer(int nTargetUserId)
{
    HailBody body{};
    body.id = GetIdentity();
    body.nTargetUserId = nTargetUserId;
    body.nTargetChair = GetApp()->GetUserChair(nTargetUserId);
    return SendOnly(MSG_HAIL_PLAYER, body);
}

// Refreshes the stored table state from the reply; a success code without a body counts as
// failure.
BOOL CRequestSenderBase::SendQuery201140()
{
    ReplyBody reply;
    DWORD dwCode = 0;
    CString strError;
    if (!SendRecord(strError, REQ_PLATFORM_201140, IdentityBody{GetIdentity(), {}}, dwCode, reply.p, reply.n))
        return FALSE;
    if (dwCode != RC_SUCCESS || !reply.p) return FALSE;
    StoreBlob85(reply.p, reply.n);
    return TRUE;
}

// strError is emptied and stays empty even when the send fails, because SendOnly keeps its error
// text to itself.
BOOL CRequestSenderBase::SendStart(CString& strError)
{
    strError.Empty();
    return SendOnly(NTF_PLAYER_STARTED, IdentityBody{GetIdentity(), {}});
}

namespace {

// The replies of 201165 and 201302.
BOOL HandleSeatReply(CNetApp* pApp, DWORD dwCode, const BYTE* pReply, DWORD nLength)
{
    // Only success returns TRUE, and only then is the idle timer stopped. The two silver answers
    // hand their body to the application for the matching limit check; that body lives only until
    // the calling request method returns.
    switch (dwCode) {
    case RPL_SEAT_210541:
        pApp->CheckMinSilver(pReply, nLength);
        return FALSE;
    case RPL_SEAT_210542:
        pApp->CheckMaxSilver(pReply, nLength);
        return FALSE;
    case RC_SUCCESS:
        pApp->StopIdleKickTimer();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Waits for the answer, since HandleSeatReply has to act on it; SendRequest201161 below sends the
// same identity without waiting.
BOOL CRequestSenderBase::SendRequest201165(CString& strError)
{
    strError.Empty();
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_PLATFORM_201165, IdentityBody{GetIdentity(), {}}, dwCode, reply.p, reply.n))
        return FALSE;
    return HandleSeatReply(GetApp(), dwCode, reply.p, reply.n);
}

BOOL CRequestSenderBase::SendRequest201161(CString& strError)
{
    strError.Empty();
    return SendOnly(REQ_PLATFORM_201161, IdentityBody{GetIdentity(), {}});
}

namespace {

// Common to both chat requests, which differ only in the message id they go out under.
ChatBody MakeChatBody(const IdentityBlock& id, LPCSTR pszText)
{
    ChatBody body{};
    body.id = id;
    PutMachineId(body.machineId);
    CopyGbkField(body.szText, CHAT_TEXT_CHARS + 1, pszText);
    return body;
}

} // namespace

BOOL CRequestSenderBase::SendChatLine201210(LPCSTR pszText)
{
    return SendOnly(NTF_CHAT, MakeChatBody(GetIdentity(), pszText));
}

BOOL CRequestSenderBase::SendChatLine(LPCSTR pszText)
{
    return SendOnly(REQ_CHAT, MakeChatBody(GetIdentity(), pszText));
}

// The argument travels as the target user id; the own id goes in nUserId.
BOOL CRequestSenderBase::SendRequest201230(int nValue)
{
    CNetApp* pApp = GetApp();
    MatchDetailQuery body{};
    body.nRoomId = pApp->GetRoomId();
    body.nUserId = pApp->GetUserId();
    body.nTargetUserId = nValue;
    return SendOnly(REQ_PLATFORM_201230, body);
}

namespace {

// Common to 201231 and 201232, so a change here alters both requests.
MatchSignBody MakeMatchSignBody(CNetApp* pApp)
{
    MatchSignBody body{};
    body.nUserId = pApp->GetUserId();
    body.nGameId = pApp->GetGameId();
    body.nRoomId = pApp->GetRoomId();
    return body;
}

} // namespace

BOOL CRequestSenderBase::SendRequest201231() { return SendOnly(REQ_PLATFORM_201231, MakeMatchSignBody(GetApp())); }

BOOL CRequestSenderBase::SendRequest201232() { return SendOnly(REQ_PLATFORM_201232, MakeMatchSignBody(GetApp())); }

// A reason must point to at least sizeof(szReason) readable bytes, because the whole field is
// copied whatever the text's length. Null sends a zeroed reason.
BOOL CRequestSenderBase::SendExitRequest(const BYTE* pReason64)
{
    ExitRequestBody body{};
    body.id = GetIdentity();
    if (pReason64) std::memcpy(body.szReason, pReason64, sizeof(body.szReason));
    return SendOnly(MSG_EXIT_REQUEST, body);
}

BOOL CRequestSenderBase::SendExitAnswer(int nValueA, int nValueB)
{
    return SendOnly(MSG_EXIT_ANSWER, AnswerBody{GetIdentity(), nValueA, nValueB, {}});
}

BOOL CRequestSenderBase::SendRequest229560(int nValueA, int nValueB)
{
    return SendOnly(REQ_CARD_229560, AnswerBody{GetIdentity(), nValueA, nValueB, {}});
}

BOOL CRequestSenderBase::SendClientStatus(DWORD /*dwCode*/, const BYTE* /*pRecord*/, DWORD /*dwValue*/)
{
    return FALSE;
}

namespace {

// Copies the smaller of the two sizes. For a target of 64 bytes, a body of 100 is cut to 64, while
// a body of 40 leaves the last 24 bytes of the target as they were.
void CopyBounded(BYTE* pTarget, DWORD nTargetSize, const BYTE* pBody, DWORD nLength)
{
    if (!pTarget || !pBody) return;
    std::memcpy(pTarget, pBody, std::min(nTargetSize, nLength));
}

} // namespace

// Overwrites the application's round history in place. An empty body leaves the stored history
// alone.
void CRequestSenderBase::StoreBlob83(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength == 0) return;
    DWORD nSize = 0;
    BYTE* pTarget = GetApp()->GetRoundHistoryBytes(&nSize);
    CopyBounded(pTarget, nSize, pBody, nLength);
}

// Same as StoreBlob83, but for the table state.
void CRequestSenderBase::StoreBlob85(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength == 0) return;
    DWORD nSize = 0;
    BYTE* pTarget = GetApp()->GetTableStateBytes(&nSize);
    CopyBounded(pTarget, nSize, pBody, nLength);
}

// The body has two layouts. In an ordinary room, or for an onlooker, all of it is table state; for
// a player in a random seat room it starts with seat records and the table state follows them.
void CRequestSenderBase::StoreSeatRecords(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength == 0) return;
    CNetApp* pApp = GetApp();
    if (!pApp->IsRandomSeatRoom() || pApp->IsLookOn()) {
        StoreBlob85(pBody, nLength);
        return;
    }
    // A count beyond the records the body holds (or a table holds) takes only those.
    SeatRecordsMessage seats;
    // A body that does not decode changes nothing, neither the players nor the table state.
    if (!Decode(std::span<const BYTE>(pBody, nLength), seats)) return;
    pApp->UpdateOtherPlayers(seats);
    // Whatever follows the seat records is the table state; with nothing behind them the stored
    // state is kept.
    if (!seats.rest.empty()) StoreBlob85(seats.rest.data(), static_cast<DWORD>(seats.rest.size()));
}

// An onlooker is turned away here without a request and with an empty strError. The answer for
// changing too often goes to the system text and not to strError, so the caller sees only FALSE.
BOOL CRequestSenderBase::ChangeTable(CString& strError)
{
    strError.Empty();
    if (GetApp()->IsLookOn()) return FALSE;
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_CHANGE_TABLE, IdentityBody{GetIdentity(), {}}, dwCode, reply.p, reply.n))
        return FALSE;
    if (dwCode == RC_SUCCESS) return TRUE;
    if (dwCode == RPL_CHANGE_TABLE_TOO_OFTEN)
        GetApp()->AddSystemText(" <z=zr系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n");
    return FALSE;
}

BOOL CRequestSenderBase::SendRequest201302(CString& strError)
{
    strError.Empty();
    CNetApp* pApp = GetApp();
    // Each of the three conditions is needed before the server is asked; if one fails, no request
    // goes out and strError stays empty.
    if (pApp->IsLookOn() || !pApp->IsForceExitOff() || !pApp->IsRoomOptionBit80()) return FALSE;
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_PLATFORM_201302, IdentityBody{GetIdentity(), {}}, dwCode, reply.p, reply.n))
        return FALSE;
    return HandleSeatReply(pApp, dwCode, reply.p, reply.n);
}

namespace {

// Used by both the open and the query request, which carry the same fields.
SafeBoxOpenBody MakeSafeBoxBody(CNetApp* pApp)
{
    SafeBoxOpenBody body{};
    body.nUserId = pApp->GetUserId();
    body.nGameId = pApp->GetGameId();
    PutMachineId(body.szMachineId);
    return body;
}

// One body for both directions, told apart by nSaving: 1 puts silver into the box, 0 takes it out.
// nSilver is what the own player record shows, or 0 when there is none.
SafeBoxTransferBody MakeSilverBody(CNetApp* pApp, int nAmount, int nValue, BOOL bSave)
{
    SafeBoxTransferBody body{};
    body.nUserId = pApp->GetUserId();
    body.nGameId = pApp->GetGameId();
    body.nRoomId = pApp->GetRoomId();
    body.nTableNo = pApp->GetTableNo();
    body.nChair = pApp->GetChairNo();
    body.nAmount = nAmount;
    body.nKeyResult = nValue;
    PutMachineId(body.szMachineId);
    const PlayerRecord* pMe = pApp->FindUser(pApp->GetUserId());
    body.nSilver = pMe ? pMe->nSilver : 0;
    body.nSaving = bSave ? 1 : 0;
    return body;
}

} // namespace

// The code and the record are reset first, so each early return leaves them defined. An onlooker
// gets FALSE with code 0 and no request is made.
BOOL CRequestSenderBase::OpenSafeBox(CString& strError, SafeBoxOpenReply& out, DWORD& dwResultCode)
{
    dwResultCode = 0;
    out = SafeBoxOpenReply{};
    if (GetApp()->IsLookOn()) return FALSE;
    ReplyBody reply;
    if (!SendRecord(strError, REQ_SAFEBOX_OPEN, MakeSafeBoxBody(GetApp()), dwResultCode, reply.p, reply.n))
        return FALSE;
    // Success without a body is not enough, since there would be no record to hand out; it falls
    // through to the text lookup and FALSE.
    if (dwResultCode == RC_SUCCESS && reply.p) {
        out = reply.As<SafeBoxOpenReply>();
        return TRUE;
    }
    GetSafeBoxResultText(strError, dwResultCode);
    return FALSE;
}

// Follows the same course as OpenSafeBox but has no onlooker check, so a query can be made while
// looking on.
BOOL CRequestSenderBase::QuerySafeBox(CString& strError, SafeBoxQueryReply& out, DWORD& dwResultCode)
{
    dwResultCode = 0;
    out = SafeBoxQueryReply{};
    ReplyBody reply;
    if (!SendRecord(strError, REQ_SAFEBOX_QUERY, MakeSafeBoxBody(GetApp()), dwResultCode, reply.p, reply.n))
        return FALSE;
    if (dwResultCode == RC_SUCCESS && reply.p) {
        out = reply.As<SafeBoxQueryReply>();
        return TRUE;
    }
    GetSafeBoxResultText(strError, dwResultCode);
    return FALSE;
}

// Copies the record out even on failure; the typed form has reset it by then, so the caller gets
// defaults and not stale data. The buffer must hold a whole SafeBoxOpenReply.
BOOL CRequestSenderBase::OpenSafeBox(CString& strError, BYTE* pRecord32, DWORD& dwResultCode)
{
    SafeBoxOpenReply reply;
    const BOOL bOk = OpenSafeBox(strError, reply, dwResultCode);
    if (pRecord32) std::memcpy(pRecord32, &reply, sizeof(reply));
    return bOk;
}

BOOL CRequestSenderBase::QuerySafeBox(CString& strError, BYTE* pRecord24, DWORD& dwResultCode)
{
    SafeBoxQueryReply reply;
    const BOOL bOk = QuerySafeBox(strError, reply, dwResultCode);
    if (pRecord24) std::memcpy(pRecord24, &reply, sizeof(reply));
    return bOk;
}

// nValue is sent as the key result that the server checks. When silver may not be moved, nothing
// is sent and strError is left untouched.
BOOL CRequestSenderBase::TakeSilver(CString& strError, int nAmount, int nValue)
{
    CNetApp* pApp = GetApp();
    if (!pApp->CanMoveSilver()) return FALSE;
    ReplyBody reply;
    DWORD dwCode = 0;
    if (!SendRecord(strError, REQ_SAFEBOX_TAKE, MakeSilverBody(pApp, nAmount, nValue, FALSE), dwCode, reply.p, reply.n))
        return FALSE;
    const CString strGame = pApp->GetGameName();
    // Decoded before the switch because the meaning of the two words depends on the code: for the
    // room maximum a is the limit, for the daily limit a is the amount already moved and b the
    // limit.
    const SafeBoxTransferReply words = reply.As<SafeBoxTransferReply>();
    const int a = words.nValueA;
    const int b = words.nValueB;
    switch (dwCode) {
    case RC_SUCCESS:
        strError = "银子已经成功划入您指定的游戏。";
        return TRUE;
    case RC_SILVER_NOT_ALLOWED: strError.Format(TEXT_GAME_NAME_DENIED, strGame.GetString()); break;
    case RC_NOT_ENOUGH_SILVER: strError = "您的保险箱里的银子不够。"; break;
    case RC_INVALID_PARAM: strError = "保护密码计算结果错误。"; break;
    case RC_TRANSFER_WHILE_PLAYING: strError = TEXT_TRANSFER_PLAYING; break;
    case RC_TRANSFER_WHILE_READY: strError = TEXT_TRANSFER_READY; break;
    case RC_ABOVE_ROOM_MAX_SILVER: strError.Format("高于房间最高银子限制【%d两】。", a); break;
    case RC_KEY_RESULT_LOCKED:
        strError = "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。";
        break;
    case RC_DAILY_TRANSFER_LIMIT: {
        // The server's two words, each of any value: what is left of the limit is counted in 64 bits.
        const long long nLeft = static_cast<long long>(b) - a;
        // With a limit b of 10000 and a of 4000, 6000 are left and offered; with a at 10000
        // nothing is left and the player is told to come back the next day.
        if (nLeft < 1) {
            strError.Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您已经超限，到明天才能划银。",
                            strGame.GetString(), b);
        } else {
            strError.Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您最多还可以划入%lld两。",
                            strGame.GetString(), b, nLeft);
        }
        break;
    }
    default: GetSafeBoxResultText(strError, dwCode); break;
    }
    return FALSE;
}

// nAmount is both the amount to save and, for RC_GIFT_MAX_TRANSFER alone, a suggested amount on
// return. Unlike TakeSilver, success sets no text of its own here.
BOOL CRequestSenderBase::SaveSilver(CString& strError, int& nAmount, DWORD& dwResultCode)
{
    dwResultCode = 0;
    CNetApp* pApp = GetApp();
    if (!pApp->CanMoveSilver()) return FALSE;
    ReplyBody reply;
    if (!SendRecord(strError, REQ_SAFEBOX_SAVE, MakeSilverBody(pApp, nAmount, 0, TRUE), dwResultCode, reply.p, reply.n))
        return FALSE;
    const SafeBoxTransferReply words = reply.As<SafeBoxTransferReply>();
    const int a = words.nValueA;
    const int b = words.nValueB;
    switch (dwResultCode) {
    case RC_SUCCESS: return TRUE;
    case RC_SILVER_NOT_ALLOWED:
        strError.Format(TEXT_GAME_NAME_DENIED, pApp->GetGameName().GetString());
        break;
    case RC_NOT_ENOUGH_SILVER: strError = "您的划帐数额超过现在拥有的金额。"; break;
    case RC_TRANSFER_WHILE_PLAYING: strError = TEXT_TRANSFER_PLAYING; break;
    case RC_TRANSFER_WHILE_READY: strError = TEXT_TRANSFER_READY; break;
    case RC_BELOW_ROOM_MIN_SILVER: strError.Format("低于房间最低银子限制【%d两】。", a); break;
    case RC_GIFT_MIN_ROUNDS:
        strError.Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。", a);
        break;
    case RC_GIFT_MIN_MINUTES:
        strError.Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。", a);
        break;
    case RC_GIFT_MAX_TRANSFER: {
        // Counted in 64 bits; an amount the player could not type is not offered.
        const long long nAllowed = static_cast<long long>(a) - b;
        strError.Format("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%lld两。(至少保留%d两)",
                        nAllowed, b);
        // With a at 5000 and b at 2000, the text offers 3000 and nAmount becomes 3000. With a at
        // 2147483647 and b at -1, the difference is 2147483648, too large for an int, so nAmount
        // becomes 0.
        nAmount = nAllowed >= INT_MIN && nAllowed <= INT_MAX ? static_cast<int>(nAllowed) : 0;
        break;
    }
    default: GetSafeBoxResultText(strError, dwResultCode); break;
    }
    return FALSE;
}
