#pragma once
// The per-connection state of the framing: counters, the receive buffer and the reassembly of
// own-initiative messages (type 1) and responses (type 2). Socket-free; the client and the stand-in
// server both drive it.

#include <atomic>
#include <mutex>
#include <vector>

#include "net/FragmentHeader.h"
#include "net/ZebBuffer.h"
#include "platform/base/Types.h"

// A completed message: [NetPacketHead][u32 n][chunk]... as the decoder reads it.
struct AssembledMessage {
    DWORD dwType = 0;
    DWORD dwSequence = 0;
    CZebBuffer buffer;
};

class SocketSession {
public:
    SocketSession(DWORD dwSocket, DWORD dwConnectionId);
    virtual ~SocketSession() = default;
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    DWORD GetSocket() const { return m_dwSocket; }
    DWORD GetConnectionId() const { return m_dwConnectionId; }

    // Sending. The sequence of a new own-initiative message; a response reuses its request's.
    LONG NextSequence() { return ++m_nMessageCounter; }
    // Cuts a framed buffer into finished units (CRC applied when bCrc). Fails on a chunk record that lies.
    BOOL BuildUnits(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                    std::vector<CZebBuffer>& units);
    // The same units one behind the other in one buffer, as they go out in one send.
    BOOL BuildWire(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                   CZebBuffer& wire);
    // Arms the response state before the request's first fragment leaves.
    void BeginResponse(LONG nSequence);

    // Receiving: append raw bytes, then process every complete unit. FALSE = some unit failed and the read
    // counts as failed (the connection reports an error); completed messages are appended to `out` either way.
    CZebBuffer& GetReceiveBuffer() { return m_receive; }
    BOOL ProcessReceived(std::vector<AssembledMessage>& out, size_t* pnFailed = nullptr);
    // Set after a length word that cannot be followed: the rest of the stream is dropped.
    bool IsDesynchronised() const { return m_bDesynchronised; }

    std::atomic<LONG> m_nClosing{0};

private:
    // Appends each unit to *pWire, or as a buffer of its own to *pUnits.
    BOOL AppendUnits(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                     CZebBuffer* pWire, std::vector<CZebBuffer>* pUnits);
    BOOL OnFragment(const BYTE* pUnit, size_t nUnitLength, std::vector<AssembledMessage>& out);
    BOOL OnMessageFragment(const FragmentHeader& header, const BYTE* pUnit, std::vector<AssembledMessage>& out);
    BOOL OnResponseFragment(const FragmentHeader& header, const BYTE* pUnit, std::vector<AssembledMessage>& out);
    BOOL AppendFragment(CZebBuffer& buffer, const FragmentHeader& header, const BYTE* pUnit);
    void ClearNotification();
    // Under m_fragmentLock.
    void ClearResponse();

    DWORD m_dwSocket;
    DWORD m_dwConnectionId;
    std::atomic<LONG> m_nMessageCounter{0};
    std::atomic<LONG> m_nFragmentCounter{0};

    CZebBuffer m_receive;
    bool m_bDesynchronised = false;

    CZebBuffer m_notification;
    LONG m_nNotificationSequence = 0;
    LONG m_nNotificationIndex = 0;

    std::mutex m_fragmentLock;
    CZebBuffer m_response;
    LONG m_nExpectedSequence = 0;
    LONG m_nResponseIndex = 0;
};
