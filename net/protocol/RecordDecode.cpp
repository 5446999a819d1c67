// The records with a variable part: a head that counts what follows it, a payload, a list of entries.

#include <algorithm>
#include <cstring>

#include "net/protocol/CardRecords.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/PlatformRecords.h"

namespace {

// Entry i of the records that follow a head of nHead bytes.
template <class T> T EntryAt(std::span<const BYTE> body, size_t nHead, size_t i)
{
    T entry;
    // Copying bytes avoids reading a T through a misaligned pointer. Nothing is bounds-checked
    // here, so callers keep i below EntriesThatFit. With a 16-byte head and 4-byte entries, entry
    // 2 starts at byte 24.
    std::memcpy(static_cast<void*>(&entry), body.data() + nHead + i * sizeof(T), sizeof(T));
    return entry;
}

// How many records of type T fit whole behind a head of nHead bytes.
template <class T> size_t EntriesThatFit(std::span<const BYTE> body, size_t nHead)
{
    // The size is tested first because the unsigned subtraction would wrap on a body shorter than
    // the head. A partial last record is dropped: 30 bytes with a 16-byte head and 4-byte records
    // give 14 / 4 = 3.
    return body.size() > nHead ? (body.size() - nHead) / sizeof(T) : 0;
}

// A head whose count must be 0 to a table's chairs and whose records must all be in the body.
template <class Head>
void DecodeCountedPlayers(std::span<const BYTE> body, int32_t Head::*pCount, PlayersMessage<Head>& out)
{
    // Cleared first so that a reused message keeps no players from an earlier body when a check
    // below fails.
    out.players.clear();
    out.rest = {};
    Decode(body, out.head);
    const int32_t n = out.head.*pCount;
    const bool bHead = body.size() >= sizeof(Head);
    // Kept apart from bWhole: when the count exceeds the table's chairs but its records are all
    // present, their end is still known, so rest is set although no players are taken.
    const bool bInBody =
        bHead && n >= 0 && static_cast<size_t>(n) <= EntriesThatFit<CompactPlayerRecord>(body, sizeof(Head));
    out.bWhole = bInBody && n <= TABLE_CHAIRS_MAX;
    if (!out.bWhole)
        WireLog("notify: %s of %zu bytes counting %d players not taken", RuleFor<Head>().pszName, body.size(),
                static_cast<int>(n));
    // Going on would let subspan start past the end of the body, which is undefined.
    if (!bInBody) return;
    if (out.bWhole)
        for (int32_t i = 0; i < n; ++i)
            out.players.push_back(EntryAt<CompactPlayerRecord>(body, sizeof(Head), static_cast<size_t>(i)));
    out.rest = body.subspan(sizeof(Head) + static_cast<size_t>(n) * sizeof(CompactPlayerRecord));
}

} // namespace

bool Decode(std::span<const BYTE> body, PlayersMessage<TableRecordsHead>& out)
{
    // The result is true even when the players were not taken; bWhole tells the caller that.
    DecodeCountedPlayers(body, &TableRecordsHead::nCount, out);
    return true;
}

bool Decode(std::span<const BYTE> body, PlayersMessage<TableChangedHead>& out)
{
    DecodeCountedPlayers(body, &TableChangedHead::nCount, out);
    return true;
}

// The reply takes the players it holds whole, at most a table's, whatever its count says.
bool Decode(std::span<const BYTE> body, PlayersMessage<SeatRecordsHead>& out)
{
    out.players.clear();
    out.rest = {};
    if (!Decode(body, out.head)) return false;
    const size_t nFit = EntriesThatFit<CompactPlayerRecord>(body, sizeof(SeatRecordsHead));
    // A negative count becomes 0 before the cast could turn it into a huge one. Otherwise the
    // smallest limit wins: a count of 5 with two whole records in the body gives at most 2.
    const size_t n =
        out.head.nCount < 0
            ? 0
            : std::min({static_cast<size_t>(out.head.nCount), nFit, static_cast<size_t>(TABLE_CHAIRS_MAX)});
    // Rewritten so that the head agrees with the number of players taken.
    out.head.nCount = static_cast<int32_t>(n);
    out.bWhole = true;
    for (size_t i = 0; i < n; ++i)
        out.players.push_back(EntryAt<CompactPlayerRecord>(body, sizeof(SeatRecordsHead), i));
    // Starts after the last record taken, so records left out by the cap become part of rest.
    out.rest = body.subspan(sizeof(SeatRecordsHead) + n * sizeof(CompactPlayerRecord));
    return true;
}

