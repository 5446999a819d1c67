/*
 * Registers the replay type for the current user by building three texts in memory and writing
 * each to its file only when the file says something else. WriteReplayFileType drives the steps in
 * order: the type's package, a rebuild of the type database if that package was written, the
 * desktop entry, and last the default application. The default is merged into the user's existing
 * list, whose other lines stay. A run that finds everything in place writes nothing, starts no
 * tool and answers 0.
 */
#include "app/ReplayFileType.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

extern char** environ;

namespace {

// Creates the folders of a POSIX path.
void MakeFolders(const std::string& strFile)
{
    // Starts at 1 so that the leading slash gives no empty name, and makes only what stands before
    // a slash, never the file name: "/a/b/c.xml" makes "/a" and then "/a/b". A folder that exists
    // already just makes mkdir fail, which is ignored.
    for (size_t i = 1; i < strFile.size(); ++i) {
        if (strFile[i] == '/') mkdir(strFile.substr(0, i).c_str(), 0755);
    }
}

// True only when new text reached the disk: both an unchanged file and a failed write give false,
// so the caller's count holds successful writes alone.
bool WriteIfDifferent(const std::string& strPath, const std::string& strText)
{
    std::vector<uint8_t> old;
    if (ReadAllBytesPosix(strPath, old, 1 << 20) && std::string(old.begin(), old.end()) == strText) return false;
    MakeFolders(strPath);
    return WriteAllBytesPosix(strPath, strText.data(), strText.size());
}

// A value of an Exec line: as it is when it holds nothing the desktop-entry rules reserve (the generic xdg-open
// takes the first word as it stands), else quoted, with the characters those rules escape.
std::string QuoteExec(const std::string& s)
{
    // An empty value goes on to be quoted, since bare it would vanish from the line.
    if (!s.empty() && s.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        // Only these four need a backslash inside the quotes; a space or "&" is covered by the
        // quotes alone. The value a $b becomes "a \$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Quotes pass unchanged, so the result fits element text but not an attribute value.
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

// The desktop reads types from the database built out of the packages, not from the packages themselves.
void UpdateMimeDatabase(const std::string& strFolder)
{
    const char* argv[] = {"update-mime-database", strFolder.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's output and errors are discarded, so they don't mix with the program's own.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The wait reaps the child and holds the caller until the rebuild has ended. A tool that can't
    // be started is passed over.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0)
        waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

} // namespace

std::string GetXdgDataHome()
{
    // A variable that is set but empty counts as unset, here and for HOME.
    if (const char* p = std::getenv("XDG_DATA_HOME"); p && *p) return p;
    const char* pHome = std::getenv("HOME");
    return std::string(pHome && *pHome ? pHome : "/tmp") + "/.local/share";
}

// The file's text with the type's default set to the entry, the other lines kept.
static std::string WithDefaultEntry(const std::string& strOld)
{
    // The 13 characters dropped are "applications/", as the list names an entry by its file name:
    // "application/x-zrreplay=vesk-zrreplay.desktop".
    const std::string strLine = std::string(REPLAY_MIME_TYPE) + "=" + std::string(REPLAY_DESKTOP_FILE).substr(13);
    std::string strOut;
    bool bInDefaults = false, bDone = false, bHasSection = false;
    size_t nAt = 0;
    while (nAt < strOld.size()) {
        size_t nEnd = strOld.find('\n', nAt);
        if (nEnd == std::string::npos) nEnd = strOld.size();
        const std::string line = strOld.substr(nAt, nEnd - nAt);
        nAt = nEnd + 1;
        if (!line.empty() && line[0] == '[') {
            // The next section's header ends the defaults, so the entry goes in just before it.
            // bDone keeps it to one entry even if the section occurs twice.
            if (bInDefaults && !bDone) {
                strOut += strLine + "\n";
                bDone = true;
            }
            bInDefaults = line == "[Default Applications]";
            bHasSection = bHasSection || bInDefaults;
        } else if (bInDefaults && line.rfind(std::string(REPLAY_MIME_TYPE) + "=", 0) == 0) {
            // Drops earlier defaults of this type, duplicates too. The same key in another section
            // is kept.
            continue;
        }
        strOut += line + "\n";
    }
    // Reached with bDone unset when the defaults are the last section or absent; only in the
    // second case is a header added first. Running the result through again gives the same text.
    if (!bHasSection) strOut += "[Default Applications]\n";
    if (!bDone) strOut += strLine + "\n";
    return strOut;
}

int WriteReplayFileType(const std::string& strPlatformDir, const std::string& strViewerPath)
{
    std::string strViewer = strViewerPath;
    std::string strIcon;
    if (strViewer.empty()) MapPath(strPlatformDir + "Tapeview.exe", strViewer);
    MapPath(strPlatformDir + "share\\Image\\common\\replayico.ico", strIcon);
    const std::string strDescription = GbkToUtf8("Zarvo存盘文件");
    const std::string strMime = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                            "  <mime-type type=\"") +
                                REPLAY_MIME_TYPE + "\">\n    <comment>" + XmlText(strDescription) +
                                "</comment>\n    <magic priority=\"50\"><match type=\"string\" value=\"ZrRep\" offset=\"0\"/></magic>\n"
                                "    <glob pattern=\"*.zrrep\"/>\n  </mime-type>\n</mime-info>\n";
    const std::string strDesktop = "[Desktop Entry]\nType=Application\nName=" + strDescription +
                                   "\nExec=" + QuoteExec(strViewer) + " %f\nIcon=" + strIcon +
                                   "\nMimeType=" + REPLAY_MIME_TYPE + ";\nNoDisplay=true\n";
    const std::string strBase = GetXdgDataHome() + "/";
    int n = 0;
    // The package must be on disk before the rebuild, which reads it.
    if (WriteIfDifferent(strBase + REPLAY_MIME_FILE, strMime)) {
        ++n;
        UpdateMimeDatabase(strBase + "mime");
    }
    if (WriteIfDifferent(strBase + REPLAY_DESKTOP_FILE, strDesktop)) ++n;
    std::vector<uint8_t> old;
    // Without a list yet, old is empty and the merged text is just the header and the entry.
    ReadAllBytesPosix(strBase + REPLAY_MIMEAPPS_FILE, old, 1 << 20);
    if (WriteIfDifferent(strBase + REPLAY_MIMEAPPS_FILE, WithDefaultEntry(std::string(old.begin(), old.end())))) ++n;
    return n;
}
