/*
 * Fetches an http or https address with libcurl and keeps the body in memory. OpenURL blocks while
 * OnData collects bytes into a local Download and OnProgress watches the cancel flag; the result
 * then moves into a CHttpFile, which Read hands out piece by piece. The caller owns the returned
 * object. An HTTP error status still yields a file, so its status code has to be checked.
 */
#include "platform/mfc/InternetSession.h"

#include <cstring>
#include <strings.h>

#include "platform/mfc/CurlCalls.h"

namespace {

struct Download {
    std::vector<BYTE> body;
    size_t nMax = 0;
    bool bTruncated = false;
};

size_t OnData(char* pData, size_t nSize, size_t nCount, void* pUser)
{
    auto* pDownload = static_cast<Download*>(pUser);
    const size_t n = nSize * nCount;
    // The body never grows past nMax, so this cannot wrap. With nMax 100 and 90 bytes held, a
    // block of 16 adds 10, sets bTruncated and stops; a block of exactly 10 is not a truncation.
    const size_t nRoom = pDownload->nMax - pDownload->body.size();
    if (n > nRoom) {
        pDownload->body.insert(pDownload->body.end(), pData, pData + nRoom);
        pDownload->bTruncated = true;
        return 0; // ends the transfer
    }
    pDownload->body.insert(pDownload->body.end(), pData, pData + n);
    return n;
}

// A nonzero answer makes curl abort the transfer, and OpenURL then returns null.
int OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* pCancel = static_cast<const std::atomic<bool>*>(pUser);
    return pCancel && pCancel->load() ? 1 : 0;
}

bool IsWebAddress(const char* pszUrl)
{
    return strncasecmp(pszUrl, "http://", 7) == 0 || strncasecmp(pszUrl, "https://", 8) == 0;
}

} // namespace

CHttpFile::CHttpFile(std::vector<BYTE> body, DWORD dwStatusCode, bool bTruncated, std::string strContentType,
                     std::string strLocation)
    : m_body(std::move(body)), m_dwStatusCode(dwStatusCode), m_bTruncated(bTruncated),
      m_strContentType(std::move(strContentType)), m_strLocation(std::move(strLocation))
{
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str) const
{
    const std::string* p = dwInfoLevel == HTTP_QUERY_CONTENT_TYPE ? &m_strContentType
                           : dwInfoLevel == HTTP_QUERY_LOCATION    ? &m_strLocation
                                                                   : nullptr;
    // An empty value counts as a missing header, and str is left as it was.
    if (!p || p->empty()) return FALSE;
    str = p->c_str();
    return TRUE;
}

UINT CHttpFile::Read(void* lpBuf, UINT nCount)
{
    if (!lpBuf) return 0;
    // m_nPos never passes the end: with 10 bytes held and 8 read, a request for 4 gives 2 and the
    // next gives 0.
    const size_t n = std::min<size_t>(nCount, m_body.size() - m_nPos);
    if (n) std::memcpy(lpBuf, m_body.data() + m_nPos, n);
    m_nPos += n;
    return static_cast<UINT>(n);
}

CInternetSession::CInternetSession(LPCSTR pszAgent) : m_strAgent(pszAgent ? pszAgent : "Vesk") {}

CInternetSession::~CInternetSession() = default;

CHttpFile* CInternetSession::OpenURL(LPCSTR pszUrl, DWORD_PTR, DWORD dwFlags, LPCSTR, DWORD)
{
    // The address is checked first, so a bad one does not cause the library to be loaded.
    if (!pszUrl || !IsWebAddress(pszUrl) || !Curl().ok) return nullptr;
    CURL* pCurl = Curl().easy_init();
    if (!pCurl) return nullptr;
    Download download;
    download.nMax = m_nMaxBytes;
    Curl().easy_setopt(pCurl, CURLOPT_URL, pszUrl);
    Curl().easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The call is variadic and curl reads a long here, so the L suffixes matter.
    Curl().easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) ? 0L : 1L);
    Curl().easy_setopt(pCurl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which is unsuitable with several threads.
    Curl().easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, 10L);
    Curl().easy_setopt(pCurl, CURLOPT_TIMEOUT, m_nTimeoutSeconds);
    Curl().easy_setopt(pCurl, CURLOPT_USERAGENT, m_strAgent.c_str());
    Curl().easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, OnData);
    Curl().easy_setopt(pCurl, CURLOPT_WRITEDATA, &download);
    if (m_pCancel) {
        // Curl calls the progress function only when this option is 0.
        Curl().easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
        Curl().easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        Curl().easy_setopt(pCurl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_pCancel));
    }
    const CURLcode rc = Curl().easy_perform(pCurl);
    long nStatus = 0;
    Curl().easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    const char* pszType = nullptr;
    Curl().easy_getinfo(pCurl, CURLINFO_CONTENT_TYPE, &pszType);
    const char* pszLocation = nullptr;
    Curl().easy_getinfo(pCurl, CURLINFO_REDIRECT_URL, &pszLocation);
    // Both strings belong to the curl handle, so they are copied before easy_cleanup frees them.
    std::string strType = pszType ? pszType : "", strLocation = pszLocation ? pszLocation : "";
    Curl().easy_cleanup(pCurl);
    // Reaching the size limit shows up as a write error but still gives a usable, truncated file.
    // Other failures, such as a timeout or a cancel, discard what has arrived.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && download.bTruncated)) return nullptr;
    return new CHttpFile(std::move(download.body), static_cast<DWORD>(nStatus), download.bTruncated,
                         std::move(strType), std::move(strLocation));
}
