// The one rule a body of the wire is read by: a record takes at most its size of the body and zeros for the rest;
// a body shorter than what its readers use is padded or refused (with a log line) as its record says; records with
// counts take only what the body holds whole and what their owner keeps.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/protocol/CardRecords.h"
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "net/protocol/SafeBoxRecords.h"

namespace {

using Bytes = std::vector<BYTE>;

std::vector<std::string> g_log;

class WireRecordTest : public ::testing::Test {
protected:
    WireRecordTest()
    {
        g_log.clear();
        SetWireLog([](const char* line) { g_log.emplace_back(line); });
    }
    ~WireRecordTest() override { SetWireLog(nullptr); }
};

Bytes Words(std::initializer_list<int32_t> words, size_t nSize = 0)
{
    Bytes b(std::max(nSize, words.size() * 4), 0);
    size_t i = 0;
    for (int32_t w : words) {
        std::memcpy(b.data() + i, &w, 4);
        i += 4;
    }
    return b;
}

template <class T> Bytes BytesOf(const T& record)
{
    const std::span<const BYTE> s = Encode(record);
    return Bytes(s.begin(), s.end());
}

TEST_F(WireRecordTest, APaddedRecordReadsZerosPastTheBodyAndStopsAtItsOwnSize)
{
    HailBody hail;
    // Nothing at all, half a word, the words its readers use, more than the record.
    for (size_t n : {size_t{0}, size_t{2}, size_t{20}, sizeof(HailBody) + 64}) {
        SCOPED_TRACE(n);
        Bytes body = Words({1002, 3, 4, 5, 1001}, n);
        body.resize(n, 0x7f);
        ASSERT_TRUE(Decode(body, hail));
        EXPECT_EQ(hail.id.nUserId, n >= 4 ? 1002 : (n == 2 ? 1002 & 0xffff : 0));
        EXPECT_EQ(hail.nTargetUserId, n >= 20 ? 1001 : 0);
    }
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WireRecordTest, ARefusedRecordDropsAShortBodyWithALineAndTakesAWholeOne)
{
    PlayCardsBody played;
    played.nCount = 99;
    EXPECT_FALSE(Decode(Bytes(sizeof(PlayCardsBody) - 1, 0), played));
    EXPECT_EQ(played.nCount, 0) << "a refused record is left zeroed";
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("cards given of 651 bytes"), std::string::npos) << g_log[0];

    PlayCardsBody sent{};
    sent.id.nChair = 2;
    sent.nCount = 3;
    Bytes body = BytesOf(sent);
    body.resize(body.size() + 8, 1);
    ASSERT_TRUE(Decode(body, played));
    EXPECT_EQ(played.id.nChair, 2);
    EXPECT_EQ(played.nCount, 3);
    EXPECT_EQ(g_log.size(), 1u);
}

// Every record's readers stay inside it (checked where Decode is made for it), and an empty body is what its rule
// says: zeros, or refused with a line.
template <class... T> void EmptyBodies()
{
    (
        [] {
            T record;
            g_log.clear();
            const bool bPadded = RuleFor<T>().shortBody == ShortBody::Pad;
            EXPECT_EQ(Decode(std::span<const BYTE>(), record), bPadded) << RuleFor<T>().pszName;
            EXPECT_EQ(g_log.size(), bPadded ? 0u : 1u) << RuleFor<T>().pszName;
        }(),
        ...);
}

