#pragma once
// The stand-in game server and its transport in this process, behind a header of their own: the server's wire
// records and the client's share names.

#include <memory>
#include <string>

#include "platform/base/Types.h"

class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    // Seeded and quick to think, on a free port of 127.0.0.1.
    bool Start(const BYTE* pKey16, std::string* pError);
    void Stop();
    UINT GetPort() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_pParts;
};
