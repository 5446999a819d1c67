#pragma once
// CInternetSession: HTTP GET of a web address (http and https only) through libcurl. OpenURL fetches the whole
// response, up to a size limit, and answers a file to read it from; where MFC throws, this answers null.

#include "platform/base/CString.h"
#include "platform/base/Types.h"

#include <atomic>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

constexpr DWORD INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
// Where the redirect is not followed: the caller sees the redirect and its address.
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_LOCATION = 33;

class CHttpFile {
public:
    CHttpFile(std::vector<BYTE> body, DWORD dwStatusCode, bool bTruncated, std::string strContentType = std::string(),
              std::string strLocation = std::string());
    virtual ~CHttpFile() = default;

    // Copies the next bytes; 0 at the end.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Close() {}
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const
    {
        dwStatusCode = m_dwStatusCode;
        return TRUE;
    }
    ULONGLONG GetLength() const { return m_body.size(); }
    // HTTP_QUERY_CONTENT_TYPE or HTTP_QUERY_LOCATION (a redirect's target); FALSE when the response had none.
    BOOL QueryInfo(DWORD dwInfoLevel, CString& str) const;
    // The response was longer than the session's limit and was cut.
    bool IsTruncated() const { return m_bTruncated; }

private:
    std::vector<BYTE> m_body;
    size_t m_nPos = 0;
    DWORD m_dwStatusCode;
    bool m_bTruncated;
    std::string m_strContentType;
    std::string m_strLocation;
};

class CInternetSession {
public:
    explicit CInternetSession(LPCSTR pszAgent = nullptr);
    virtual ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Null when the address is not http or https, or cannot be fetched (no connection, time-out). The caller
    // deletes the file.
    virtual CHttpFile* OpenURL(LPCSTR pszUrl, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_BINARY,
                               LPCSTR pszHeaders = nullptr, DWORD dwHeadersLength = 0);
    virtual void Close() {}

    // The largest response kept (1 MiB by default); the rest is dropped.
    void SetMaxResponseBytes(size_t nBytes) { m_nMaxBytes = nBytes; }
    // Seconds for the whole transfer (30 by default).
    void SetTimeoutSeconds(long nSeconds) { m_nTimeoutSeconds = nSeconds; }
    // A transfer running when the flag turns true stops within about a second and answers null; the flag
    // outlives the session's calls.
    void SetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }

private:
    std::string m_strAgent;
    size_t m_nMaxBytes = 1024 * 1024;
    long m_nTimeoutSeconds = 30;
    const std::atomic<bool>* m_pCancel = nullptr;
};