bool Decode(std::span<const BYTE> body, ChairTextsMessage& out)
{
    Decode(body, out.texts);
    // Rounds up, so a text cut short still counts as a chair: two full texts and one byte give 3,
    // before the cap.
    out.nChairs =
        static_cast<int>(std::min<size_t>((body.size() + CHAIR_TEXT_BYTES - 1) / CHAIR_TEXT_BYTES, TABLE_CHAIRS_MAX));
    return true;
}

bool Decode(std::span<const BYTE> body, PlayerRecordsMessage& out)
{
    out.entries.clear();
    Decode(body, out.head);
    const size_t nFit = EntriesThatFit<PlayerRecordsEntry>(body, sizeof(PlayerRecordsHead));
    // Only the body bounds the list. head.nCount keeps the value received, so entries.size() is
    // the number to loop over.
    const size_t n = out.head.nCount < 0 ? 0 : std::min(static_cast<size_t>(out.head.nCount), nFit);
    for (size_t i = 0; i < n; ++i)
        out.entries.push_back(EntryAt<PlayerRecordsEntry>(body, sizeof(PlayerRecordsHead), i));
    return true;
}

bool Decode(std::span<const BYTE> body, MatchStartMessage& out)
{
    out.players.clear();
    if (!Decode(body, out.start)) return false;
    const size_t nFit = EntriesThatFit<MatchPlayerRecord>(body, sizeof(MatchStartRecord));
    // Unlike the seat reply, the count in start is not lowered to the number taken; use
    // players.size().
    const size_t n =
        out.start.nPlayerCount < 0
            ? 0
            : std::min({static_cast<size_t>(out.start.nPlayerCount), nFit, static_cast<size_t>(MATCH_TABLE_PLAYERS)});
    for (size_t i = 0; i < n; ++i)
        out.players.push_back(EntryAt<MatchPlayerRecord>(body, sizeof(MatchStartRecord), i));
    return true;
}

bool Decode(std::span<const BYTE> body, MatchRankingMessage& out)
{
    out.entries.clear();
    Decode(body, out.head);
    // A negative count refuses the message, while one that is too large is merely cut to the
    // limits below.
    if (out.head.nEntryCount < 0) {
        WireLog("notify: ranking of %zu bytes counting %d entries dropped", body.size(),
                static_cast<int>(out.head.nEntryCount));
        return false;
    }
    const size_t nFit = EntriesThatFit<MatchRankingEntry>(body, sizeof(MatchRankingHeader));
    const size_t n =
        std::min({static_cast<size_t>(out.head.nEntryCount), nFit, static_cast<size_t>(RANKING_ENTRIES_MAX)});
    for (size_t i = 0; i < n; ++i)
        out.entries.push_back(EntryAt<MatchRankingEntry>(body, sizeof(MatchRankingHeader), i));
    return true;
}

bool Decode(std::span<const BYTE> body, CardGameData& out)
{
    out.payload = {};
    if (!Decode(body, out.head)) return false;
    const size_t nRest = body.size() - sizeof(CardGameDataHead);
    // With 10 bytes behind the head, a length of 12 is refused; a length of 8 is taken and the
    // last 2 bytes are ignored.
    if (out.head.nPayloadLength < 0 || static_cast<size_t>(out.head.nPayloadLength) > nRest) {
        WireLog("notify: card-game data of %zu bytes with a payload of %d dropped", body.size(),
                static_cast<int>(out.head.nPayloadLength));
        return false;
    }
    // This is a view into body, not a copy, so it is valid only as long as those bytes are.
    out.payload = body.subspan(sizeof(CardGameDataHead), static_cast<size_t>(out.head.nPayloadLength));
    return true;
}