TEST_F(WireRecordTest, EveryRecordReadsAnEmptyBodyByItsRule)
{
    EmptyBodies<IdentityBody, LoginRecord, CompactPlayerRecord, VersionReply, QuitRecord, ReplyWord0, SeatRecordsHead,
                NetStatsBody, Request201180Body, ClientStatusRecord, ChatBody, ChatRecordBody, HailBody,
                ExitRequestBody, AnswerBody, TableClosedBody, PlayerLeftBody, UserIdBody, HallForwardBody,
                TableRecordsHead, TableChangedHead, PlayerRecordsHead, PlayerRecordsEntry, TableEndBody, TimeWindowBody,
                TableEndTextBody, ServerNoticeBody, SystemBoardBody, TextEventBody, PenaltyBody, ChairScoreBody,
                ChairTextsBody, IdleRoundsBody, AmuletNoticeBody>();
    EmptyBodies<CardGameDataHead, ChairPayload, ChairCardsHead, PlayRecord, EndTurnBody, TurnNoticeBody,
                NotifyCardToTable, NotifyTurnState, PlayCardsBody, GiveUpBody, SwapBottomBody, PassCardsBody,
                LotteryDrawBody, LotteryStateRecord, PhoneNumberBody, SafeBoxOpenBody, SafeBoxTransferBody,
                SafeBoxOpenReply, SafeBoxQueryReply, SafeBoxTransferReply, MatchEntryRecord, MatchSignBody,
                MatchReadyBody, MatchDetailQuery, MatchPlayerRecord, MatchSeatReply, MatchStartRecord,
                MatchRankingHeader, MatchRankingEntry, MatchResultRecord, MatchStatusBody, MatchSignOutcome,
                MatchPromotionBody, MatchPlayerDetail>();
}

TEST_F(WireRecordTest, AnExactRecordIsTakenOnlyAtItsSize)
{
    IdentityBody id;
    EXPECT_FALSE(DecodeExact(Bytes(31, 0), id));
    EXPECT_FALSE(DecodeExact(Bytes(33, 0), id));
    EXPECT_TRUE(DecodeExact(Words({7, 1, 0, 2}, 32), id));
    EXPECT_EQ(id.id.nChair, 2);
}

