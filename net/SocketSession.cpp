/*
 * Cuts framed buffers into numbered units for sending and reassembles received units into whole
 * messages. For sending, both builders share one walk over the [length][chunk] records. For
 * receiving, the caller appends raw bytes to the receive buffer and calls ProcessReceived, which
 * checks each unit and routes it by type to the notification or the response state; the last
 * fragment moves the message to the output. BeginResponse must run before the request leaves, or
 * its reply matches no expected sequence. Only the response state is locked, so ProcessReceived
 * must not run on two threads at once.
 */
#include "net/SocketSession.h"

#include <cstring>

#include "net/CodecStageHeader.h"
#include "net/NetMessage.h"
#include "net/WireBytes.h"
#include "net/ZebFraming.h"

namespace {

// The assembled form holds a 16-byte head and a 4-byte length per chunk beside the encoded bytes.
constexpr size_t MAX_ASSEMBLED = CODEC_MAX_MESSAGE + CODEC_MAX_MESSAGE / 100;

// Moves the buffer out, so the callers reset their reassembly state right afterwards.
void Complete(DWORD dwType, DWORD dwSequence, CZebBuffer& buffer, std::vector<AssembledMessage>& out)
{
    AssembledMessage done;
    done.dwType = dwType;
    done.dwSequence = dwSequence;
    done.buffer = std::move(buffer);
    out.push_back(std::move(done));
}

} // namespace

SocketSession::SocketSession(DWORD dwSocket, DWORD dwConnectionId)
    : m_dwSocket(dwSocket), m_dwConnectionId(dwConnectionId)
{
}

// On FALSE the list may still hold the units cut before the bad record, so the caller must not
// send them.
BOOL SocketSession::BuildUnits(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                               std::vector<CZebBuffer>& units)
{
    units.clear();
    return AppendUnits(framed, dwType, nSequence, bNeedReply, bCrc, nullptr, &units);
}

BOOL SocketSession::BuildWire(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                              CZebBuffer& wire)
{
    wire.Reset();
    return AppendUnits(framed, dwType, nSequence, bNeedReply, bCrc, &wire, nullptr);
}

// Each record becomes one unit: length word, header, then the record with its own length. Chunks
// of 100 and 20 bytes make a framed size of 128: the first unit leaves 24 bytes and is not last,
// the second leaves 0 and is.
BOOL SocketSession::AppendUnits(const CZebBuffer& framed, DWORD dwType, LONG nSequence, BOOL bNeedReply, BOOL bCrc,
                                CZebBuffer* pWire, std::vector<CZebBuffer>* pUnits)
{
    FragmentHeader header{};
    header.dwType = dwType;
    header.dwNeedReply = bNeedReply ? 1 : 0;
    header.dwSequence = static_cast<DWORD>(nSequence);
    const BYTE* p = framed.GetData();
    size_t nSize = framed.GetSize();
    size_t nPos = 0;
    DWORD dwIndex = 0;
    while (nPos + 4 <= nSize) {
        DWORD n = ReadLE32(p + nPos);
        // The loop condition guarantees nPos + 4 <= nSize, so the subtraction cannot wrap.
        if (n == 0 || n > FRAGMENT_CHUNK_LIMIT || n > nSize - nPos - 4) return FALSE;
        // This number runs on across all messages of the connection, while dwIndex restarts at 1
        // for each message.
        header.dwFragmentCount = static_cast<DWORD>(++m_nFragmentCounter);
        header.dwIndex = ++dwIndex;
        // Fewer than 5 bytes cannot hold another length word with a non-empty chunk.
        header.dwLast = (nSize - (nPos + 4 + n) < 5) ? 1 : 0;
        header.dwCrcFlag = 0;
        header.dwCrc = 0;
        CZebBuffer own;
        CZebBuffer& unit = pWire ? *pWire : own;
        // In wire mode the buffer already holds earlier units; the offset limits the CRC to this
        // one.
        const size_t nStart = unit.GetSize();
        DWORD L = n + FRAGMENT_OVERHEAD;
        if (!unit.Append(&L, 4) || !unit.Append(&header, sizeof(header)) || !unit.Append(p + nPos, 4 + n))
            return FALSE;
        if (bCrc) CZebFraming::ApplyCrc(unit.GetData(nStart), unit.GetSize() - nStart);
        if (!pWire) pUnits->push_back(std::move(own));
        nPos += 4 + n;
    }
    return dwIndex > 0;
}

void SocketSession::BeginResponse(LONG nSequence)
{
    // Clearing sets the expected sequence to 0, so the new one is stored after it. Fragments still
    // arriving for an earlier request then count as late.
    std::lock_guard<std::mutex> lock(m_fragmentLock);
    ClearResponse();
    m_nExpectedSequence = nSequence;
}

BOOL SocketSession::ProcessReceived(std::vector<AssembledMessage>& out, size_t* pnFailed)
{
    if (pnFailed) *pnFailed = 0;
    // The failure was counted when the stream broke; later reads are discarded without reporting
    // it again.
    if (m_bDesynchronised) {
        m_receive.Reset();
        return TRUE;
    }
    // Every complete unit is taken: one that fails is dropped and reported, and the units behind it, already
    // here, are not left waiting for bytes that may never come.
    size_t nFailed = 0;
    while (m_receive.GetSize() > 4) {
        LONG L = static_cast<LONG>(ReadLE32(m_receive.GetData()));
        // Checked before waiting for the unit: a huge or negative length would never end or never fit.
        if (!CZebFraming::IsLengthBounded(L)) {
            m_bDesynchronised = true;
            m_receive.Reset();
            ++nFailed;
            break;
        }
        // The length word does not count itself: L = 60 means a 64-byte unit. With only 50 bytes
        // held, the loop stops and leaves them for the next read.
        size_t nUnit = static_cast<size_t>(L) + 4;
        if (m_receive.GetSize() < nUnit) break;
        BYTE* pUnit = m_receive.GetData();
        UnitCheck check = CZebFraming::CheckUnit(pUnit, nUnit);
        BOOL bOk = TRUE;
        // A result other than Reject or Pass drops the unit without counting a failure.
        if (check == UnitCheck::Reject)
            bOk = FALSE;
        else if (check == UnitCheck::Pass)
            bOk = OnFragment(pUnit, nUnit, out);
        // Discarded only now, because pUnit points into the receive buffer while the fragment is
        // copied.
        m_receive.Discard(nUnit);
        if (!bOk) ++nFailed;
    }
    if (pnFailed) *pnFailed = nFailed;
    return nFailed == 0;
}

