#include "app/ReplayFileType.h"

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

namespace {

// Creates the folders of a POSIX path.
void MakeFolders(const std::string& strFile)
{
    for (size_t i = 1; i < strFile.size(); ++i) {
        if (strFile[i] == '/') mkdir(strFile.substr(0, i).c_str(), 0755);
    }
}

bool WriteIfDifferent(const std::string& strPath, const std::string& strText)
{
    std::vector<uint8_t> old;
    if (ReadAllBytesPosix(strPath, old, 1 << 20) && std::string(old.begin(), old.end()) == strText) return false;
    MakeFolders(strPath);
    return WriteAllBytesPosix(strPath, strText.data(), strText.size());
}

// A value of an Exec line: quoted, with the characters the desktop-entry rules escape.
std::string QuoteExec(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string XmlText(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

} // namespace

std::string GetXdgDataHome()
{
    if (const char* p = std::getenv("XDG_DATA_HOME"); p && *p) return p;
    const char* pHome = std::getenv("HOME");
    return std::string(pHome && *pHome ? pHome : "/tmp") + "/.local/share";
}

int WriteReplayFileType(const std::string& strPlatformDir)
{
    std::string strViewer;
    std::string strIcon;
    MapPath(strPlatformDir + "Tapeview.exe", strViewer);
    MapPath(strPlatformDir + "share\\Image\\common\\replayico.ico", strIcon);
    const std::string strDescription = GbkToUtf8("Zarvo存盘文件");
    const std::string strMime = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                            "  <mime-type type=\"") +
                                REPLAY_MIME_TYPE + "\">\n    <comment>" + XmlText(strDescription) +
                                "</comment>\n    <glob pattern=\"*.zrrep\"/>\n  </mime-type>\n</mime-info>\n";
    const std::string strDesktop = "[Desktop Entry]\nType=Application\nName=" + strDescription +
                                   "\nExec=" + QuoteExec(strViewer) + " %f\nIcon=" + strIcon +
                                   "\nMimeType=" + REPLAY_MIME_TYPE + ";\nNoDisplay=true\n";
    const std::string strBase = GetXdgDataHome() + "/";
    int n = 0;
    if (WriteIfDifferent(strBase + REPLAY_MIME_FILE, strMime)) ++n;
    if (WriteIfDifferent(strBase + REPLAY_DESKTOP_FILE, strDesktop)) ++n;
    return n;
}
