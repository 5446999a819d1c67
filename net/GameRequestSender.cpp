#include "net/GameRequestSender.h"

#include "net/RequestIds.h"

namespace {

constexpr DWORD REQ_PLAY_CARDS_ID = 19840340;
constexpr DWORD REQ_GIVE_UP_ID = 19840342;
constexpr DWORD REQ_SWAP_BOTTOM_ID = 19840344;
constexpr DWORD REQ_PASS_CARDS_ID = 19840346;

} // namespace

DWORD CGameRequestSender::SendRequest19840340(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_PLAY_CARDS_ID, pBody, GAME_PLAY_CARDS_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840342(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_GIVE_UP_ID, pBody, GAME_GIVE_UP_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840346(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_PASS_CARDS_ID, pBody, GAME_PASS_CARDS_SIZE) : RC_GAME_REQUEST_FAILED;
}

DWORD CGameRequestSender::SendRequest19840344(CString& strError, const BYTE* pBody)
{
    strError.Empty();
    return pBody ? SendWaited(strError, REQ_SWAP_BOTTOM_ID, pBody, GAME_SWAP_BOTTOM_SIZE) : RC_GAME_REQUEST_FAILED;
}
