/*
 * Decides whether an address belongs to a list of hosts. IsAllowed handles the cases that need no
 * host, then has HostOf reduce the address to a lower-case host and looks that up in up to three
 * forms, from the most exact to the broadest. IsPlatformAddress feeds it the list from the file.
 * An empty string from HostOf means refusal.
 */
#include "panels/WebWhitelist.h"

#include <algorithm>
#include <cstring>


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
    // Only the text is lower-cased, so the prefix must be given in lower case.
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
    // The comparison is exact; since hosts arrive in lower case, an entry with capitals never
    // matches.
    return std::find(list.begin(), list.end(), s) != list.end();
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
    // A port stays on, so "a.com:8080" matches only entries that end in the same port.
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
    // For "w.x.y.example.com" this tries "x.y.example.com" and the last step "example.com";
    // "y.example.com" is not tried.
    if (Holds(list, host.substr(dot + 1))) return true;
    const size_t last = host.rfind('.');
    // The test for 0 keeps last - 1 from wrapping round to a search of the whole string.
    const size_t second = last == 0 ? std::string::npos : host.rfind('.', last - 1);
    return Holds(list, second == std::string::npos ? host : host.substr(second + 1));
}

bool IsPlatformAddress(const std::string& strUrl)
{
    BYTE key[WHITELIST_KEY_BYTES];
    const bool bKey = LoadKey(key);
    return IsAllowed(strUrl, bKey ? LoadFile(GetAdvertDomainFile().c_str(), key) : std::vector<std::string>());
}

} // namespace webwhitelist