TEST_F(WireRecordTest, CardGameDataKeepsItsPayloadInsideTheBody)
{
    struct Case {
        const char* what;
        Bytes body;
        bool bTaken;
        size_t nPayload;
    };
    Bytes trailing = Words({1, 2, 19840329, 0, 4, 3, 99}); // a payload of 4 and a word after it
    const Case cases[] = {
        {"shorter than the head", Bytes(19, 0), false, 0},
        {"no payload", Words({1, 2, 19840325, 0, 0}), true, 0},
        {"a payload within", trailing, true, 4},
        {"a payload beyond the body", Words({1, 2, 19840329, 0, 8, 3}), false, 0},
        {"a negative payload", Words({1, 2, 19840329, 0, -4, 3}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardGameData data;
        EXPECT_EQ(Decode(c.body, data), c.bTaken);
        EXPECT_EQ(data.payload.size(), c.nPayload);
    }
    CardGameDataHead head{1, 2, 19840329, 0, 0};
    EXPECT_EQ(Encode(head, Bytes(CARD_GAME_PAYLOAD_MAX, 0)).size(), sizeof(head) + CARD_GAME_PAYLOAD_MAX);
    EXPECT_TRUE(Encode(head, Bytes(CARD_GAME_PAYLOAD_MAX + 1, 0)).empty()) << "past the one limit both sides keep";
}

TEST_F(WireRecordTest, CountedRecordsTakeWhatTheBodyHoldsAndTheirOwnerKeeps)
{
    // A chair's cards: the count must fit the body and the 64 ids the record has.
    ChairCards cards;
    EXPECT_TRUE(Decode(Words({0, 1, 2, 7, 40}), cards));
    EXPECT_EQ(cards.nCards[1], 40);
    EXPECT_EQ(cards.nCards[2], -1);
    EXPECT_FALSE(Decode(Words({0, 1, 3, 7, 40}), cards)) << "a count beyond the body";
    EXPECT_FALSE(Decode(Words({0, 1, -1}), cards));
    EXPECT_FALSE(Decode(Words({0, 1, 65}, 12 + 65 * 4), cards)) << "more than the record holds";

    // A table's players: taken only when the body holds what the count says, at most a table's chairs; what
    // follows the counted records is there for whoever reads it.
    Bytes table = Words({0, 3, 2}, 64 + 2 * 136 + 8);
    TableRecordsMessage seated;
    ASSERT_TRUE(Decode(table, seated));
    EXPECT_TRUE(seated.bWhole);
    EXPECT_EQ(seated.players.size(), 2u);
    EXPECT_EQ(seated.rest.size(), 8u) << "the game's start data behind the players";
    ASSERT_TRUE(Decode(Words({0, 3, 3}, 64 + 2 * 136), seated));
    EXPECT_FALSE(seated.bWhole);
    EXPECT_TRUE(seated.players.empty());
    ASSERT_TRUE(Decode(Words({0, 3, 9}, 64 + 9 * 136 + 4), seated));
    EXPECT_FALSE(seated.bWhole) << "more than a table's chairs";
    EXPECT_EQ(seated.rest.size(), 4u);
    ASSERT_TRUE(Decode(Words({0, 3, 0}, 40), seated));
    EXPECT_FALSE(seated.bWhole) << "shorter than its head";

    // The login reply's seat records: what the body holds, at most a table's, whatever the count says.
    SeatRecordsMessage seats;
    ASSERT_TRUE(Decode(Words({0, 0, 1000000}, 60 + 2 * 136 + 4), seats));
    EXPECT_EQ(seats.head.nCount, 2);
    EXPECT_EQ(seats.rest.size(), 4u);

    // The ranking: at most its 100 entries; a negative count is refused.
    MatchRankingMessage ranking;
    ASSERT_TRUE(Decode(Words({0, 1000000}, 24 + 101 * 64), ranking));
    EXPECT_EQ(ranking.entries.size(), 100u);
    EXPECT_FALSE(Decode(Words({0, -1}, 24), ranking));
}

TEST_F(WireRecordTest, ACardPlayGoesOutAsLongAsItsCount)
{
    PlayRecord play{};
    play.nCardCount = 3;
    EXPECT_EQ(Encode(play).size(), 64u + 12u);
    play.nCardCount = PLAY_RECORD_CARDS + 1;
    EXPECT_TRUE(Encode(play).empty());

    PlayRecord in;
    play.nCardCount = 2;
    play.nCards[0] = 5;
    play.nCards[1] = 6;
    play.nCards[2] = 7;
    Bytes body = Encode(play);
    ASSERT_TRUE(DecodeExact(body, in));
    EXPECT_EQ(in.nCards[1], 6);
    EXPECT_EQ(in.nCards[2], -1);
    body.resize(body.size() + 4, 0);
    EXPECT_FALSE(DecodeExact(body, in)) << "longer than its count";
}

TEST_F(WireRecordTest, ATextRunsToItsNulOrTheBodysEnd)
{
    Bytes body(8, 0);
    const char text[] = "服务器维护";
    body.insert(body.end(), text, text + sizeof(text) - 1); // no NUL
    TableEndServerText end;
    ASSERT_TRUE(Decode(body, end));
    EXPECT_EQ(end.strText, "服务器维护");
    MatchResultBoxText box;
    ASSERT_TRUE(Decode(body, box));
    EXPECT_EQ(box.strText, "") << "the body ends before the text's offset";

    // The server's own 211138 carries its text where the client reads it.
    TableEndTextBody sent = {};
    sent.nRoomId = 3;
    sent.nTableNo = 12;
    std::memcpy(sent.szText, text, sizeof(text));
    const std::span<const BYTE> wire = Encode(sent);
    ASSERT_TRUE(Decode(wire, end));
    EXPECT_EQ(end.strText, "服务器维护");

    ChatBody chat{};
    std::memset(chat.szText, 'x', sizeof(chat.szText));
    EXPECT_EQ(FieldView(chat.szText).size(), sizeof(chat.szText)) << "a field without a NUL ends with the field";
}

} // namespace
