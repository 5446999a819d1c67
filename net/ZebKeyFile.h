#pragma once
// The shared keys of the packet cipher and of the hall link. They are settings of the installation, read from a
// key file in the platform folder, never built into the program and never written to a log:
//
//     [Keys]
//     PacketCipherKey=<32 hex digits>
//     HallIpcKey=<32 hex digits>
//     AdvertDomainKey=<32 hex digits>   (the web view's list of allowed hosts, net/WhitelistFile.h)

#include <string>

#include "platform/base/Types.h"

class CZebKeyFile {
public:
    static constexpr char FILE_NAME[] = "VeskKeys.ini";
    static constexpr DWORD KEY_BYTES = 16;

    CZebKeyFile() = default;
    ~CZebKeyFile();
    CZebKeyFile(const CZebKeyFile&) = delete;
    CZebKeyFile& operator=(const CZebKeyFile&) = delete;

    // A missing file, a missing or malformed PacketCipherKey, or a malformed HallIpcKey fail with a text that
    // names the file and the setting, never a key.
    BOOL Load(const std::string& strPath, std::string& strError);
    // The key file of the platform folder.
    BOOL LoadFromPlatformFolder(std::string& strError);
    static std::string GetDefaultPath();
    // Parses the file's text; strSource names it in errors.
    BOOL Parse(const std::string& strText, const std::string& strSource, std::string& strError);

    BOOL HasPacketKey() const { return m_bPacketKey; }
    BOOL HasHallKey() const { return m_bHallKey; }
    const BYTE* GetPacketKey() const { return m_bPacketKey ? m_packetKey : nullptr; }
    const BYTE* GetHallKey() const { return m_bHallKey ? m_hallKey : nullptr; }

private:
    void Clear();

    BYTE m_packetKey[KEY_BYTES] = {};
    BYTE m_hallKey[KEY_BYTES] = {};
    BOOL m_bPacketKey = FALSE;
    BOOL m_bHallKey = FALSE;
};
