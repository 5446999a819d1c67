/*
 * Turns a file of fixed-size enciphered records into a list of host names and back. A caller first
 * gets the 16-byte key from LoadKey or LoadKeyFrom, then passes it with a path to LoadFile or
 * WriteFile, which set up their own cipher on each call. Loading shows a failure only as a short
 * or empty list, while writing and key loading return false.
 */
#include "net/WhitelistFile.h"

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

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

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
            // A cipher failure ends the loop, but the hosts read so far are still returned.
            if (!aes.DecryptBlocks(bytes.data() + at, plain, WHITELIST_RECORD_BYTES / 16)) break;
            // strnlen stops at 64, so a record with no NUL gives a 64-byte name; an all-zero
            // plaintext adds an empty string.
            std::string host(reinterpret_cast<const char*>(plain),
                             strnlen(reinterpret_cast<const char*>(plain), sizeof plain));
            for (char& c : host)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            list.push_back(host);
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
        // At most 63 bytes are copied, so the last byte stays zero and ends the name; a longer
        // host is cut.
        std::memcpy(record, host.data(), std::min(host.size(), WHITELIST_RECORD_BYTES - 1));
        ok = ok && aes.EncryptBlocks(record, record, WHITELIST_RECORD_BYTES / 16) &&
             std::fwrite(record, 1, sizeof record, f) == sizeof record;
    }
    // fclose stands first so that the file is closed even after a failure; its result counts
    // because buffered bytes may only be written out here.
    return std::fclose(f) == 0 && ok;
}

std::string GetAdvertDomainFile()
{
    return GetPlatformDir() + ADVERT_DOMAIN_FILE;
}

bool LoadKeyFrom(const char* pszKeyFile, BYTE* pOut16)
{
    std::memset(pOut16, 0, WHITELIST_KEY_BYTES);
    char szHex[64] = {};
    GetPrivateProfileString("Keys", WHITELIST_KEY_SETTING, "", szHex, sizeof szHex, pszKeyFile ? pszKeyFile : "");
    // szHex has room for 63 characters, so a value somewhat over 32 fails here instead of being
    // cut to a valid length.
    if (std::strlen(szHex) != 2 * WHITELIST_KEY_BYTES) return false;
    for (size_t i = 0; i < WHITELIST_KEY_BYTES; ++i) {
        const int hi = HexValue(szHex[2 * i]), lo = HexValue(szHex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            std::memset(pOut16, 0, WHITELIST_KEY_BYTES);
            return false;
        }
        // "A7" gives 10 * 16 + 7 = 167.
        pOut16[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return true;
}

bool LoadKey(BYTE* pOut16)
{
    return LoadKeyFrom((GetPlatformDir() + CZebKeyFile::FILE_NAME).c_str(), pOut16);
}

} // namespace webwhitelist
