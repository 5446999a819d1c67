#include "client/ReplayPanels.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameApp.h"
#include "platform/base/CodePage.h"
#include "platform/base/Path.h"
#include "replay/CReplayPanelA.h"
#include "replay/CReplayPanelB.h"

extern char** environ;

namespace {

// The desktop's own file chooser (zenity), run with an argument vector; nothing when it is not there.
CString ChooseReplayFile(const CString& strStartFolder)
{
    std::string strFolder;
    MapPath(static_cast<const char*>(strStartFolder), strFolder);
    int fds[2];
    if (pipe(fds) != 0) return CString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string strFilename = "--filename=" + strFolder;
    const char* argv[] = {"zenity", "--file-selection", "--file-filter=Rep file(*.zrrep) | *.zrrep",
                          strFilename.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string strOut;
    char buf[512];
    for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
        strOut.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    while (!strOut.empty() && (strOut.back() == '\n' || strOut.back() == '\r'))
        strOut.pop_back();
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || strOut.empty()) return CString();
    return CString(Utf8ToGbk(strOut).c_str());
}

} // namespace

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
