#pragma once
// The web view's list of allowed hosts and the rule that judges an address by it. The list is a file of 64-byte
// records, each enciphered on its own with AES-128 in ECB mode; a record holds one host name, NUL-terminated,
// zero-padded. The key is a setting of the installation (AdvertDomainKey in [Keys] of the platform's key file),
// never built in: without it, or without the file, nothing is allowed but "javascript:" addresses. The cipher only
// keeps the list from being edited by chance; it is no secret from whoever holds the installation.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Types.h"

constexpr size_t WHITELIST_RECORD_BYTES = 64;
// A list of more hosts is no list of the platform's (and would be read for every address judged).
constexpr size_t WHITELIST_MAX_HOSTS = 65536;
constexpr size_t WHITELIST_KEY_BYTES = 16;
constexpr char WHITELIST_KEY_SETTING[] = "AdvertDomainKey";

namespace webwhitelist {

// The lower-cased host (with its port, when it has one) of an address in the form the whitelist judges: after
// "http://", up to the first '/', '?', '#' or '\\', without user information before an '@'. "" when nothing is
// left or the host holds anything but letters, digits, '-', '.', and ':' with a port; an address of another scheme
// answers its scheme part ("https:"), which no entry matches.
std::string HostOf(const std::string& strUrl);
// The whole rule: "javascript:" allowed; an empty host or an empty list refused; then the host itself, the part
// after its first '.', or its last two labels must be on the list (a numeric address only itself).
bool IsAllowed(const std::string& strUrl, const std::vector<std::string>& list);
// The records of the file, each deciphered, lower-cased; a short last record is left out. Empty when the file
// cannot be read, is no regular file or holds more than WHITELIST_MAX_HOSTS records.
std::vector<std::string> LoadFile(const char* pszPath, const BYTE* pKey16);
// Writes the hosts (at most 63 bytes each) as enciphered records; FALSE when the file cannot be written.
bool WriteFile(const char* pszPath, const BYTE* pKey16, const std::vector<std::string>& hosts);
// "Share\advert\domain.dat" in the platform folder.
std::string GetAdvertDomainFile();
// The address judged by the platform's own list (read anew each time, as the view does).
bool IsPlatformAddress(const std::string& strUrl);
// The key from the platform's key file; false (and out zeroed) when it is not set or not 32 hex digits.
bool LoadKey(BYTE* pOut16);

} // namespace webwhitelist
