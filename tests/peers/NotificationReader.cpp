/*
 * Turns raw notification bodies into plain structs that tests can compare, taking the fields from
 * fixed byte offsets. The public readers reset the output first, then refuse a body that is too
 * short, and only then fill it, so after a false return no value of an earlier body remains. They
 * rest on Word, which reads one 32-bit integer, and List, which reads a run of integers ended by
 * -1. The helpers for refills, places and roles take their offsets as arguments because the same
 * group can sit at different places in different notifications. No state is kept between calls.
 */
#include "peers/NotificationReader.h"

#include <cstring>

namespace reader {

namespace {

// Each chair has a fixed row of 8 words, 32 bytes, so with rows at 336 chair 2 starts at 400 and
// the block ends at 464. A row with fewer than 8 cards ends at its first -1.
void ReadRefill(const Body& b, size_t sprite, size_t chair, size_t rows, Refill& out)
{
    out.nSprite = Word(b, sprite);
    out.nFirstChair = Word(b, chair);
    for (int c = 0; c < CHAIRS; c++)
        out.rows[c] = List(b, rows + 32 * static_cast<size_t>(c), 8);
}

// pOut must have room for CHAIRS ints; the words lie side by side in chair order.
void ReadPlaces(const Body& b, size_t offset, int* pOut)
{
    for (int c = 0; c < CHAIRS; c++)
        pOut[c] = Word(b, offset + 4 * static_cast<size_t>(c));
}

void ReadRoles(const Body& b, size_t offset, Turn& out)
{
    out.nAttacker = Word(b, offset);
    out.nDefender = Word(b, offset + 4);
    out.nHelper = Word(b, offset + 8);
}

} // namespace

// A word that does not fit wholly in the body reads as 0, which looks like any real 0. The callers
// therefore check the body's length before they rely on the values. The copy through memcpy works
// at any alignment and takes the bytes in the host's order.
int32_t Word(const Body& body, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= body.size()) std::memcpy(&v, body.data() + offset, 4);
    return v;
}

// Words past the body's end read as 0 and not -1, so a short body does not end the list early: it
// would be filled with zeros up to n.
std::vector<int32_t> List(const Body& body, size_t offset, int n)
{
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++) {
        int32_t v = Word(body, offset + 4 * static_cast<size_t>(i));
        if (v == -1) break;
        out.push_back(v);
    }
    return out;
}

int Refill::Count() const
{
    int n = 0;
    for (const auto& r : rows)
        n += static_cast<int>(r.size());
    return n;
}

// Fields that a notification does not carry keep the defaults of Turn. An unknown id or a short
// body returns false, with dwId already set.
bool ReadTurn(DWORD dwId, const Body& b, Turn& t)
{
    t = Turn();
    t.dwId = dwId;
    switch (dwId) {
    case 221170:
        if (b.size() < 464) return false;
        t.nActor = Word(b, 0);
        t.nCard = Word(b, 4);
        t.nNext = Word(b, 8);
        t.bRoundOver = Word(b, 12) != 0;
        t.nActorPlace = Word(b, 16);
        ReadPlaces(b, 20, t.nPlaces);
        t.nTurnSeconds = Word(b, 36);
        t.bAttackerTurn = Word(b, 40) != 0;
        ReadRoles(b, 52, t);
        t.bTakeOrPass = Word(b, 64) != 0;
        t.bHandFix = Word(b, 68) != 0;
        t.tableList = List(b, 120, CARDS);
        ReadRefill(b, 44, 48, 336, t.refill);
        return true;
    case 223100:
        if (b.size() < 472) return false;
        t.nActor = Word(b, 0);
        t.nNext = Word(b, 4);
        t.bRoundOver = Word(b, 8) != 0;
        t.nTurnSeconds = Word(b, 20);
        t.bTake = Word(b, 24) != 0;
        ReadRoles(b, 36, t);
        t.bHandFix = Word(b, 48) != 0;
        ReadPlaces(b, 104, t.nPlaces);
        t.bGive = Word(b, 120) != 0;
        t.bPass = Word(b, 124) != 0;
        t.taken = List(b, 128, CARDS);
        ReadRefill(b, 28, 32, 344, t.refill);
        // This layout has no collector word of its own here, so the collector is derived from the
        // actor, which must have been read before; without a take it stays -1.
        if (t.bTake) t.nCollector = t.nActor;
        return true;
    case 19840341:
        if (b.size() < 652) return false;
        t.nActor = Word(b, 12);
        t.nTurnSeconds = Word(b, 16);
        t.nNext = Word(b, 20);
        t.nActorPlace = Word(b, 24);
        ReadPlaces(b, 28, t.nPlaces);
        ReadRoles(b, 52, t);
        t.nCollector = Word(b, 64);
        t.bRoundOver = Word(b, 68) != 0;
        t.taken = List(b, 72, CARDS);
        ReadRefill(b, 44, 48, 288, t.refill);
        // The word at 416 says how many ids follow. A count outside 0 to 54 gives an empty list
        // instead of a read beyond the field, and a -1 still ends the list before the count is
        // reached.
        t.given = List(b, 420, Word(b, 416) < 0 || Word(b, 416) > CARDS ? 0 : Word(b, 416));
        return true;
    case 19840343:
        if (b.size() < 484) return false;
        t.nActor = Word(b, 12);
        t.nTurnSeconds = Word(b, 16);
        t.nNext = Word(b, 20);
        ReadPlaces(b, 28, t.nPlaces);
        ReadRoles(b, 52, t);
        t.bHandFix = Word(b, 64) != 0;
        t.nCollector = Word(b, 116);
        t.bRoundOver = Word(b, 120) != 0;
        t.taken = List(b, 124, CARDS);
        ReadRefill(b, 44, 48, 340, t.refill);
        return true;
    case 19840345:
        if (b.size() < 48) return false;
        t.nActor = Word(b, 12);
        t.nSwapCard = Word(b, 16);
        t.nRestartFlag = Word(b, 20);
        t.nRestartChair = Word(b, 24);
        // The next chair is not a separate word in this case: it is the restart chair just read.
        t.nNext = t.nRestartChair;
        t.nTurnSeconds = Word(b, 28);
        return true;
    case 19840347:
        if (b.size() < 256) return false;
        t.nActor = Word(b, 12);
        t.nTurnSeconds = Word(b, 16);
        t.nNext = Word(b, 20);
        ReadPlaces(b, 24, t.nPlaces);
        ReadRoles(b, 48, t);
        t.bHandFix = Word(b, 60) != 0;
        // No word is read for this: the notification itself counts as the end of the round.
        t.bRoundOver = true;
        ReadRefill(b, 40, 44, 112, t.refill);
        return true;
    default:
        return false;
    }
}

