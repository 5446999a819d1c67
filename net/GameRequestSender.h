#pragma once
// This game's tier of the request sender: the application's one connection to the game server, with one operation
// per game request of the table. Each empties the error text, sends its fixed-size body and waits for the reply,
// and answers the reply's result code (10100 when none came back); the table changes only with the notification
// that answers it.

#include "net/CardRequestSender.h"

constexpr DWORD GAME_PLAY_CARDS_SIZE = 652;
constexpr DWORD GAME_GIVE_UP_SIZE = 484;
constexpr DWORD GAME_SWAP_BOTTOM_SIZE = 48;
constexpr DWORD GAME_PASS_CARDS_SIZE = 256;

class CGameRequestSender : public CCardRequestSender {
public:
    CGameRequestSender() = default;
    ~CGameRequestSender() override = default;

    // 19840340 give cards, 652 bytes.
    DWORD SendRequest19840340(CString& strError, const BYTE* pBody);
    // 19840342 give up, 484 bytes.
    DWORD SendRequest19840342(CString& strError, const BYTE* pBody);
    // 19840346 pass the beaten cards on, 256 bytes.
    DWORD SendRequest19840346(CString& strError, const BYTE* pBody);
    // 19840344 swap a 2 for the bottom card, 48 bytes.
    DWORD SendRequest19840344(CString& strError, const BYTE* pBody);
};
