#pragma once
// The replay file type on the desktop: a shared-mime-info entry for "*.zrrep" and a .desktop file that opens such
// files with a replay viewer, both under XDG_DATA_HOME, and the viewer as the type's default application. Each file is
// written only when it is missing or says something else.

#include <string>

constexpr char REPLAY_MIME_TYPE[] = "application/x-zrreplay";
constexpr char REPLAY_MIME_FILE[] = "mime/packages/vesk-zrreplay.xml";
constexpr char REPLAY_DESKTOP_FILE[] = "applications/vesk-zrreplay.desktop";

constexpr char REPLAY_MIMEAPPS_FILE[] = "applications/mimeapps.list";

// strPlatformDir: the platform folder in Windows form; strViewer: the POSIX path of the program that opens the files,
// the platform folder's replay viewer when empty. Answers how many of the files were (re)written.
int WriteReplayFileType(const std::string& strPlatformDir, const std::string& strViewer = "");
// $XDG_DATA_HOME, else ~/.local/share.
std::string GetXdgDataHome();
