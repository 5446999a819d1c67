#include "net/GameRequestSender.h"

#include "net/RequestIds.h"

DWORD CGameRequestSender::SendRequest19840340(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_PLAY_CARDS, pBody, GAME_PLAY_CARDS_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840342(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_GIVE_UP, pBody, GAME_GIVE_UP_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840346(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_PASS_CARDS, pBody, GAME_PASS_CARDS_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840344(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_SWAP_BOTTOM, pBody, GAME_SWAP_BOTTOM_SIZE) : RC_GAME_REQUEST_FAILED;
}
