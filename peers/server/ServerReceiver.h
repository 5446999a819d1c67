#pragma once
// What one connection's received bytes come to: the greeting first, then requests by the same framing rules as
// the client's. Socket-free, so that the transport, its tests and the fuzz targets run one piece of code.

#include <string>
#include <vector>

#include "net/SocketSession.h"
#include "net/ZebPacketCodec.h"
#include "peers/server/ServerTransport.h"
#include "platform/base/Types.h"

class ServerReceiver {
public:
    ServerReceiver(DWORD dwSocket, DWORD dwConnectionId, const ServerOptions& options);

    // What one Feed found besides the requests.
    struct Report {
        bool bGreeted = false;   // the greeting arrived with these bytes
        bool bDrop = false;      // the connection must go: strReason says why
        size_t nBadUnits = 0;    // units refused by the framing rules
        size_t nUndecodable = 0; // complete messages the codec refused
        std::string strReason;
    };

    // Takes received bytes and appends the requests they complete, in order.
    Report Feed(const BYTE* pBytes, size_t nLength, std::vector<ServerRequest>& requests);
    bool IsGreeted() const { return m_bGreeted; }
    // The sending side of the connection's framing: sequences and fragment counters.
    SocketSession& GetSession() { return m_session; }

private:
    DWORD m_dwConnectionId;
    ServerOptions m_options;
    SocketSession m_session;
    bool m_bGreeted;
    // Kept for the connection's life, and with it the cipher's key schedule.
    CZebPacketCodec m_codec;
};
