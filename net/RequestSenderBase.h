#pragma once
// The platform tier of the server connection: the message client with what every game of the platform adds around
// it: the connection to the game server (directly, or through the hall's proxy settings), the codec set-up, the
// blocking request with a time-out per request id, the result texts, round-trip statistics, the version check and
// one builder per platform request. Every request runs on the UI thread and blocks it until its reply or time-out.
// Session values come from the application (CNetApp); replies are bounded by their length before a word is read.

#include "net/NetApp.h"
#include "net/WaitableProxySocket.h"
#include "net/ZebKeyFile.h"
#include "net/ZebSocketClient.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/SafeBoxRecords.h"
#include "platform/base/CString.h"

constexpr char GAME_CHANNEL_GREETING[] = "Hello! Game Channel.";
constexpr UINT CONNECT_TIMEOUT_SECONDS = 10;
constexpr DWORD GREETING_WAIT_MS = 10000;
constexpr int PROXY_TEXT_SIZE = 32;
constexpr DWORD NET_STATS_CAP_MS = 60000;

// Proxy kinds of [PROXY] "Sock".
constexpr int PROXY_NONE = 0;
constexpr int PROXY_SOCKS4 = 1;
constexpr int PROXY_SOCKS4A = 2;
constexpr int PROXY_SOCKS5 = 3;
constexpr int PROXY_HTTP = 4;

struct MatchEntryRecord;

class CRequestSenderBase : public CZebSocketClient {
public:
    CRequestSenderBase(const BYTE* pCodecKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags);
    ~CRequestSenderBase() override;

    // The application whose session the bodies carry; a sender without one sends an empty session.
    void SetApp(CNetApp* pApp) { m_pApp = pApp; }
    // The shared packet key (a setting of the installation, never built in); InitCodec puts it to use.
    void SetPacketKey(const BYTE* pKey16);
    BOOL HasPacketKey() const { return m_bPacketKey; }

    // AES-128 on, compression off.
    virtual BOOL InitCodec();
    virtual void Disconnect();
    // Closes any previous connection first. *pProxyFailed: 1 when a configured proxy could not be used.
    virtual BOOL ConnectServer(LPCSTR pszServerName, LPCSTR pszHost, UINT nPort, int* pProxyFailed);
    virtual CString GetProxyHost();
    virtual void SetNotifyThreadId(DWORD dwThreadId);
    // [PROXY] of the hall's ini file.
    virtual void LoadProxySettings(LPCSTR pszIniPath);
    // Blocks until the reply, the time-out of the id, or the connection's end. The reply body (nLength bytes) then
    // belongs to the caller (delete[]); null without one. Result 1 when a reply came (its code in dwResultCode; the
    // caller decides by it), 0 on failure with strError set (dwResultCode 1030, 1031, 60031, or 0 when the
    // fragments could not be sent). Without waiting: 1 once the fragments are out, code 0, no body.
    virtual BOOL SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody,
                             DWORD& dwResultCode, BYTE*& pReply, int bWait);
    virtual UINT GetRequestTimeout(DWORD dwRequestId);
    virtual void GetEnterResultText(CString& strText, DWORD dwCode);
    virtual CNetApp* GetApp();
    virtual BOOL SendExitQuery();
    virtual BOOL SendQuery201140();
    // *pServerMajor / *pServerMinor receive the server's version when it is newer.
    virtual BOOL CheckVersion(CString& strError, int* pServerMajor, int* pServerMinor);
    virtual BOOL EnterGame(CString& strError);
    virtual BOOL LoginGame(CString& strError);
    virtual BOOL SendRequest201165(CString& strError);
    virtual BOOL SendStart(CString& strError);
    virtual BOOL SendRequest201161(CString& strError);
    virtual BOOL SendQuitGame(int nUserId, int nChairNo);
    // 1 means the player must stay; strError says why.
    virtual BOOL AskQuitGame(CString& strError, int nUserId, int nChairNo);
    virtual BOOL SendChatLine201210(LPCSTR pszText);
    virtual BOOL SendChatLine(LPCSTR pszText);
    virtual BOOL HailPlayer(int nTargetUserId);
    virtual BOOL SendRequest201180(int nValue);
    virtual BOOL ReportNetStats();
    virtual BOOL SendRequest201221();
    // The card tier builds it.
    virtual BOOL SendClientStatus(DWORD dwCode, const BYTE* pRecord, DWORD dwValue);
    virtual BOOL SendRequest201230(int nValue);
    virtual BOOL SendRequest201231();
    virtual BOOL SendRequest201232();
    // The caller's reason record (EXIT_REASON_BYTES) behind the identity.
    virtual BOOL SendExitRequest(const BYTE* pReason64);
    virtual BOOL SendExitAnswer(int nValueA, int nValueB);
    virtual BOOL SendRequest229560(int nValueA, int nValueB);
    // The own compact player record, the login record and the tournament's entry record; FALSE when the own
    // player record is missing.
    virtual BOOL FillRecord80(CompactPlayerRecord& out);
    virtual BOOL FillRecord81(LoginRecord& out);
    virtual BOOL FillRecord82(MatchEntryRecord& out);
    BOOL FillRecord80(BYTE* pOut136);
    BOOL FillRecord81(BYTE* pOut108);
    BOOL FillRecord82(BYTE* pOut176);
    virtual void StoreBlob83(const BYTE* pBody, DWORD nLength);
    virtual void StoreSeatRecords(const BYTE* pBody, DWORD nLength);
    virtual void StoreBlob85(const BYTE* pBody, DWORD nLength);
    virtual BOOL ChangeTable(CString& strError);
    virtual BOOL SendRequest201302(CString& strError);
    virtual BOOL OpenSafeBox(CString& strError, SafeBoxOpenReply& reply, DWORD& dwResultCode);
    virtual BOOL SaveSilver(CString& strError, int& nAmount, DWORD& dwResultCode);
    virtual BOOL TakeSilver(CString& strError, int nAmount, int nValue);
    virtual BOOL QuerySafeBox(CString& strError, SafeBoxQueryReply& reply, DWORD& dwResultCode);
    // The replies' first 32 and 24 bytes.
    BOOL OpenSafeBox(CString& strError, BYTE* pRecord32, DWORD& dwResultCode);
    BOOL QuerySafeBox(CString& strError, BYTE* pRecord24, DWORD& dwResultCode);
    virtual void GetSafeBoxResultText(CString& strText, DWORD dwCode);
    virtual void GetHallResultText(CString& strText, DWORD dwCode);

    // The measured round trips since the last report.
    DWORD GetRoundTripTotal() const { return m_nRoundTripTotal; }
    DWORD GetRoundTripCount() const { return m_nRoundTripCount; }
    DWORD GetRoundTripMax() const { return m_nRoundTripMax; }
    UINT GetServerPort() const { return m_nServerPort; }
    CString GetServerHost() const { return m_strServerHost; }
    BOOL IsProxyNeeded() const { return m_nProxyNeed != 0; }
    int GetProxyPort() const { return m_nProxyPort; }
    int GetProxyType() const { return m_nProxyType; }

