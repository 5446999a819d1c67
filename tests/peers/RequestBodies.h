#pragma once
// Request bodies as the client lays them out, word by word at their offsets (never through the server's own
// records), and the choice of one legal action from a table state, for tests that play as a person.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/rules/CardModel.h"
#include "game/rules/PlayLegality.h"
#include "peers/NotificationReader.h"

namespace requests {

using Body = std::vector<BYTE>;

inline void Put(Body& b, size_t offset, int32_t v)
{
    if (b.size() < offset + 4) b.resize(offset + 4);
    std::memcpy(b.data() + offset, &v, 4);
}

struct Identity {
    int32_t nUserId, nRoomId, nTableNo, nChair;
};

inline Body WithIdentity(size_t n, const Identity& id)
{
    Body b(n, 0);
    Put(b, 0, id.nUserId);
    Put(b, 4, id.nRoomId);
    Put(b, 8, id.nTableNo);
    Put(b, 12, id.nChair);
    return b;
}

inline Body Login(const Identity& id, int32_t nLookOn = 0)
{
    Body b(108, 0);
    Put(b, 0, id.nUserId);
    Put(b, 8, 7); // game id
    Put(b, 12, id.nRoomId);
    Put(b, 16, id.nTableNo);
    Put(b, 20, id.nChair);
    Put(b, 56, nLookOn);
    return b;
}

// 221080: the 64-byte head and the card.
inline Body CardPlay(const Identity& id, int32_t nCard)
{
    Body b = WithIdentity(68, id);
    Put(b, 16, (id.nChair + 3) % 4);
    Put(b, 48, 1); // single
    Put(b, 52, 1); // its mask
    Put(b, 60, 1); // one card
    Put(b, 64, nCard);
    return b;
}

// 223000: chair before table number.
inline Body EndTurn(const Identity& id, int32_t nLastCardChair)
{
    Body b(56, 0);
    Put(b, 0, id.nUserId);
    Put(b, 4, id.nRoomId);
    Put(b, 8, id.nChair);
    Put(b, 12, id.nTableNo);
    Put(b, 16, nLastCardChair);
    return b;
}

inline void MinusOnes(Body& b, size_t offset, int n)
{
    for (int i = 0; i < n; i++)
        Put(b, offset + 4 * static_cast<size_t>(i), -1);
}

inline Body GiveCards(const Identity& id, const std::vector<int32_t>& cards)
{
    Body b = WithIdentity(652, id);
    for (size_t o : {44, 48, 52, 56, 60, 64})
        Put(b, o, -1);
    MinusOnes(b, 72, 54);
    MinusOnes(b, 288, 32);
    Put(b, 416, static_cast<int32_t>(cards.size()));
    MinusOnes(b, 420, 54);
    for (size_t i = 0; i < cards.size(); i++)
        Put(b, 420 + 4 * i, cards[i]);
    return b;
}

inline Body GiveUp(const Identity& id)
{
    Body b = WithIdentity(484, id);
    for (size_t o : {44, 48, 52, 56, 60, 116})
        Put(b, o, -1);
    MinusOnes(b, 68, 12);
    MinusOnes(b, 124, 54);
    MinusOnes(b, 340, 32);
    return b;
}

inline Body SwapBottom(const Identity& id, int32_t nCard, int32_t nSecondsLeft)
{
    Body b = WithIdentity(48, id);
    Put(b, 16, nCard);
    Put(b, 24, -1);
    Put(b, 28, nSecondsLeft);
    return b;
}

inline Body PassCards(const Identity& id)
{
    Body b = WithIdentity(256, id);
    for (size_t o : {40, 44, 48, 52, 56})
        Put(b, o, -1);
    MinusOnes(b, 64, 12);
    MinusOnes(b, 112, 32);
    return b;
}

// 201220: the match entry record (user, game, room; the machine id and the rest zero).
inline Body MatchEntry(int32_t nUserId, int32_t nRoomId)
{
    Body b(176, 0);
    Put(b, 0, nUserId);
    Put(b, 8, 7);
    Put(b, 16, nRoomId);
    Put(b, 20, -1);
    Put(b, 24, -1);
    return b;
}

// 201231 and 201232: user, game, room.
inline Body MatchSign(int32_t nUserId, int32_t nRoomId)
{
    Body b(56, 0);
    Put(b, 0, nUserId);
    Put(b, 4, 7);
    Put(b, 8, nRoomId);
    return b;
}

// 201221: user, match, room, room word.
inline Body MatchReady(int32_t nUserId, int32_t nRoomId)
{
    Body b(32, 0);
    Put(b, 0, nUserId);
    Put(b, 8, nRoomId);
    return b;
}

// 201230: room, user, the user asked about.
inline Body MatchDetail(int32_t nRoomId, int32_t nUserId, int32_t nTarget)
{
    Body b(32, 0);
    Put(b, 0, nRoomId);
    Put(b, 4, nUserId);
    Put(b, 8, nTarget);
    return b;
}

struct Action {
    DWORD dwId = 0;
    Body body;
    int32_t nCard = -1; // the card laid, for 221080
};

// One legal action of the chair whose turn the table state says it is: lay a card that may be laid, else end the
// turn; give up while giving; pass while closing.
inline Action ChooseAction(const reader::TableState& s, const Identity& id)
{
    Action a;
    if (s.nStatus & 0x80) {
        a.dwId = 19840342;
        a.body = GiveUp(id);
        return a;
    }
    if (s.nStatus & 0x800) {
        a.dwId = 19840346;
        a.body = PassCards(id);
        return a;
    }
    int32_t table[54];
    std::fill(std::begin(table), std::end(table), -1);
    std::copy(s.tableList.begin(), s.tableList.end(), table);
    int nTrump = s.nBodyFlipped >= 0 ? GetCardSuit(s.nBodyFlipped, 0) : SUIT_JOKER;
    for (const reader::CardRecord& r : s.cards) {
        if (r.nStatus != 1 || r.nOwner != id.nChair || r.nCard < 0) continue;
        int32_t one[1] = {r.nCard};
        bool bOk = s.nLastChair == -1 ? IsSingleCard(one, 1) == 1
                                      : CanBeatCard(table, 54, one, 1, s.nAttackerTurn, nTrump) == 1;
        if (bOk) {
            a.dwId = 221080;
            a.nCard = r.nCard;
            a.body = CardPlay(id, r.nCard);
            return a;
        }
    }
    a.dwId = 223000;
    a.body = EndTurn(id, s.nLastChair);
    return a;
}

// The safe box's open or challenge request of a user; n other than 76 for a body of the wrong size.
inline Body SafeBoxOpen(int32_t nUserId, size_t n = 76)
{
    Body b(n, 0);
    Put(b, 0, nUserId);
    Put(b, 4, 7);
    return b;
}

// A safe-box deposit (bSave) or take of nAmount with the challenge's result nKey; n other than 112 for a body of
// the wrong size.
inline Body SafeBoxTransfer(const Identity& id, int32_t nAmount, int32_t nKey, bool bSave, size_t n = 112)
{
    Body b(n, 0);
    Put(b, 0, id.nUserId);
    Put(b, 4, 7);
    Put(b, 8, id.nRoomId);
    Put(b, 12, id.nTableNo);
    Put(b, 16, id.nChair);
    Put(b, 20, nAmount);
    Put(b, 24, nKey);
    Put(b, 84, bSave ? 1 : 0);
    if (b.size() != n) b.resize(n);
    return b;
}

} // namespace requests
