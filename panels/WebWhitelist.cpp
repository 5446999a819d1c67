#include "panels/WebWhitelist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/services/MachineIdentity.h"
#include "net/ZebAes.h"
#include "net/ZebKeyFile.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace webwhitelist {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return s.size() >= n && Lower(s.substr(0, n)) == prefix;
}

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsNumericHost(const std::string& host)
{
    const std::string name = host.substr(0, host.find(':'));
    return !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
}

bool Holds(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string HostOf(const std::string& strUrl)
{
    std::string rest = strUrl;
    if (StartsWithNoCase(rest, "http://")) rest = rest.substr(7);
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    rest = Lower(rest);
    if (!rest.empty() && rest.back() == '.') rest.pop_back();
    const size_t colon = rest.find(':');
    const std::string name = rest.substr(0, colon);
    if (name.empty() || name.front() == '.' || name.find("..") != std::string::npos) return std::string();
    for (char c : name)
        if (!IsHostChar(c)) return std::string();
    // A scheme other than http ("https:") is left in place and matches nothing.
    if (colon != std::string::npos && (colon + 1 == rest.size() || rest.find_first_not_of("0123456789", colon + 1) !=
                                                                       std::string::npos))
        return name + ":";
    return rest;
}

bool IsAllowed(const std::string& strUrl, const std::vector<std::string>& list)
{
    std::string rest = strUrl;
    if (StartsWithNoCase(rest, "http://")) rest = rest.substr(7);
    rest = rest.substr(0, rest.find('/'));
    if (rest.empty()) return false;
    if (StartsWithNoCase(rest, "javascript:")) return true;
    if (list.empty()) return false;
    const std::string host = HostOf(strUrl);
    if (host.empty()) return false;
    if (Holds(list, host)) return true;
    if (IsNumericHost(host)) return false;
    const size_t dot = host.find('.');
    if (dot == std::string::npos) return false;
    if (Holds(list, host.substr(dot + 1))) return true;
    const size_t last = host.rfind('.');
    const size_t second = last == 0 ? std::string::npos : host.rfind('.', last - 1);
    return Holds(list, second == std::string::npos ? host : host.substr(second + 1));
}

std::vector<std::string> LoadFile(const char* pszPath, const BYTE* pKey16)
{
    std::vector<std::string> list;
    std::string strPosix;
    if (!pszPath || !pKey16 || !ResolvePath(pszPath, strPosix)) return list;
    std::vector<uint8_t> bytes;
    if (!ReadAllBytesPosix(strPosix, bytes, WHITELIST_MAX_HOSTS * WHITELIST_RECORD_BYTES)) return list;
    CZebAes aes;
    if (aes.SetKey(pKey16, 128)) {
        for (size_t at = 0; at + WHITELIST_RECORD_BYTES <= bytes.size(); at += WHITELIST_RECORD_BYTES) {
            BYTE plain[WHITELIST_RECORD_BYTES] = {};
            if (!aes.DecryptBlocks(bytes.data() + at, plain, WHITELIST_RECORD_BYTES / 16)) break;
            const size_t n = strnlen(reinterpret_cast<const char*>(plain), sizeof plain);
            list.push_back(Lower(std::string(reinterpret_cast<const char*>(plain), n)));
        }
    }
    return list;
}

bool WriteFile(const char* pszPath, const BYTE* pKey16, const std::vector<std::string>& hosts)
{
    std::string strPosix;
    if (!pszPath || !pKey16 || !ResolvePath(pszPath, strPosix)) return false;
    CZebAes aes;
    if (!aes.SetKey(pKey16, 128)) return false;
    FILE* f = std::fopen(strPosix.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& host : hosts) {
        BYTE record[WHITELIST_RECORD_BYTES] = {};
        std::memcpy(record, host.data(), std::min(host.size(), WHITELIST_RECORD_BYTES - 1));
        ok = ok && aes.EncryptBlocks(record, record, WHITELIST_RECORD_BYTES / 16) &&
             std::fwrite(record, 1, sizeof record, f) == sizeof record;
    }
    return std::fclose(f) == 0 && ok;
}

std::string GetAdvertDomainFile()
{
    return GetPlatformDir() + "Share\\advert\\domain.dat";
}

bool IsPlatformAddress(const std::string& strUrl)
{
    BYTE key[WHITELIST_KEY_BYTES];
    const bool bKey = LoadKey(key);
    return IsAllowed(strUrl, bKey ? LoadFile(GetAdvertDomainFile().c_str(), key) : std::vector<std::string>());
}

bool LoadKey(BYTE* pOut16)
{
    std::memset(pOut16, 0, WHITELIST_KEY_BYTES);
    char szHex[64] = {};
    const std::string strFile = GetPlatformDir() + CZebKeyFile::FILE_NAME;
    GetPrivateProfileString("Keys", WHITELIST_KEY_SETTING, "", szHex, sizeof szHex, strFile.c_str());
    if (std::strlen(szHex) != 2 * WHITELIST_KEY_BYTES) return false;
    for (size_t i = 0; i < WHITELIST_KEY_BYTES; ++i) {
        const int hi = HexValue(szHex[2 * i]), lo = HexValue(szHex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            std::memset(pOut16, 0, WHITELIST_KEY_BYTES);
            return false;
        }
        pOut16[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return true;
}

} // namespace webwhitelist