namespace {

// Reads up to byte 136 without checking the length, so the caller must do that first.
void ReadHead(const Body& b, TableState& s)
{
    s.nRound = Word(b, 32);
    s.nBaseSilver = Word(b, 36);
    s.nBaseScore = Word(b, 40);
    s.nBanker = Word(b, 52);
    s.nCurrent = Word(b, 56);
    s.nStatus = Word(b, 60);
    s.nTurnSeconds = Word(b, 64);
    s.nHandWords = Word(b, 76);
    for (int i = 0; i < 8; i++)
        s.nHand[i] = Word(b, 80 + 4 * static_cast<size_t>(i));
    s.nFlipped = Word(b, 112);
    s.nFlippedPos = Word(b, 116);
    s.nAttacker = Word(b, 120);
    s.nDefender = Word(b, 124);
    s.nHelper = Word(b, 128);
    s.nFirstDeal = Word(b, 132);
}

} // namespace

bool ReadGameStart(const Body& b, TableState& s)
{
    s = TableState();
    if (b.size() < 152) return false;
    ReadHead(b, s);
    return true;
}

// Shares the head with ReadGameStart, which leaves the fields filled below at their defaults.
bool ReadTableState(const Body& b, TableState& s)
{
    s = TableState();
    if (b.size() < 4936) return false;
    ReadHead(b, s);
    s.nLastChair = Word(b, 152);
    s.nDealPos = Word(b, 428);
    for (int c = 0; c < CHAIRS; c++)
        s.nSeatFlags[c] = Word(b, 436 + 4 * static_cast<size_t>(c));
    for (int i = 0; i < CARDS; i++) {
        // A card record is 8 words in the order of CardRecord's members, since the braces fill
        // them by position. Card 1 starts at 500, and the last record ends at 2196.
        size_t o = 468 + 32 * static_cast<size_t>(i);
        s.cards[i] = {Word(b, o),      Word(b, o + 4),  Word(b, o + 8),  Word(b, o + 12),
                      Word(b, o + 16), Word(b, o + 20), Word(b, o + 24), Word(b, o + 28)};
    }
    ReadPlaces(b, 2212, s.nPlaces);
    s.nBodyFlipped = Word(b, 3324);
    s.nAttackerTurn = Word(b, 3332);
    s.tableList = List(b, 3348, CARDS);
    return true;
}

bool ReadGameResult(const Body& b, GameResult& r)
{
    r = GameResult();
    if (b.size() < 2300) return false;
    r.nEndKind = Word(b, 0);
    r.nBaseScore = Word(b, 88);
    r.nBaseSilver = Word(b, 92);
    for (int c = 0; c < CHAIRS; c++) {
        // The first five arrays start 32 bytes apart, but just their first CHAIRS words are read.
        // The hands are 54 words each, so chair 1's begins at 452 + 216 = 668.
        size_t w = 4 * static_cast<size_t>(c);
        r.nOldScores[c] = Word(b, 96 + w);
        r.nOldSilver[c] = Word(b, 128 + w);
        r.nScoreChanges[c] = Word(b, 160 + w);
        r.nSilverChanges[c] = Word(b, 192 + w);
        r.nFees[c] = Word(b, 224 + w);
        r.nPlaces[c] = Word(b, 436 + w);
        r.handsLeft[c] = List(b, 452 + 216 * static_cast<size_t>(c), CARDS);
    }
    return true;
}

bool ReadPlayerEntered(const Body& b, PlayerRecord& p)
{
    p = PlayerRecord();
    if (b.size() < 136) return false;
    p.nUserId = Word(b, 0);
    p.nTableNo = Word(b, 0x0C);
    p.nChair = Word(b, 0x10);
    p.nSilver = Word(b, 0x54);
    p.nScore = Word(b, 0x5C);
    return true;
}

} // namespace reader
