#pragma once
// The file of the web view's allowed hosts, as whoever lays out the platform folder writes it and the advert view
// reads it: 64-byte records, each enciphered on its own with AES-128 in ECB mode; a record holds one host name
// (with ":port" where the host has one), NUL-terminated, zero-padded. The key is a setting of the installation
// (AdvertDomainKey in [Keys] of the platform's key file), never built in. The cipher only keeps the list from
// being edited by chance; it is no secret from whoever holds the installation.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Types.h"

constexpr size_t WHITELIST_RECORD_BYTES = 64;
// A list of more hosts is no list of the platform's (and would be read for every address judged).
constexpr size_t WHITELIST_MAX_HOSTS = 65536;
constexpr size_t WHITELIST_KEY_BYTES = 16;
constexpr char WHITELIST_KEY_SETTING[] = "AdvertDomainKey";
// The advert view's list, in the platform folder.
constexpr char ADVERT_DOMAIN_FILE[] = "Share\\advert\\domain.dat";

namespace webwhitelist {

// The records of the file, each deciphered, lower-cased; a short last record is left out. Empty when the file
// cannot be read, is no regular file or holds more than WHITELIST_MAX_HOSTS records.
std::vector<std::string> LoadFile(const char* pszPath, const BYTE* pKey16);
// Writes the hosts (at most 63 bytes each) as enciphered records; FALSE when the file cannot be written.
bool WriteFile(const char* pszPath, const BYTE* pKey16, const std::vector<std::string>& hosts);
// ADVERT_DOMAIN_FILE in the platform folder.
std::string GetAdvertDomainFile();
// The key from a key file (Windows form); false (and out zeroed) when it is not set or not 32 hex digits.
bool LoadKeyFrom(const char* pszKeyFile, BYTE* pOut16);
// The key from the platform folder's key file.
bool LoadKey(BYTE* pOut16);

} // namespace webwhitelist
