/*
 * Turns one connection's raw bytes into server requests. Feed adds the bytes to the session's
 * buffer, waits for the greeting when the options ask for one, then lets the session reassemble
 * fragments and the codec decode each complete message. What does not fit a unit yet stays in the
 * session, so a request may arrive over several calls, which must come in stream order.
 */
#include "peers/server/ServerReceiver.h"

#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/NetMessage.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

ServerReceiver::ServerReceiver(DWORD dwSocket, DWORD dwConnectionId, const ServerOptions& options)
    : m_dwConnectionId(dwConnectionId), m_options(options), m_session(dwSocket, dwConnectionId),
      m_bGreeted(!options.bRequireGreeting),
      m_codec(m_options.key, 128, m_options.dwCipherFlags, m_options.dwCompressFlags)
{
}

ServerReceiver::Report ServerReceiver::Feed(const BYTE* pBytes, size_t nLength, std::vector<ServerRequest>& requests)
{
    Report report;
    CZebBuffer& received = m_session.GetReceiveBuffer();
    if (nLength && !received.Append(pBytes, nLength)) {
        report.bDrop = true;
        report.strReason = "out of memory for its requests";
        return report;
    }
    if (!m_bGreeted) {
        // Too few bytes for a greeting is no error: they stay buffered until the next Feed.
        if (received.GetSize() < 4 + GREETING_LENGTH) return report;
        if (!CZebFraming::IsGreeting(received.GetData(), 4 + GREETING_LENGTH)) {
            report.bDrop = true;
            report.strReason = "sent no greeting";
            return report;
        }
        received.Discard(4 + GREETING_LENGTH);
        m_bGreeted = report.bGreeted = true;
    }
    std::vector<AssembledMessage> done;
    m_session.ProcessReceived(done, &report.nBadUnits);
    for (AssembledMessage& message : done) {
        if (message.dwType != FRAGMENT_TYPE_MESSAGE) continue;
        NetPacketHead head{};
        std::unique_ptr<NetMessage> pMessage;
        if (!CZebFraming::DecodeMessage(message.buffer.GetData(), message.buffer.GetSize(), m_codec, head, pMessage,
                                        nullptr)) {
            ++report.nUndecodable;
            continue;
        }
        ServerRequest request;
        request.dwConnectionId = m_dwConnectionId;
        request.dwMessageId = pMessage->GetId();
        request.dwSequence = head.dwSequence;
        request.bNeedReply = head.dwNeedReply ? TRUE : FALSE;
        // The body is copied because pMessage ends with this pass of the loop.
        request.body.assign(pMessage->pBody, pMessage->pBody + pMessage->dwBodyLength);
        requests.push_back(std::move(request));
    }
    // Looked at last, so requests completed before the stream broke are still handed over along
    // with the drop.
    if (m_session.IsDesynchronised()) {
        report.bDrop = true;
        report.strReason = "its stream cannot be followed";
    }
    return report;
}
