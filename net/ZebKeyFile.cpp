/*
 * Reads an INI-style text into two 16-byte keys, each with a flag that says whether it was set.
 * LoadFromPlatformFolder builds the path, Load reads the file within a size limit, and Parse walks
 * the lines and stores what it finds. These entry points start from cleared keys and clear them
 * again on failure, so a failed call never leaves keys from an earlier one.
 */
#include "net/ZebKeyFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <openssl/crypto.h>

#include "platform/base/File.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"

namespace {

constexpr size_t MAX_FILE = 64 * 1024;

// Works on the half-open range [b, e), so a blank string gives an empty result. It also removes
// the carriage return of a CRLF line end, since Parse splits at the line feed alone.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The whole name, not its bytes up to a NUL.
bool IsName(const std::string& name, const char* pszWanted)
{
    return name.size() == std::strlen(pszWanted) && strncasecmp(name.data(), pszWanted, name.size()) == 0;
}

// Two digits make one byte, high digit first: "3f" gives 3, then 3 * 16 + 15 = 63. A bad digit
// stops it with earlier bytes already in pOut, so the caller must clear them on failure.
bool ParseHexKey(const std::string& text, BYTE* pOut)
{
    if (text.size() != 2 * CZebKeyFile::KEY_BYTES) return false;
    for (size_t i = 0; i < CZebKeyFile::KEY_BYTES; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[2 * i + k];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        pOut[i] = static_cast<BYTE>(v);
    }
    return true;
}

} // namespace

CZebKeyFile::~CZebKeyFile()
{
    Clear();
}

void CZebKeyFile::Clear()
{
    // OPENSSL_cleanse rather than memset, which the compiler may drop when the memory is not read
    // again, as in the destructor.
    OPENSSL_cleanse(m_packetKey, sizeof(m_packetKey));
    OPENSSL_cleanse(m_hallKey, sizeof(m_hallKey));
    m_bPacketKey = FALSE;
    m_bHallKey = FALSE;
}

BOOL CZebKeyFile::Load(const std::string& strPath, std::string& strError)
{
    Clear();
    std::vector<uint8_t> bytes;
    if (!ReadAllBytesPosix(strPath, bytes, MAX_FILE)) {
        // Taken before the error text is built, as later calls could change the last error.
        const DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_TOO_LARGE)
            strError = "key file " + strPath + " is too large";
        else if (dwError == ERROR_BAD_FILE_TYPE)
            strError = "key file " + strPath + " is not a regular file";
        else
            strError = "key file " + strPath + " cannot be opened";
        return FALSE;
    }
    std::string text(bytes.begin(), bytes.end());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    BOOL bOk = Parse(text, strPath, strError);
    OPENSSL_cleanse(text.data(), text.size());
    return bOk;
}

std::string CZebKeyFile::GetDefaultPath()
{
    std::string strFolder = GetPlatformFolderPosix();
    if (strFolder.empty()) return std::string();
    if (strFolder.back() != '/') strFolder += '/';
    return strFolder + FILE_NAME;
}

BOOL CZebKeyFile::LoadFromPlatformFolder(std::string& strError)
{
    std::string strPath = GetDefaultPath();
    if (strPath.empty()) {
        Clear();
        strError = "the platform folder is not available, so the key file cannot be read";
        return FALSE;
    }
    return Load(strPath, strError);
}

BOOL CZebKeyFile::Parse(const std::string& strText, const std::string& strSource, std::string& strError)
{
    Clear();
    bool bInKeys = false;
    size_t nLine = 0;
    // The <= gives a last line without a line feed its turn; end + 1 then passes the size and ends
    // the loop. Empty text makes one blank line and fails below for want of PacketCipherKey.
    for (size_t pos = 0; pos <= strText.size();) {
        size_t end = strText.find('\n', pos);
        if (end == std::string::npos) end = strText.size();
        std::string line = Trim(strText.substr(pos, end - pos));
        pos = end + 1;
        ++nLine;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Any other section header switches reading off until [Keys] comes again.
            bInKeys = IsName(line, "[Keys]");
            continue;
        }
        if (!bInKeys) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        BYTE* pKey = nullptr;
        BOOL* pFlag = nullptr;
        const char* pszName = nullptr; // errors quote the name as the file should spell it, never its bytes
        if (IsName(name, "PacketCipherKey")) {
            pKey = m_packetKey;
            pFlag = &m_bPacketKey;
            pszName = "PacketCipherKey";
        } else if (IsName(name, "HallIpcKey")) {
            pKey = m_hallKey;
            pFlag = &m_bHallKey;
            pszName = "HallIpcKey";
        }
        bool bOk = pKey && ParseHexKey(value, pKey);
        // Wiped before the branches below, so that skipped, malformed and accepted settings all
        // pass through here.
        OPENSSL_cleanse(value.data(), value.size());
        OPENSSL_cleanse(name.data(), name.size());
        OPENSSL_cleanse(line.data(), line.size());
        if (!pKey) continue;
        if (!bOk) {
            // Drops the partly written key and any key accepted from an earlier line.
            Clear();
            strError = "key file " + strSource + ": " + pszName + " on line " + std::to_string(nLine) +
                       " is not 32 hexadecimal digits";
            return FALSE;
        }
        *pFlag = TRUE;
    }
    // HallIpcKey may be absent: its flag stays FALSE and GetHallKey returns null.
    if (!m_bPacketKey) {
        Clear();
        strError = "key file " + strSource + " has no PacketCipherKey in its [Keys] section";
        return FALSE;
    }
    return TRUE;
}
