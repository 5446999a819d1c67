#pragma once
// The names of saved replays. The game name comes from the hall's command line and the match name from the
// server, so each is made safe before it becomes part of a path: it can neither leave the replays folder nor
// name what the file system refuses.

#include <string>

// The text with every separator, reserved and control character replaced by '_', stepping over GBK double-byte
// characters (whose trail byte may be '\\'), with leading and trailing dots and spaces removed; "_" when nothing
// is left.
std::string SafePathComponent(const char* pszText);
// folder + stem + ".zrrep"; when that file exists, the first of stem + "_2", "_3", ... that does not, so that two
// games saved in one second keep both files.
std::string UnusedReplayPath(const std::string& strFolder, const std::string& strStem);