std::vector<BYTE> Encode(const CardGameDataHead& head, std::span<const BYTE> payload)
{
    std::vector<BYTE> body;
    // An oversized payload yields an empty vector, which the caller has to check for before
    // sending.
    if (payload.size() > CARD_GAME_PAYLOAD_MAX) return body;
    CardGameDataHead h = head;
    // The length comes from the payload itself, replacing whatever the caller left in head.
    h.nPayloadLength = static_cast<int32_t>(payload.size());
    const std::span<const BYTE> bytes = Encode(h);
    body.assign(bytes.begin(), bytes.end());
    body.insert(body.end(), payload.begin(), payload.end());
    return body;
}

bool Decode(std::span<const BYTE> body, ChairCards& out)
{
    // Filled before any check, so slots without a card read -1 even after a refusal.
    std::fill(std::begin(out.nCards), std::end(out.nCards), -1);
    if (!Decode(body, out.head)) return false;
    const int32_t n = out.head.nCount;
    if (n < 0 || n > CHAIR_CARDS_MAX ||
        static_cast<size_t>(n) > EntriesThatFit<int32_t>(body, sizeof(ChairCardsHead))) {
        WireLog("notify: chair cards of %zu bytes counting %d cards dropped", body.size(), static_cast<int>(n));
        return false;
    }
    for (int32_t i = 0; i < n; ++i)
        out.nCards[i] = EntryAt<int32_t>(body, sizeof(ChairCardsHead), static_cast<size_t>(i));
    return true;
}

std::vector<BYTE> Encode(const PlayRecord& record)
{
    std::vector<BYTE> body;
    if (record.nCardCount < 0 || record.nCardCount > PLAY_RECORD_CARDS) return body;
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    // Only the cards in use are written: a count of 3 gives the head plus 12 bytes. This relies on
    // nCards starting PLAY_RECORD_HEAD_SIZE bytes into the struct.
    body.assign(p, p + PLAY_RECORD_HEAD_SIZE + 4 * static_cast<size_t>(record.nCardCount));
    return body;
}

bool Decode(std::span<const BYTE> body, PlayRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    if (RefuseShortBody(RuleFor<PlayRecord>(), body.size())) return false;
    // The body may end after its last card or run past the struct; the smaller size keeps the copy
    // inside both.
    std::memcpy(&out, body.data(), std::min(body.size(), sizeof(out)));
    const int32_t n = out.nCardCount;
    if (n < 0 || n > PLAY_RECORD_CARDS || PLAY_RECORD_HEAD_SIZE + 4 * static_cast<size_t>(n) > body.size()) {
        WireLog("notify: card play of %zu bytes counting %d cards dropped", body.size(), static_cast<int>(n));
        // The copy has already put the refused values in out, so they are wiped again.
        std::memset(&out, 0, sizeof(out));
        return false;
    }
    std::fill(out.nCards + n, std::end(out.nCards), -1);
    return true;
}

bool DecodeExact(std::span<const BYTE> body, PlayRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    if (body.size() < PLAY_RECORD_HEAD_SIZE || body.size() > sizeof(PlayRecord) || body.size() % 4 != 0) return false;
    std::memcpy(&out, body.data(), body.size());
    const int32_t n = out.nCardCount;
    // The size must match the count exactly: with a count of 3, one extra word is refused here,
    // while Decode ignores it. Use out only when the result is true, as the copied bytes stay in
    // it.
    if (n < 0 || n > PLAY_RECORD_CARDS || body.size() != PLAY_RECORD_HEAD_SIZE + 4 * static_cast<size_t>(n))
        return false;
    std::fill(out.nCards + n, std::end(out.nCards), -1);
    return true;
}
