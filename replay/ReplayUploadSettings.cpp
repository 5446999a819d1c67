/*
 * Checks that the settings file exists and who may read it before taking any value from it, then
 * puts unusable numbers back to their defaults. On the first two refusals the output is untouched;
 * without a server it is already filled, so callers must go by the result.
 */
#include "replay/ReplayUploadSettings.h"

#include <sys/stat.h>

#include "platform/base/Path.h"
#include "platform/base/Profile.h"

bool ReadReplayUploadSettings(const std::string& strFile, ReplayUploadSettings& out, std::string& strWhy)
{
    std::string strPosix;
    struct stat st {};
    // stat needs the mapped POSIX path, while the profile calls below take the Windows form.
    if (!MapPath(strFile, strPosix) || stat(strPosix.c_str(), &st) != 0) {
        strWhy = "no upload settings";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        strWhy = "the upload settings may be read by others (mode " + std::to_string(st.st_mode & 0777) +
                 "); they must be the owner's alone";
        return false;
    }
    char sz[256] = {};
    auto text = [&](const char* pszKey) {
        sz[0] = 0;
        GetPrivateProfileString("FTP", pszKey, "", sz, sizeof sz, strFile.c_str());
        return std::string(sz);
    };
    out.strServer = text("Server");
    out.strUser = text("User");
    out.strPassword = text("Password");
    out.nPort = GetPrivateProfileInt("FTP", "Port", 21, strFile.c_str());
    out.nTimeoutSeconds = GetPrivateProfileInt("FTP", "TimeoutSeconds", 30, strFile.c_str());
    // Port 0 or 70000 becomes 21, and a timeout of 0 or 601 becomes 30.
    if (out.nPort == 0 || out.nPort > 65535) out.nPort = 21;
    if (out.nTimeoutSeconds == 0 || out.nTimeoutSeconds > 600) out.nTimeoutSeconds = 30;
    if (out.strServer.empty()) {
        strWhy = "no upload server is set";
        return false;
    }
    return true;
}