protected:
    // Connects through the configured proxy and runs the connection on the tunnel; *pProxyFailed is 1 when the
    // proxy could not be reached or refused.
    virtual BOOL ConnectThroughProxy(LPCSTR pszHost, UINT nPort, int* pProxyFailed);
    BOOL ConnectDirect(LPCSTR pszHost, UINT nPort);
    // Sends a body and frees the reply: the common shape of the builders that only send.
    BOOL SendOnly(DWORD dwRequestId, const void* pBody, DWORD nLength);
    template <WireRecord T> BOOL SendOnly(DWORD dwRequestId, const T& body)
    {
        const std::span<const BYTE> bytes = Encode(body);
        return SendOnly(dwRequestId, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // A waited request of a record: result 1 when a reply came, its code and its body (the caller's) in the out
    // values, as SendRequest.
    template <WireRecord T>
    BOOL SendRecord(CString& strError, DWORD dwRequestId, const T& body, DWORD& dwResultCode, BYTE*& pReply,
                    DWORD& nReplyLength)
    {
        const std::span<const BYTE> bytes = Encode(body);
        nReplyLength = static_cast<DWORD>(bytes.size());
        return SendRequest(strError, dwRequestId, nReplyLength, bytes.data(), dwResultCode, pReply, 1);
    }
    // {user id, room id, table number, chair number} of the session.
    IdentityBlock GetIdentity();

    char m_szProxyHost[PROXY_TEXT_SIZE] = {};
    char m_szProxyUser[PROXY_TEXT_SIZE] = {};
    char m_szProxyPassword[PROXY_TEXT_SIZE] = {};

private:
    UINT m_nServerPort = 0;
    char m_szServerName[PROXY_TEXT_SIZE] = {};
    CString m_strServerHost;
    int m_nProxyNeed = 0;
    int m_nProxyPort = 1080;
    int m_nProxyType = PROXY_SOCKS5;
    DWORD m_dwNotifyThreadId = 0;
    CWaitableProxySocket m_proxySocket;
    DWORD m_nRoundTripTotal = 0;
    DWORD m_nRoundTripCount = 0;
    DWORD m_nRoundTripMax = 0;
    CNetApp* m_pApp = nullptr;
    BYTE m_packetKey[CZebKeyFile::KEY_BYTES] = {};
    BOOL m_bPacketKey = FALSE;
};
