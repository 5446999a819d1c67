#pragma once
// The replay file type on the desktop: a shared-mime-info entry for "*.zrrep" and a .desktop file that opens such
// files with the platform folder's replay viewer, both under XDG_DATA_HOME. Each file is written only when it is
// missing or says something else.

#include <string>

constexpr char REPLAY_MIME_TYPE[] = "application/x-zrreplay";
constexpr char REPLAY_MIME_FILE[] = "mime/packages/vesk-zrreplay.xml";
constexpr char REPLAY_DESKTOP_FILE[] = "applications/vesk-zrreplay.desktop";

// strPlatformDir: the platform folder in Windows form. Answers how many of the two files were (re)written.
int WriteReplayFileType(const std::string& strPlatformDir);
// $XDG_DATA_HOME, else ~/.local/share.
std::string GetXdgDataHome();
