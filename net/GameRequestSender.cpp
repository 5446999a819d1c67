/*
 * Sends the table's game requests and hands back the result code of the wait for the reply. The
 * typed functions empty the caller's error text and pass their record with its request id to
 * SendWaited. The byte-pointer functions go through SendFromBytes, which fills the matching record
 * from raw bytes and calls the typed form through a member pointer, so both ways end in the same
 * send.
 */
#include "net/GameRequestSender.h"

#include <cstring>

namespace {

// A record's bytes at pBody sent by the typed form; 10100 without them.
template <class T>
DWORD SendFromBytes(CGameRequestSender& sender, DWORD (CGameRequestSender::*pfnSend)(CString&, const T&),
                    CString& strError, const BYTE* pBody)
{
    // A null pointer is answered before the typed form runs, so strError keeps the text it had.
    if (!pBody) return RC_GAME_REQUEST_FAILED;
    T body;
    // Copied rather than cast, so pBody needs no alignment. No length comes with it: sizeof(T)
    // bytes must be readable there.
    std::memcpy(&body, pBody, sizeof(body));
    return (sender.*pfnSend)(strError, body);
}

} // namespace

DWORD CGameRequestSender::SendPlayCards(CString& strError, const PlayCardsBody& body)
{
    strError.Empty();
    return SendWaited(strError, REQ_PLAY_CARDS, body);
}

DWORD CGameRequestSender::SendGiveUp(CString& strError, const GiveUpBody& body)
{
    strError.Empty();
    return SendWaited(strError, REQ_GIVE_UP, body);
}

DWORD CGameRequestSender::SendPassCards(CString& strError, const PassCardsBody& body)
{
    strError.Empty();
    return SendWaited(strError, REQ_PASS_CARDS, body);
}

DWORD CGameRequestSender::SendSwapBottom(CString& strError, const SwapBottomBody& body)
{
    strError.Empty();
    return SendWaited(strError, REQ_SWAP_BOTTOM, body);
}

DWORD CGameRequestSender::SendRequest19840340(CString& strError, const BYTE* pBody)
{
    return SendFromBytes(*this, &CGameRequestSender::SendPlayCards, strError, pBody);
}

DWORD CGameRequestSender::SendRequest19840342(CString& strError, const BYTE* pBody)
{
    return SendFromBytes(*this, &CGameRequestSender::SendGiveUp, strError, pBody);
}

DWORD CGameRequestSender::SendRequest19840346(CString& strError, const BYTE* pBody)
{
    return SendFromBytes(*this, &CGameRequestSender::SendPassCards, strError, pBody);
}

DWORD CGameRequestSender::SendRequest19840344(CString& strError, const BYTE* pBody)
{
    return SendFromBytes(*this, &CGameRequestSender::SendSwapBottom, strError, pBody);
}