BOOL SocketSession::OnFragment(const BYTE* pUnit, size_t nUnitLength, std::vector<AssembledMessage>& out)
{
    FragmentHeader header = CZebFraming::ReadHeader(pUnit);
    if (header.dwType != FRAGMENT_TYPE_MESSAGE && header.dwType != FRAGMENT_TYPE_RESPONSE) return FALSE;
    // Zero must be refused because the reassembly state uses sequence 0 for "no message in
    // progress".
    if (static_cast<LONG>(header.dwSequence) <= 0 || static_cast<LONG>(header.dwIndex) <= 0) return FALSE;
    // The chunk length word must agree with the unit; the receiver never reads past what it holds.
    if (ReadLE32(pUnit + UNIT_CHUNK_LENGTH_OFFSET) != nUnitLength - UNIT_CHUNK_OFFSET) return FALSE;
    if (header.dwType == FRAGMENT_TYPE_MESSAGE) return OnMessageFragment(header, pUnit, out);
    return OnResponseFragment(header, pUnit, out);
}

// The first fragment restarts the buffer with the packet head; later ones add only their length
// word and chunk. On FALSE the caller clears its state, since the message can no longer be
// completed.
BOOL SocketSession::AppendFragment(CZebBuffer& buffer, const FragmentHeader& header, const BYTE* pUnit)
{
    DWORD n = ReadLE32(pUnit + UNIT_CHUNK_LENGTH_OFFSET);
    if (header.dwIndex == 1) {
        buffer.Reset();
        NetPacketHead head{m_dwSocket, header.dwSequence, header.dwNeedReply, m_dwConnectionId};
        buffer.Append(&head, sizeof(head));
    }
    if (buffer.GetSize() + 4 + n > MAX_ASSEMBLED) return FALSE;
    return buffer.Append(pUnit + UNIT_CHUNK_LENGTH_OFFSET, 4 + n);
}

// Takes no lock itself: the callers already hold the mutex, which is not recursive.
void SocketSession::ClearResponse()
{
    m_nExpectedSequence = 0;
    m_nResponseIndex = 0;
    m_response.Reset();
}

void SocketSession::ClearNotification()
{
    m_nNotificationSequence = 0;
    m_nNotificationIndex = 0;
    m_notification.Reset();
}

BOOL SocketSession::OnMessageFragment(const FragmentHeader& header, const BYTE* pUnit,
                                      std::vector<AssembledMessage>& out)
{
    LONG nSequence = static_cast<LONG>(header.dwSequence);
    LONG nIndex = static_cast<LONG>(header.dwIndex);
    // A broken message is dropped without a report, as is an oversize one.
    if (m_nNotificationSequence == 0) {
        // Without a message in progress, a higher index is the remainder of one already dropped.
        if (nIndex != 1) return TRUE;
        m_nNotificationSequence = nSequence;
    } else if (nSequence != m_nNotificationSequence || nIndex != m_nNotificationIndex + 1) {
        ClearNotification();
        return TRUE;
    }
    if (!AppendFragment(m_notification, header, pUnit)) {
        ClearNotification();
        return TRUE;
    }
    m_nNotificationIndex = nIndex;
    if (header.dwLast) {
        Complete(FRAGMENT_TYPE_MESSAGE, header.dwSequence, m_notification, out);
        ClearNotification();
    }
    return TRUE;
}

BOOL SocketSession::OnResponseFragment(const FragmentHeader& header, const BYTE* pUnit,
                                       std::vector<AssembledMessage>& out)
{
    std::lock_guard<std::mutex> lock(m_fragmentLock);
    LONG nSequence = static_cast<LONG>(header.dwSequence);
    LONG nIndex = static_cast<LONG>(header.dwIndex);
    // The expected sequence is 0 while no reply is awaited, which no accepted fragment can match.
    if (nSequence != m_nExpectedSequence) {
        // A response to a sequence we issued but no longer wait for (late, duplicate, or for a message that
        // wanted none) is dropped; one for a sequence never issued is a protocol error.
        if (nSequence <= m_nMessageCounter.load()) return TRUE;
        ClearResponse();
        return FALSE;
    }
    // A repeated fragment is harmless, but a gap ends the reply: after 1 and 2, a second 2 is
    // ignored, while 4 clears the state and fails.
    if (nIndex <= m_nResponseIndex) return TRUE;
    if (nIndex > m_nResponseIndex + 1 || !AppendFragment(m_response, header, pUnit)) {
        ClearResponse();
        return FALSE;
    }
    m_nResponseIndex = nIndex;
    if (header.dwLast) {
        Complete(FRAGMENT_TYPE_RESPONSE, header.dwSequence, m_response, out);
        // This also disarms the wait, so a repeat of the last fragment is handled as a late
        // response.
        ClearResponse();
    }
    return TRUE;
}
