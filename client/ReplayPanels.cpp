/*
 * Supplies the replay code with a panel factory and a file chooser, both handed over by
 * RegisterReplayPanels. The chooser runs zenity as a child process, reads its output through a
 * pipe to the end, collects its exit status and only then checks the path and converts it to
 * Windows form.
 */
#include "client/ReplayPanels.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameApp.h"
#include "app/services/LogFile.h"
#include "platform/base/Path.h"
#include "replay/CReplayPanelA.h"
#include "replay/CReplayPanelB.h"

// Passed on to zenity, which finds the desktop's display through it.
extern char** environ;

namespace {

// A path and its line end; anything longer is no answer of a file chooser.
constexpr size_t CHOOSER_ANSWER_MAX = 4096 + 2;

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    // The length is compared first, so the pointer cannot fall before the start of a short name.
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

} // namespace

ReplayChoice ChooseReplayFile(const CString& strStartFolder, CString& strPath)
{
    // Emptied first, so a result other than Chosen leaves no old path behind.
    strPath.Empty();
    std::string strFolder;
    MapPath(static_cast<const char*>(strStartFolder), strFolder);
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on descriptor
    // 1 lacks the flag and survives as its output.
    if (pipe2(fds, O_CLOEXEC) != 0) return ReplayChoice::None;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string strFilename = "--filename=" + strFolder;
    const char* argv[] = {"zenity", "--file-selection", "--file-filter=Rep file(*.zrrep) | *.zrrep",
                          strFilename.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading, or read would never see the end of the
    // output.
    close(fds[1]);
    std::string strOut;
    char buf[512];
    // Reading goes on after the limit so that the child does not block on a full pipe. The text
    // stops growing once it holds 4098 bytes, so it can reach 4097 + 512 = 4609 at most.
    for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
        if (strOut.size() < CHOOSER_ANSWER_MAX) strOut.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // No child was started, so there is none to wait for.
    if (rc != 0) return ReplayChoice::Unavailable;
    int status = 0;
    // A signal may interrupt the wait; it is repeated so that the child is reaped and status is
    // filled.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Cancelling the dialog gives a non-zero exit status and counts as no choice.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ReplayChoice::None;
    // The answer comes from another program: one absolute path of an existing replay file, or nothing.
    if (!strOut.empty() && strOut.back() == '\n') strOut.pop_back();
    struct stat st {};
    std::string strWindows;
    // With the line end removed, 4096 bytes is the longest path accepted. The explicit length 3
    // keeps the zero byte in the search set; a zero inside the answer would otherwise make stat
    // see a shorter path.
    if (strOut.empty() || strOut.size() >= CHOOSER_ANSWER_MAX - 1 || strOut[0] != '/' ||
        strOut.find_first_of(std::string("\n\r\0", 3)) != std::string::npos || !EndsWithNoCase(strOut, ".zrrep") ||
        stat(strOut.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ToWindowsPath(strOut, strWindows)) {
        ZebLogWrite("replay: the file chooser's answer is no replay file");
        return ReplayChoice::None;
    }
    strPath = strWindows.c_str();
    return ReplayChoice::Chosen;
}

CReplayPanelPort* CreateReplayPanel(BOOL bMatch)
{
    if (bMatch) return new CReplayPanelB(GetGameApp());
    return new CReplayPanelA(GetGameApp());
}

void RegisterReplayPanels()
{
    SetReplayPanelFactory(CreateReplayPanel);
    SetReplayFileChooser(ChooseReplayFile);
}
