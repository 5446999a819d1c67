#pragma once
// The rule that judges a web view's address by the list of allowed hosts (its file: net/WhitelistFile.h). Without
// the key or without the file, nothing is allowed but "javascript:" addresses.

#include <string>
#include <vector>

#include "net/WhitelistFile.h"

namespace webwhitelist {

// The lower-cased host (with its port, when it has one) of an address in the form the whitelist judges: after
// "http://", up to the first '/', '?', '#' or '\\', without user information before an '@'. "" when nothing is
// left or the host holds anything but letters, digits, '-', '.', and ':' with a port; an address of another scheme
// answers its scheme part ("https:"), which no entry matches.
std::string HostOf(const std::string& strUrl);
// The whole rule: "javascript:" allowed; an empty host or an empty list refused; then the host itself, the part
// after its first '.', or its last two labels must be on the list (a numeric address only itself).
bool IsAllowed(const std::string& strUrl, const std::vector<std::string>& list);
// The address judged by the platform's own list (read anew each time, as the view does).
bool IsPlatformAddress(const std::string& strUrl);

} // namespace webwhitelist
