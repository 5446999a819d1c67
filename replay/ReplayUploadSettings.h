#pragma once
// Where tournament replays are uploaded: section [FTP] of "ReplayUpload.ini" in the platform folder ("Server",
// "Port", "User", "Password", "TimeoutSeconds"). There is no built-in server or password: with no server set
// nothing is uploaded, and a file that others than its owner may read is not used, since it holds the password.

#include <cstdint>
#include <string>

constexpr char REPLAY_UPLOAD_SETTINGS_FILE[] = "ReplayUpload.ini";

struct ReplayUploadSettings {
    std::string strServer;
    uint32_t nPort = 21;
    std::string strUser;
    std::string strPassword;
    uint32_t nTimeoutSeconds = 30;
};

// strFile in Windows form. FALSE (and why, never the password) when there is nothing to upload to.
bool ReadReplayUploadSettings(const std::string& strFile, ReplayUploadSettings& out, std::string& strWhy);
