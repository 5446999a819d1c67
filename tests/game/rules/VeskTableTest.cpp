/*
 * Drives a whole table through dealing, play checks, turn order, snapshots and settlement, and
 * compares its records with its counters. Tests seed the generator, deal, then move cards or roles
 * by hand to reach a known position. Plays go through CheckPlay, then ApplyPlay, then NextActor,
 * which names the next chair. The fixtures hold the clock still, take the settings from a fixture
 * folder and keep the log out of files, so results do not depend on the machine. Finished games
 * need seated players and are closed by writing the places and the end kind directly.
 */
#include "app/services/LogFile.h"
#include "game/rules/PlayLegality.h"
#include "game/rules/RoundHistoryRecord.h"
#include "game/rules/VeskTable.h"
#include "platform/base/Time.h"
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ids run suit by suit with the 2 as rank 0 and the ace as rank 12, so Card(3, 11), the king of
// spades, is 50. Ids 52 and 53 are the jokers and are written as plain numbers.
constexpr int Card(int nSuit, int nRank)
{
    return nSuit * 13 + nRank;
}

const std::string kFixtures = std::string(VESK_FIXTURES_DIR) + "/rules/";

// The caller owns the table and puts it in a unique_ptr. The id matters beyond the label, because
// it selects the section of the server settings.
CVeskTable* MakeTable(int nTableId)
{
    return new CVeskTable(nTableId, -1, 1, 4, 0, 0, 3, 54, 1, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                          CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
}

std::vector<int32_t> Hand(CVeskTable& table, int nChair)
{
    // 54 entries hold the whole deck, so even a hand that takes the full draw pile fits.
    int32_t nHand[54];
    int n = table.GetSeatHand(nChair, nHand, 54);
    return std::vector<int32_t>(nHand, nHand + n);
}

// Counts from the card records themselves, so that the result can be held against the counters the
// table keeps separately.
int CountStatus(CVeskTable& table, int nStatus)
{
    int n = 0;
    for (const CardRecord& card : table.GetTableState()->cards)
        n += card.nStatus == nStatus;
    return n;
}

// A dealt game in progress, with the turn at the banker.
void DealGame(CVeskTable& table, uint64_t nSeed, int nRound)
{
    // The round count must be set before the deal, since the first game of a table flips and deals
    // differently from later ones.
    table.SetRoundCount(nRound);
    // StartGame shuffles, so the seed has to be in place before it.
    table.GetRandom().Seed(nSeed);
    table.StartGame();
    table.BeginPlay();
    // CheckPlay refuses a chair that is not the current one, so the turn has to be given before a
    // play can be judged.
    table.GiveTurnToBanker();
}

// Builds a play with unused slots at -1. Entries of -1 in the list keep their slot but are not
// counted: {-1, -1, 52} puts the joker in slot 2 with a count of 1. An empty list gives a blank
// record, which serves as a give-up request or as the output of NextActor.
PlayRecord Play(int nChair, std::initializer_list<int> cards)
{
    PlayRecord play;
    std::memset(&play, 0, sizeof play);
    std::fill(std::begin(play.nCards), std::end(play.nCards), -1);
    play.nChair = nChair;
    int i = 0;
    for (int c : cards)
        play.nCards[i++] = c;
    play.nCardCount = 0;
    for (int c : cards)
        play.nCardCount += c != -1;
    return play;
}

class VeskTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log never reaches a file, and the program folder is the fixtures' folder.
        ZebLogInit("Game", ZEBLOG_CRLF);
        setenv("VESK_PROGRAM_DIR", kFixtures.c_str(), 1);
        // The time is fixed before the table exists, so every time the table takes comes from the
        // test clock.
        platform::SetTestClock(100000);
        m_pTable.reset(MakeTable(7));
        m_pTable->SetServerIniPath(kFixtures + "VeskSvr.ini");
    }
    void TearDown() override
    {
        // The table goes first, while the clock and the program folder it was built under are
        // still in place.
        m_pTable.reset();
        platform::ClearTestClock();
        unsetenv("VESK_PROGRAM_DIR");
    }

    // Puts the given cards into a chair's hand, whoever held them.
    void GiveCards(int nChair, std::initializer_list<int> cards)
    {
        // SetCardStatus moves the hand counts along with the record; writing the record alone
        // would leave the old and new owners' counts wrong.
        for (int c : cards)
            ASSERT_EQ(m_pTable->SetCardStatus(c, nChair, CARD_IN_HAND), 1);
    }

    std::unique_ptr<CVeskTable> m_pTable;
};

TEST_F(VeskTableTest, FirstGameDealGivesHandsFlipAndRoles)
{
    // One table serves all four seeds, so the reset must clear enough of the last game for the
    // next deal to pass as a first one.
    for (uint64_t nSeed : {1ull, 2ull, 77ull, 12345ull}) {
        CVeskTable& t = *m_pTable;
        t.ResetState(TRUE);
        DealGame(t, nSeed, 1);
        const VeskTableBody& body = *t.GetTableState();
        for (int c = 0; c < 4; c++) {
            // The counter and the list gathered from the records are separate sources and must
            // agree.
            EXPECT_EQ(t.GetHandSize(c), 8) << nSeed;
            EXPECT_EQ(Hand(t, c).size(), 8u) << nSeed;
        }
        // Four hands of eight take 32 of the 54 cards, which leaves 22.
        EXPECT_EQ(CountStatus(t, CARD_IN_DECK), 22) << "draw pile";
        EXPECT_EQ(body.nDealPos, 32);
        EXPECT_TRUE(t.CheckDeck());
        for (int i = 32; i < 54; i++)
            EXPECT_EQ(body.cards[i].nDeckPos, i);

        // Both bounds lie within the 32 dealt cards, so the flipped card ends up in a hand, and
        // its receiver decides the roles.
        ASSERT_GE(body.nFlippedPos, 8);
        ASSERT_LE(body.nFlippedPos, 14);
        EXPECT_FALSE(IsJoker(body.nFlippedCard)) << "the first flip passes over jokers";
        EXPECT_EQ(body.cards[body.nFlippedPos].nCard, body.nFlippedCard);
        const CardRecord& flipped = body.cards[body.nFlippedPos];
        EXPECT_EQ(flipped.nStatus, CARD_IN_HAND) << "the first flip is dealt";
        int nReceiver = flipped.nOwner;
        // If chair 3 receives the flipped card, chair 0 is banker and attacker, chair 3 defends
        // and chair 2 helps.
        EXPECT_EQ(t.GetBankerChair(), (nReceiver + 1) % 4);
        EXPECT_EQ(t.GetAttacker(), t.GetBankerChair());
        EXPECT_EQ(t.GetDefender(), nReceiver);
        EXPECT_EQ(t.GetHelper(), (nReceiver + 3) % 4);
        EXPECT_EQ(t.GetHelper(), (t.GetAttacker() + 2) % 4) << "the attacker's partner helps";
        // The state record carries its own copy of the attacker for the view, which must match the
        // table's.
        EXPECT_EQ(body.nAttacker, t.GetAttacker());
        EXPECT_EQ(body.nThrowIn, 1);
        EXPECT_EQ(body.nLastChair, -1);
        EXPECT_EQ(t.GetCurrentChair(), t.GetAttacker());
        EXPECT_EQ(t.GetTrumpSuit(), CardSuit(body.nFlippedCard, 0));

        // The deal runs one card at a time in play order from the first chair.
        int nFirst = t.GetFirstDealChair();
        // Adding 3 modulo 4 steps one chair down, so a deal from chair 1 runs 1, 0, 3, 2 and round
        // again.
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(body.cards[i].nOwner, (nFirst + 3 * i) % 4);

        const int32_t* pDealt = t.GetDealHands();
        ASSERT_NE(pDealt, nullptr);
        for (int c = 0; c < 4; c++) {
            // The dealt hands are kept as 54 words per chair, with -1 after the last card.
            std::vector<int32_t> dealt(pDealt + 54 * c, pDealt + 54 * c + 8);
            EXPECT_EQ(dealt, Hand(t, c));
            EXPECT_EQ(pDealt[54 * c + 8], -1);
        }
        // Each dealt card is counted under one code of its chair, so the counts over all 64 codes
        // add up to the 32 cards dealt.
        int nCodes = 0;
        for (int c = 0; c < 4; c++)
            for (int code = 0; code < 64; code++)
                nCodes += t.GetCardCodeCount(c, code);
        EXPECT_EQ(nCodes, 32);
    }
}

TEST_F(VeskTableTest, SameSeedSameDeal)
{
    auto deck = [](CVeskTable& t) {
        std::vector<int32_t> ids;
        for (const CardRecord& card : t.GetTableState()->cards)
            ids.push_back(card.nCard);
        return ids;
    };
    // A second table with the same id shows that the deal follows from the seed and not from the
    // object.
    std::unique_ptr<CVeskTable> pOther(MakeTable(7));
    DealGame(*m_pTable, 4242, 1);
    DealGame(*pOther, 4242, 1);
    EXPECT_EQ(deck(*m_pTable), deck(*pOther));
    EXPECT_EQ(m_pTable->GetBankerChair(), pOther->GetBankerChair());
    EXPECT_EQ(m_pTable->GetTableState()->nFlippedPos, pOther->GetTableState()->nFlippedPos);

    DealGame(*pOther, 4243, 1);
    EXPECT_NE(deck(*m_pTable), deck(*pOther));
    std::vector<int32_t> before = deck(*m_pTable);
    // This table has already dealt once; getting the same deck again shows that the order left by
    // the last game does not enter the shuffle.
    DealGame(*m_pTable, 4242, 1);
    EXPECT_EQ(deck(*m_pTable), before);
    m_pTable->StartGame(); // the generator runs on without a new seed
    EXPECT_NE(deck(*m_pTable), before);
}

TEST_F(VeskTableTest, UnseededTablesDealApartAtOneClock)
{
    // The clock stands still and both tables have the same (empty) seats: a shuffle seeded from the tick count or
    // from the players' words would give both the same deck.
    auto deck = [](CVeskTable& t) {
        // No seed is set here, so each table shuffles with whatever its own generator started
        // from.
        t.SetRoundCount(1);
        t.StartGame();
        std::vector<int32_t> ids;
        for (const CardRecord& card : t.GetTableState()->cards)
            ids.push_back(card.nCard);
        return ids;
    };
    std::unique_ptr<CVeskTable> pFirst(MakeTable(7)), pSecond(MakeTable(7));
    EXPECT_NE(deck(*pFirst), deck(*pSecond));
}

TEST_F(VeskTableTest, LaterGamesFlipTheBottomCardAndDealFromTheBanker)
{
    bool bSawJokerFlip = false;
    // About one deal in 27 leaves one of the two jokers at the bottom, so 399 seeds make the joker
    // branch certain to be reached. The seeds are fixed, so the outcome is the same on every run.
    for (uint64_t nSeed = 1; nSeed < 400; nSeed++) {
        m_pTable->ResetState(FALSE);
        // The banker is set after the reset and before the deal: the deal starts at that chair,
        // and the banker then attacks.
        m_pTable->SetBankerChair(static_cast<int>(nSeed % 4));
        DealGame(*m_pTable, nSeed, 2);
        const VeskTableBody& body = *m_pTable->GetTableState();
        ASSERT_EQ(body.nFlippedPos, 53);
        ASSERT_EQ(body.nFlippedCard, body.cards[53].nCard);
        ASSERT_EQ(body.cards[53].nStatus, CARD_IN_DECK) << "the bottom card stays in the deck";
        ASSERT_EQ(m_pTable->GetFirstDealChair(), static_cast<int>(nSeed % 4));
        ASSERT_EQ(body.cards[0].nOwner, static_cast<int>(nSeed % 4));
        ASSERT_EQ(m_pTable->GetAttacker(), static_cast<int>(nSeed % 4));
        if (IsJoker(body.nFlippedCard)) {
            bSawJokerFlip = true;
            EXPECT_EQ(m_pTable->GetTrumpSuit(), SUIT_JOKER) << "a joker flip leaves the game without trump";
        }
    }
    EXPECT_TRUE(bSawJokerFlip);
}

TEST_F(VeskTableTest, ServerSettingsByTableIdWithDefaults)
{
    DealGame(*m_pTable, 5, 1);
    EXPECT_EQ(m_pTable->GetThrowWait(), 30);
    for (int c = 0; c < 4; c++) {
        // The waits are copied into every seat record at the deal, which is why the game is dealt
        // before they are read.
        const SeatTimerRecord* pSeat = m_pTable->GetSeatRecord(c);
        EXPECT_EQ(pSeat->nThrowWait, 30);
        EXPECT_EQ(pSeat->nFlingWait, 12) << "section names match without regard to case";
        EXPECT_EQ(pSeat->nCollectWait, 9);
    }
    GameResultBlock result{};
    m_pTable->GetBaseScore(&result);
    EXPECT_EQ(result.nShownBaseScore, 50);

    // Table -1 has a throw wait only; table 8 nothing; a missing file gives every default.
    const struct {
        int nTableId;
        std::string strPath;
        int nThrow, nFling, nCollect;
    } kCases[] = {
        {-1, kFixtures + "VeskSvr.ini", 25, 10, 8},
        {8, kFixtures + "VeskSvr.ini", 20, 10, 8},
        {7, kFixtures + "NoSuchFile.ini", 20, 10, 8},
    };
    // Each case needs a table of its own, because the id is fixed at construction and the path
    // must be set before the deal that reads the file.
    for (const auto& c : kCases) {
        std::unique_ptr<CVeskTable> pTable(MakeTable(c.nTableId));
        pTable->SetServerIniPath(c.strPath);
        DealGame(*pTable, 5, 1);
        EXPECT_EQ(pTable->GetThrowWait(), c.nThrow) << c.nTableId;
        EXPECT_EQ(pTable->GetSeatRecord(3)->nFlingWait, c.nFling) << c.nTableId;
        EXPECT_EQ(pTable->GetSeatRecord(3)->nCollectWait, c.nCollect) << c.nTableId;
        GameResultBlock r{};
        pTable->GetBaseScore(&r);
        // Without a positive setting the shown base score falls back to the one the table holds
        // for the game.
        EXPECT_EQ(r.nShownBaseScore, pTable->GetGameBaseScore()) << "no base score setting above 0";
    }

    // Without a path given the file is read from the program folder.
    std::unique_ptr<CVeskTable> pDefault(MakeTable(7));
    std::string strPath = pDefault->GetServerIniPath();
    // The path is joined with a backslash, and the throw wait of 30 read below shows that the file
    // is still found under the program folder.
    EXPECT_EQ(strPath.substr(strPath.size() - 12), "\\VeskSvr.ini");
    DealGame(*pDefault, 5, 1);
    EXPECT_EQ(pDefault->GetThrowWait(), 30);
}

TEST_F(VeskTableTest, WaitsOutsideTheBoundsAreClampedAndLogged)
{
    // The log goes to a file of its own here, to be read back.
    TempFolder logFolder;
    // The folder must be named before the log is opened, or the file would land among the
    // fixtures. The settings are not affected, since each table gets its path explicitly.
    setenv("VESK_PROGRAM_DIR", logFolder.Path().c_str(), 1);
    ZebLogInit("Game", ZEBLOG_CRLF | ZEBLOG_TO_FILE);
    const struct {
        int nTableId;
        int nThrow, nFling, nCollect;
    } kCases[] = {
        {7, 5, 5, 5},   // 3, 1 and 4 seconds
        {8, 20, 10, 5}, // 0 and a negative value take the defaults
        {9, 300, 300, 300}, // 2147483647, 99999999999 and 301 seconds
        {10, 300, 5, 299},  // the bounds themselves are kept
    };
    for (const auto& c : kCases) {
        std::unique_ptr<CVeskTable> pTable(MakeTable(c.nTableId));
        pTable->SetServerIniPath(kFixtures + "VeskSvrShort.ini");
        DealGame(*pTable, 5, 1);
        EXPECT_EQ(pTable->GetThrowWait(), c.nThrow) << c.nTableId;
        for (int nChair = 0; nChair < 4; ++nChair) {
            EXPECT_EQ(pTable->GetSeatRecord(nChair)->nThrowWait, c.nThrow) << c.nTableId;
            EXPECT_EQ(pTable->GetSeatRecord(nChair)->nFlingWait, c.nFling) << c.nTableId;
            EXPECT_EQ(pTable->GetSeatRecord(nChair)->nCollectWait, c.nCollect) << c.nTableId;
        }
    }
    // The log leaves the file before the folder is read, and before the temporary folder goes out
    // of scope.
    ZebLogInit("Game", ZEBLOG_CRLF);
    std::string log;
    if (DIR* dir = opendir(logFolder.Path().c_str())) {
        while (dirent* e = readdir(dir)) {
            // Skips the entries for the folder itself and its parent. The other files are read
            // whole, so the test need not know the log's name.
            if (e->d_name[0] == '.') continue;
            std::ifstream in(logFolder.File(e->d_name), std::ios::binary);
            log += std::string(std::istreambuf_iterator<char>(in), {});
        }
        closedir(dir);
    }
    EXPECT_NE(log.find("throwwait of table 7 is 3 s, raised to 5 s"), std::string::npos) << log;
    EXPECT_NE(log.find("flingwait of table 7 is 1 s, raised to 5 s"), std::string::npos);
    EXPECT_NE(log.find("collectwait of table 7 is 4 s, raised to 5 s"), std::string::npos);
    EXPECT_NE(log.find("throwwait of table 8 is 0"), std::string::npos);
    // The value 5 of table 8 is already within the bounds, so it is kept without a message; a
    // message marks a changed value only.
    EXPECT_EQ(log.find("collectwait of table 8"), std::string::npos);
    EXPECT_NE(log.find("throwwait of table 9 is 2147483647 s, lowered to 300 s"), std::string::npos);
    EXPECT_NE(log.find("flingwait of table 9 is 99999999999 s, lowered to 300 s"), std::string::npos);
    EXPECT_NE(log.find("collectwait of table 9 is 301 s, lowered to 300 s"), std::string::npos);
    // 5 and 300 belong to the allowed range, so table 10 leaves no trace in the log.
    EXPECT_EQ(log.find("of table 10"), std::string::npos);
}

class VeskPlayTest : public VeskTableTest {
protected:
    void SetUp() override
    {
        VeskTableTest::SetUp();
        // Known roles and hands: trump hearts; chair 0 attacks, 3 defends, 2 helps.
        CVeskTable& t = *m_pTable;
        // In a later game the banker attacks, so choosing chair 0 fixes all roles: the defender is
        // (0 + 3) % 4 = 3 and the helper (0 + 2) % 4 = 2.
        t.SetBankerChair(0);
        DealGame(t, 99, 2);
        VeskTableBody& body = *t.GetTableState();
        // Trump follows the flipped card, so replacing it after the deal makes hearts trump
        // whatever lies at the bottom.
        body.nFlippedCard = Card(2, 6);
        // These cards come on top of the dealt ones, so hand sizes differ from 8 and tests must
        // compare with a size they read themselves.
        GiveCards(0, {Card(3, 3), Card(1, 8), 52, Card(0, 0)});
        GiveCards(3, {Card(3, 4), Card(3, 1), Card(2, 0), Card(1, 9), 53});
        GiveCards(2, {Card(3, 11)});
    }
};

TEST_F(VeskPlayTest, OpeningPlaysAreCheckedAgainstTheHand)
{
    CVeskTable& t = *m_pTable;
    const struct {
        const char* pszName;
        PlayRecord play;
        BOOL bLegal;
    } kCases[] = {
        {"one plain card", Play(0, {Card(3, 3)}), TRUE},
        {"two cards", Play(0, {Card(3, 3), Card(1, 8)}), FALSE},
        {"a joker opens nothing", Play(0, {52}), FALSE},
        {"a joker behind gaps", Play(0, {-1, -1, 52}), FALSE},
        {"a card behind a gap is judged as itself", Play(0, {-1, Card(1, 8)}), TRUE},
        {"not the current chair", Play(3, {Card(3, 4)}), FALSE},
        {"a card of another hand", Play(0, {Card(3, 4)}), FALSE},
        {"a foreign id", Play(0, {99}), FALSE},
        {"the same card twice", Play(0, {Card(3, 3), Card(3, 3)}), FALSE},
    };
    // CheckPlay only judges and leaves the state as it was, so all cases run against the same open
    // round.
    for (const auto& c : kCases)
        EXPECT_EQ(t.CheckPlay(&c.play), c.bLegal) << c.pszName;

    PlayRecord wrongCount = Play(0, {Card(3, 3)});
    // The count must match the filled slots; one card announced as two is refused even though the
    // card itself is legal.
    wrongCount.nCardCount = 2;
    EXPECT_FALSE(t.CheckPlay(&wrongCount));

    // Playing alone is not enough, because a play is accepted only while the wait flag is set as
    // well.
    t.SetStatus(TABLE_STATUS_PLAYING);
    PlayRecord ok = Play(0, {Card(3, 3)});
    EXPECT_FALSE(t.CheckPlay(&ok)) << "not waiting for an action";
}

TEST_F(VeskPlayTest, DefenceAndThrowInAfterAnAttack)
{
    CVeskTable& t = *m_pTable;
    PlayRecord attack = Play(0, {Card(3, 3)});
    ASSERT_TRUE(t.CheckPlay(&attack));
    int nBefore = t.GetHandSize(0);
    t.ApplyPlay(&attack);
    // This is a reference into the live table, so the later checks see each change without
    // fetching it again.
    const VeskTableBody& body = *t.GetTableState();
    EXPECT_EQ(body.nLastChair, 0);
    EXPECT_EQ(body.nTableCards[0], Card(3, 3));
    EXPECT_EQ(body.nTableCards[1], -1);
    EXPECT_EQ(body.nThrowIn, 0) << "the next card is a defence";
    EXPECT_EQ(t.GetHandSize(0), nBefore - 1);
    EXPECT_EQ(t.FindCardRecord(Card(3, 3))->nStatus, CARD_ON_TABLE);
    EXPECT_EQ(t.FindCardRecord(Card(3, 3))->nPlayed, 1);
    EXPECT_EQ(t.GetStatus(), TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);

    // The turn is handed over directly, so this test does not depend on how NextActor picks the
    // chair.
    t.SetCurrentChair(3);
    // The attack is the 5 of spades. The 6 beats it and the 3 does not; the 2 of hearts wins as
    // trump, and the jack of clubs is neither the suit nor trump.
    const struct {
        const char* pszName;
        int nCard;
        BOOL bLegal;
    } kDefences[] = {
        {"higher spade", Card(3, 4), TRUE},
        {"lower spade", Card(3, 1), FALSE},
        {"a trump", Card(2, 0), TRUE},
        {"another suit", Card(1, 9), FALSE},
        {"a joker", 53, TRUE},
    };
    for (const auto& d : kDefences) {
        PlayRecord play = Play(3, {d.nCard});
        EXPECT_EQ(t.CheckPlay(&play), d.bLegal) << d.pszName;
    }

    PlayRecord again = Play(0, {Card(3, 3)});
    t.SetCurrentChair(0);
    EXPECT_FALSE(t.CheckPlay(&again)) << "a card on the table is no longer in the hand";
    int nCount = t.GetHandSize(0);
    // ApplyPlay checks possession itself, so a card already on the table is not counted out of the
    // hand or laid down a second time.
    t.ApplyPlay(&again);
    EXPECT_EQ(t.GetHandSize(0), nCount) << "applying it changes nothing";
    EXPECT_EQ(body.nTableCards[1], -1);

    PlayRecord defence = Play(3, {Card(3, 4)});
    // ApplyPlay does not depend on a CheckPlay just before it, but the playing chair has to be the
    // current one for the check that follows.
    t.SetCurrentChair(3);
    t.ApplyPlay(&defence);
    EXPECT_EQ(body.nThrowIn, 1) << "after a defence comes a throw-in";
    t.SetCurrentChair(2);
    PlayRecord throwIn = Play(2, {Card(3, 11)});
    // A throw-in must share its face with a card on the table, and only a 5 and a 6 lie there.
    EXPECT_FALSE(t.CheckPlay(&throwIn)) << "the K's face is not on the table";
}

TEST_F(VeskPlayTest, EmptyPlayLeavesTheRoundOpen)
{
    CVeskTable& t = *m_pTable;
    PlayRecord empty = Play(0, {-1, -1});
    // With no card to lay down, the last chair stays -1, and that value is what marks the round as
    // open.
    t.ApplyPlay(&empty);
    EXPECT_EQ(t.GetTableState()->nLastChair, -1);
    PlayRecord open = Play(0, {Card(1, 8)});
    EXPECT_TRUE(t.CheckPlay(&open)) << "still judged as an opening card";
}

TEST_F(VeskPlayTest, GivingUp)
{
    CVeskTable& t = *m_pTable;
    PlayRecord request = Play(0, {});
    EXPECT_FALSE(t.CanGiveUp(&request)) << "an open round with plain cards";
    request.nChair = 3;
    EXPECT_FALSE(t.CanGiveUp(&request)) << "not the current chair";

    // Only jokers left.
    for (int c : Hand(t, 0))
        if (!IsJoker(c)) t.SetCardStatus(c, -1, CARD_DONE);
    // The request is the same as before; only the chair is restored, so the new answer comes from
    // the hand.
    request.nChair = 0;
    EXPECT_TRUE(t.CanGiveUp(&request));

    GiveCards(0, {Card(1, 8)});
    PlayRecord attack = Play(0, {Card(1, 8)});
    t.ApplyPlay(&attack);
    // The chair gets another plain card so that the answer rests on the card on the table and not
    // on a hand of jokers alone.
    GiveCards(0, {Card(0, 5)});
    EXPECT_TRUE(t.CanGiveUp(&request)) << "with a card on the table";
}

TEST_F(VeskPlayTest, NextActorPassesToTheDefenderAfterThreeAttackingActions)
{
    CVeskTable& t = *m_pTable;
    PlayRecord out = Play(0, {});
    // No card lies on the table yet, so NextActor sends the turn straight to the defender and
    // marks the next card as a defence.
    t.NextActor(&out);
    EXPECT_EQ(out.nNextChair, 3) << "an open round goes to the defender";
    EXPECT_EQ(out.nNewTurn, 1);
    EXPECT_EQ(t.GetTableState()->nThrowIn, 0);

    PlayRecord attack = Play(0, {Card(3, 3)});
    t.ApplyPlay(&attack);
    const struct {
        int nCurrent, nNext, nNewTurn, nPass;
    } kSteps[] = {{0, 2, 0, 1}, {2, 0, 0, 2}, {0, 3, 1, 0}, {3, 2, 1, 0}, {2, 0, 0, 1}};
    for (const auto& s : kSteps) {
        // NextActor reports the next chair in the record, and the test sets the current chair for
        // each row itself.
        t.SetCurrentChair(s.nCurrent);
        out = Play(0, {});
        t.NextActor(&out);
        EXPECT_EQ(out.nNextChair, s.nNext) << s.nCurrent;
        EXPECT_EQ(out.nNewTurn, s.nNewTurn) << s.nCurrent;
        EXPECT_EQ(t.GetPassCount(), s.nPass) << s.nCurrent;
    }

    // A helper without cards is skipped.
    for (int c : Hand(t, 2))
        t.SetCardStatus(c, -1, CARD_DONE);
    t.SetCurrentChair(0);
    t.NextActor(&out);
    EXPECT_EQ(out.nNextChair, 3);

    // Without a helper the defender passes to the chair after it.
    t.SetRoles(1, 0, -1);
    EXPECT_EQ(t.GetPassCount(), 0);
    EXPECT_EQ(t.GetTableState()->nDefender, 0);
    t.SetCurrentChair(0);
    t.NextActor(&out);
    EXPECT_EQ(out.nNextChair, 3);
    EXPECT_EQ(out.nNewTurn, 1);
}

TEST_F(VeskPlayTest, SnapshotHidesEveryAttributeOfUnseenCards)
{
    CVeskTable& t = *m_pTable;
    PlayRecord attack = Play(0, {Card(3, 3)});
    t.ApplyPlay(&attack);
    // 7500 ms show as 7 whole seconds in the header below.
    platform::AdvanceTestClock(7500);

    auto snap = std::make_unique<VeskTableState>();
    const struct {
        const char* pszName;
        int nReceiver;
        BOOL bHideAll;
        int nVisibleOwner; // -1 none, 4 all
    } kCases[] = {
        {"a player sees its own hand", 3, FALSE, 3},
        {"hide all", 3, TRUE, -1},
        {"a receiver outside the chairs", 7, FALSE, -1},
        {"no receiver", -1, FALSE, -1},
    };
    // The same buffer is filled for each case, so anything shown to chair 3 in the first must be
    // overwritten in the ones that hide it.
    for (const auto& c : kCases) {
        ASSERT_EQ(t.BuildSeatSnapshot(snap.get(), sizeof *snap, c.nReceiver, c.bHideAll), 4936) << c.pszName;
        const VeskTableBody& body = snap->body;
        for (int i = 0; i < 54; i++) {
            const CardRecord& card = body.cards[i];
            const CardRecord& real = t.GetTableState()->cards[i];
            // Cards on the table or done are open to everyone. Cards in hand are shown to their
            // owner alone, and the draw pile to nobody.
            bool bShown = real.nStatus == CARD_ON_TABLE || real.nStatus == CARD_DONE ||
                          (real.nStatus == CARD_IN_HAND && (real.nOwner == c.nVisibleOwner || c.nVisibleOwner == 4));
            if (bShown) {
                EXPECT_EQ(card.nCard, real.nCard) << c.pszName << " " << i;
                EXPECT_EQ(card.nSuit, real.nSuit);
            } else {
                // Hiding the id is not enough, since the suit, face, value or deck position could
                // give the card away. They are all blanked as well.
                EXPECT_EQ(card.nCard, -1) << c.pszName << " " << i;
                EXPECT_EQ(card.nValue, 0) << c.pszName << " " << i;
                EXPECT_EQ(card.nSuit, 0) << c.pszName << " " << i;
                EXPECT_EQ(card.nFace, 0) << c.pszName << " " << i;
                EXPECT_EQ(card.nDeckPos, 0) << c.pszName << " " << i;
            }
            // For cards in hand the snapshot reuses this field for the size of the owner's hand,
            // even when the card itself is hidden.
            if (real.nStatus == CARD_IN_HAND) {
                EXPECT_EQ(card.nPlayed, t.GetHandSize(real.nOwner));
            }
        }
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(snap->seats[ch].nHandCount, t.GetHandSize(ch));
        EXPECT_EQ(snap->header.nSpentSeconds, 7);
        // The header gets its own copy of the flipped card, taken from the body as the fixture
        // changed it.
        EXPECT_EQ(snap->header.nFlippedCard, Card(2, 6));
        EXPECT_EQ(snap->header.nCurrentChair, 0);
        EXPECT_EQ(body.nTableCards[0], Card(3, 3));
    }

    // A chair that went out still sees no other hand while the game goes on.
    for (int c : Hand(t, 1))
        t.SetCardStatus(c, -1, CARD_DONE);
    ASSERT_EQ(t.BuildSeatSnapshot(snap.get(), sizeof *snap, 1, FALSE), 4936);
    for (int i = 0; i < 54; i++) {
        if (t.GetTableState()->cards[i].nStatus == CARD_IN_HAND) {
            EXPECT_EQ(snap->body.cards[i].nCard, -1) << i;
            EXPECT_EQ(snap->body.cards[i].nFace, 0) << i;
        }
    }

    // The spent seconds never exceed the throw wait less 5.
    platform::AdvanceTestClock(60000);
    t.BuildSeatSnapshot(snap.get(), sizeof *snap, 0, FALSE);
    EXPECT_EQ(snap->header.nSpentSeconds, t.GetThrowWait() - 5);

    EXPECT_EQ(t.GetSeatRecord(-1), nullptr);
    EXPECT_EQ(t.GetSeatRecord(4), nullptr);
    EXPECT_EQ(t.GetHandSize(4), 0);
    EXPECT_EQ(t.DealCard(-1), -1);

    // The buffer is one byte short of the record. The call must return 0 without writing a part of
    // it, and the fill of 0xAB would show a stray byte.
    std::vector<uint8_t> small(4935, 0xAB);
    EXPECT_EQ(t.BuildSeatSnapshot(small.data(), static_cast<int>(small.size()), 0, FALSE), 0);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xAB; }));
}

TEST_F(VeskPlayTest, StatusCarriesEightCardsOfALargeHand)
{
    CVeskTable& t = *m_pTable;
    // Chair 3 takes the whole draw pile: far more than the header's eight words.
    for (CardRecord& card : t.GetTableState()->cards)
        if (card.nStatus == CARD_IN_DECK) t.SetCardStatus(card.nCard, 3, CARD_IN_HAND);
    ASSERT_GT(t.GetHandSize(3), 20);
    // The 64 bytes after the header are a guard: if the long hand ran past the eight words, the
    // 0xCD pattern would be broken.
    std::vector<uint8_t> out(152 + 64, 0xCD);
    ASSERT_EQ(t.BuildStatus(out.data(), 152, 3, FALSE), 152);
    TableStatusHeader header;
    std::memcpy(&header, out.data(), sizeof header);
    std::vector<int32_t> hand = Hand(t, 3);
    // The header holds the first eight cards in the order GetSeatHand lists them, and the word
    // count stops at 8 as well.
    EXPECT_EQ(header.nHandWords, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(header.nHand[i], hand[i]);
    EXPECT_EQ(header.nFlippedCard, Card(2, 6));
    EXPECT_EQ(header.nAttacker, 0);
    EXPECT_EQ(header.nDefender, 3);
    EXPECT_TRUE(std::all_of(out.begin() + 152, out.end(), [](uint8_t b) { return b == 0xCD; }));

    // The buffer still holds the hand from the last call, so a 0 here means the words were cleared
    // and not just left out.
    ASSERT_EQ(t.BuildStatus(out.data(), 152, 3, TRUE), 152);
    std::memcpy(&header, out.data(), sizeof header);
    EXPECT_EQ(header.nHand[0], 0) << "no hand asked for";

    t.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_FLING);
    // During a fling the wait comes from the current chair's seat record. Without a current chair
    // there is no record to read, so the table's throw wait is used instead.
    t.SetCurrentChair(-1);
    t.BuildStatus(out.data(), 152, 3, TRUE);
    std::memcpy(&header, out.data(), sizeof header);
    EXPECT_EQ(header.nWaitSeconds, t.GetThrowWait()) << "no current chair to take a fling wait from";
    t.SetCurrentChair(2);
    t.BuildStatus(out.data(), 152, 3, TRUE);
    std::memcpy(&header, out.data(), sizeof header);
    EXPECT_EQ(header.nWaitSeconds, 12);
}

// A long run of plays, takes, discards and refills in a flow of the test's own: the counters, the records and the
// lists never disagree.
TEST_F(VeskTableTest, LongRunKeepsCountersAndRecordsInStep)
{
    CVeskTable& t = *m_pTable;
    DealGame(t, 31337, 1);
    VeskTableBody& body = *t.GetTableState();
    // Puts the table back to an open round, which the plays below depend on: no cards, no last
    // chair, and a throw-in expected.
    auto clearTable = [&] {
        std::fill(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
        body.nLastChair = -1;
        body.nThrowIn = 1;
    };
    int nPlays = 0, nTakes = 0;
    for (int nStep = 0; nStep < 400; nStep++) {
        int nChair = t.GetCurrentChair();
        ASSERT_TRUE(nChair >= 0 && nChair < 4);
        int nLegal = -1;
        // Takes the first legal card in hand order, so the run follows from the seed alone.
        for (int nCard : Hand(t, nChair)) {
            PlayRecord play = Play(nChair, {nCard});
            if (t.CheckPlay(&play)) {
                nLegal = nCard;
                break;
            }
        }
        PlayRecord out = Play(nChair, {});
        // Only the defender takes, and only when cards have been played. Every third step forces a
        // take even with a legal answer, so that both ways out of a round occur.
        bool bTake = body.nLastChair != -1 && nChair == t.GetDefender() && (nLegal < 0 || nStep % 3 == 0);
        if (bTake) {
            for (int32_t nCard : body.nTableCards) {
                if (nCard != -1) {
                    // The cards move to the hand while the table list still names them; the list
                    // is emptied after the loop.
                    ASSERT_EQ(t.SetCardStatus(nCard, nChair, CARD_IN_HAND), 1);
                }
            }
            clearTable();
            nTakes++;
        } else if (nLegal >= 0) {
            PlayRecord play = Play(nChair, {nLegal});
            t.ApplyPlay(&play);
            nPlays++;
        }
        t.NextActor(&out);
        // A new turn that goes to another chair than the defender means the defender has acted, so
        // the round is over. A new turn for the defender only asks for an answer.
        if (out.nNewTurn && out.nNextChair != t.GetDefender()) {
            // The records leave the table before the list is emptied, which keeps their number
            // equal to the count checked at the end of the step.
            t.MarkTableCardsDone();
            clearTable();
            for (int c = 0; c < 4; c++)
                while (t.GetHandSize(c) < 8 && t.DealCard(c) >= 0) {
                }
            // An empty hand after the refill means the pile is gone too, so the next chair has
            // nothing left to play and the run ends.
            if (t.GetHandSize(out.nNextChair) == 0) break;
        }
        t.StartTurn(out.nNextChair, 3);

        int nInHands = 0;
        for (int c = 0; c < 4; c++) {
            ASSERT_EQ(static_cast<int>(Hand(t, c).size()), t.GetHandSize(c)) << nStep;
            nInHands += t.GetHandSize(c);
        }
        int nOnTable = static_cast<int>(
            std::count_if(std::begin(body.nTableCards), std::end(body.nTableCards), [](int32_t n) { return n != -1; }));
        // These checks tie the records to the counters: cards in hand, cards on the table, and the
        // pile, which is whatever lies beyond the deal position. A card lost or counted twice
        // breaks at least one of them.
        ASSERT_EQ(CountStatus(t, CARD_IN_HAND), nInHands);
        ASSERT_EQ(CountStatus(t, CARD_ON_TABLE), nOnTable);
        ASSERT_EQ(CountStatus(t, CARD_IN_DECK), 54 - body.nDealPos);
        ASSERT_TRUE(t.CheckDeck());
    }
    // Guards against a run that ends early and passes without having tested much.
    EXPECT_GT(nPlays, 20);
    EXPECT_GT(nTakes, 0);
}

TEST_F(VeskTableTest, PointsByFinishingPlaces)
{
    // Chairs 0 and 2 are partners against 1 and 3. The points of a game add up to 0: for places 1,
    // 3, 2, 4 they are 3 - 2 + 2 - 3. Places that are missing or given twice leave no points at
    // all.
    const struct {
        int nPlaces[4]; // by chair
        int nPoints[4]; // by chair
    } kCases[] = {
        {{1, 3, 2, 4}, {3, -2, 2, -3}},                               // places 1 and 2 partners
        {{1, 2, 3, 4}, {2, -2, 2, -2}},                               // places 1 and 3 partners
        {{1, 2, 4, 3}, {0, 1, -2, 1}},                                // places 1 and 4 partners
        {{3, 1, 4, 2}, {-2, 3, -3, 2}}, {{0, 1, 2, 3}, {0, 0, 0, 0}}, // a place missing
        {{1, 1, 2, 3}, {0, 0, 0, 0}},                                 // a place given twice
    };
    for (const auto& c : kCases) {
        m_pTable->SetEndKind(END_BANKER_WON);
        std::copy(c.nPlaces, c.nPlaces + 4, m_pTable->GetTableState()->nPlaces);
        // The 9s show which entries are written: a rejected set of places must still replace the
        // first four with 0.
        int32_t nPoints[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(m_pTable->SettlePoints(nullptr, 0, 0, nPoints), 1);
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(nPoints[ch], c.nPoints[ch]) << c.nPlaces[0] << c.nPlaces[1];
        EXPECT_EQ(nPoints[4], 9) << "only the four chairs are written";
    }
    m_pTable->SetEndKind(END_NO_WINNER);
    // Without a winner the array is input as well. 1 and -1 add up to 0 and stay; 1 and 1 do not
    // and are cleared.
    int32_t nPoints[8] = {1, -1, 0, 0};
    m_pTable->SettlePoints(nullptr, 0, 0, nPoints);
    EXPECT_EQ(nPoints[0], 1) << "points of another end are left";
    int32_t nBad[8] = {1, 1, 0, 0};
    m_pTable->SettlePoints(nullptr, 0, 0, nBad);
    EXPECT_EQ(nBad[0], 0) << "a sum other than 0 is zeroed";
}

TEST_F(VeskTableTest, FinishedGamesSettleScoresAndHistory)
{
    CVeskTable& t = *m_pTable;
    for (int c = 0; c < 4; c++) {
        auto pUser = std::make_unique<TableUser>();
        std::memset(pUser.get(), 0, sizeof(TableUser));
        pUser->nUserId = 500 + c;
        pUser->nChair = c;
        pUser->nScore = 100;
        pUser->nSilver = 1000;
        // The table takes over ownership of the user, so later checks reach the player through
        // GetChairPlayer.
        ASSERT_GT(t.AddPlayer(std::move(pUser)), 0);
    }
    RoomSettings room{};
    room.nBaseValue = 2;
    // The widest limits keep scores from being cut off, so the expected sums below hold for all 31
    // games.
    room.nMinScore = INT32_MIN;
    room.nMaxScore = NO_LIMIT;
    const int kPlaces[4] = {2, 4, 1, 3}; // chairs 2 and 0 first: partners, so 3 and 2
    const int kPoints[4] = {2, -3, 3, -2};
    int nExpectedScore[4] = {100, 100, 100, 100};
    int nTotals[4] = {};
    for (int nGame = 1; nGame <= 31; nGame++) {
        // From the second game on the table has to be prepared before it can begin again; the
        // round count goes up by one without the test setting it.
        if (nGame > 1) t.PrepareNextGame();
        ASSERT_EQ(t.BeginGame(nullptr, room, {}), 1) << nGame;
        ASSERT_EQ(t.GetRoundCount(), nGame);
        // No cards are played. The places and the end kind are all FinishGame needs from the game,
        // which is also why every hand still counts eight.
        std::copy(kPlaces, kPlaces + 4, t.GetTableState()->nPlaces);
        t.SetEndKind(END_BANKER_WON);
        auto pResult = std::make_unique<GameResultBlock>();
        ASSERT_EQ(t.FinishGame(pResult.get(), sizeof *pResult, 0, FALSE, nullptr), 1);
        // Each chair, winner or loser, gets the bonus in games 3 and 5. In game 3 chair 0 gains 2
        // * 2 + 1 = 5 and chair 1 loses 3 * 2 - 1 = 5.
        int nBonus = nGame == 3 ? 1 : nGame == 5 ? 3 : 0;
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(pResult->nPoints[c], kPoints[c]);
            EXPECT_EQ(pResult->nScoreChanges[c], kPoints[c] * 2 + nBonus) << nGame;
            EXPECT_EQ(pResult->nRoundBonus[c], nBonus);
            EXPECT_EQ(pResult->nOldScores[c], nExpectedScore[c]);
            EXPECT_EQ(pResult->nPlaces[c], kPlaces[c]);
            EXPECT_EQ(pResult->nHandCounts[c], 8);
            EXPECT_EQ(pResult->nSilverChanges[c], 0) << "no silver without the silver option";
            nExpectedScore[c] += kPoints[c] * 2 + nBonus;
            nTotals[c] += kPoints[c] * 2 + nBonus;
            EXPECT_EQ(t.GetChairPlayer(c)->nScore, nExpectedScore[c]);
            // Levels follow the score after the game. Chair 1 ends at 100 - 31 * 6 + 4 = -82, and
            // a negative score still reads as level 0.
            EXPECT_EQ(pResult->nLevels[c], LevelFromScore(nExpectedScore[c], 1));
        }
        EXPECT_EQ(pResult->nChairCount, 4);
        EXPECT_EQ(pResult->nRoundCount, nGame);
        EXPECT_EQ(pResult->nWaitSeconds, 5);
        EXPECT_EQ(pResult->nShownBaseScore, 50);
        EXPECT_EQ(pResult->nDealtHands[0][7] >= 0, true);
        EXPECT_EQ(pResult->nDealtHands[0][8], -1);
    }
    // Game 31 overwrote the slot of game 1; the totals keep every game.
    const int32_t* pHistory = t.GetScoreHistory();
    for (int c = 0; c < 4; c++) {
        // The history holds 30 slots per chair, with game n in slot n - 1, so slot 2 is game 3 and
        // includes its bonus. The total of chair 0 is 31 * 4 + 4 = 128.
        EXPECT_EQ(pHistory[c * 30 + 0], kPoints[c] * 2);
        EXPECT_EQ(pHistory[c * 30 + 2], kPoints[c] * 2 + 1);
        EXPECT_EQ(t.GetScoreTotals()[c], nTotals[c]);
    }
    EXPECT_EQ(t.GetBankerChair(), 2) << "the first out deals next";

    auto pHistoryRecord = std::make_unique<RoundHistoryRecord>();
    ASSERT_EQ(t.BuildRoundHistory(pHistoryRecord.get(), sizeof *pHistoryRecord), 1096);
    EXPECT_EQ(pHistoryRecord->nTableId, 7);
    EXPECT_EQ(pHistoryRecord->nRoundCount, 31);
    EXPECT_EQ(pHistoryRecord->nHistoryLength, 120);
    EXPECT_EQ(pHistoryRecord->nTotals[1], nTotals[1]);
    // Chair 1 starts at word 30, and its fifth slot holds game 5: -6 + 3 = -3.
    EXPECT_EQ(pHistoryRecord->nHistory[30 + 4], kPoints[1] * 2 + 3);
}

TEST_F(VeskTableTest, SilverFollowsThePointsWhenEveryPlayerSettlesSilver)
{
    CVeskTable& t = *m_pTable;
    for (int c = 0; c < 4; c++) {
        auto pUser = std::make_unique<TableUser>();
        std::memset(pUser.get(), 0, sizeof(TableUser));
        pUser->nUserId = 600 + c;
        pUser->nChair = c;
        pUser->nScore = 100;
        // One poor player among rich ones makes the 30 silver the limit on what that chair can
        // lose.
        pUser->nSilver = c == 1 ? 30 : 5000;
        // All four players carry the option; the silver changes checked here depend on it.
        pUser->nOptions = PLAYER_OPTION_SILVER;
        ASSERT_GT(t.AddPlayer(std::move(pUser)), 0);
    }
    RoomSettings room{};
    room.nBaseValue = 10;
    room.nMinScore = INT32_MIN;
    room.nMaxScore = NO_LIMIT;
    ASSERT_EQ(t.BeginGame(nullptr, room, {}), 1);
    ASSERT_GT(t.GetGameBaseSilver(), 0);
    // Chairs 0 and 2 finish first and second, so the poor chair 1 is on the losing side and its
    // silver really is at stake.
    const int kPlaces[4] = {1, 3, 2, 4};
    std::copy(kPlaces, kPlaces + 4, t.GetTableState()->nPlaces);
    t.SetEndKind(END_BANKER_WON);
    auto pResult = std::make_unique<GameResultBlock>();
    ASSERT_EQ(t.FinishGame(pResult.get(), sizeof *pResult, 0, FALSE, nullptr), 1);
    int nSum = 0;
    for (int c = 0; c < 4; c++)
        nSum += pResult->nSilverChanges[c] + pResult->nFees[c];
    EXPECT_LE(nSum, 0) << "a game never pays out more than it takes";
    EXPECT_GE(pResult->nSilverChanges[1], -30) << "no loss beyond the poorest player's silver";
    EXPECT_EQ(t.GetChairPlayer(1)->nSilver, 30 + pResult->nSilverChanges[1]);
    EXPECT_EQ(t.GetScoreHistory()[1 * 30], pResult->nSilverChanges[1]) << "the history keeps silver";
}

} // namespace

TEST_F(VeskTableTest, BottomSwapExchangesAHandTwoForTheBottomCard)
{
    CVeskTable& t = *m_pTable;
    // Round 2 is needed because only later games leave the flipped card at the bottom of the pile,
    // where it can be exchanged.
    t.SetBankerChair(1);
    DealGame(t, 17, 2);
    VeskTableBody& body = *t.GetTableState();
    // A known bottom card: the 9 of clubs, with the 2 of clubs in chair 3's hand and the 2 of spades in chair 0's.
    const int nOldBottom = Card(1, 7);
    GiveCards(3, {Card(1, 0)});
    GiveCards(0, {Card(3, 0)});
    CardRecord* pOld = t.FindCardRecord(nOldBottom);
    ASSERT_NE(pOld, nullptr);
    // Only what identifies the card changes places. Owner, status and position stay with their
    // records, so the hand counts hold and record 53 remains in the pile.
    std::swap(pOld->nCard, body.cards[53].nCard);
    std::swap(pOld->nValue, body.cards[53].nValue);
    std::swap(pOld->nSuit, body.cards[53].nSuit);
    std::swap(pOld->nFace, body.cards[53].nFace);
    body.nFlippedCard = nOldBottom;
    ASSERT_TRUE(t.IsBottomInPile());
    // The sizes are taken after the setup, so that the exchange can be shown to change none of
    // them.
    std::vector<int> nSizes;
    for (int c = 0; c < 4; c++)
        nSizes.push_back(t.GetHandSize(c));

    // Each refusal breaks one condition and the rest stay as they were, so the reason for it is
    // known.
    EXPECT_EQ(t.SwapBottomCard(0, Card(3, 0)), 0) << "a 2 of another suit";
    EXPECT_EQ(t.SwapBottomCard(2, Card(1, 0)), 0) << "a 2 that is not the chair's";
    EXPECT_EQ(t.SwapBottomCard(-1, Card(1, 0)), 0);
    t.SetRoundCount(1);
    EXPECT_EQ(t.SwapBottomCard(3, Card(1, 0)), 0) << "never in the table's first game";
    t.SetRoundCount(2);
    // Moving the deal position to the end makes the pile look used up; it goes back to 32 before
    // the exchange that must succeed.
    body.nDealPos = 54;
    EXPECT_FALSE(t.IsBottomInPile());
    EXPECT_EQ(t.SwapBottomCard(3, Card(1, 0)), 0) << "the bottom card has been drawn";
    body.nDealPos = 32;
    // None of the refused attempts may have touched the flipped card.
    EXPECT_EQ(body.nFlippedCard, nOldBottom);

    ASSERT_EQ(t.SwapBottomCard(3, Card(1, 0)), 1);
    EXPECT_EQ(body.nFlippedCard, Card(1, 0));
    // The 2 takes over the bottom record with its face and stays in the pile, while the 9 goes to
    // the hand it came from. Both the record and the flipped card must change, or the trump shown
    // would differ from the bottom card.
    EXPECT_EQ(body.cards[53].nCard, Card(1, 0));
    EXPECT_EQ(body.cards[53].nStatus, CARD_IN_DECK);
    EXPECT_EQ(body.cards[53].nFace, GetCardFace(Card(1, 0), 0));
    std::vector<int32_t> hand = Hand(t, 3);
    EXPECT_NE(std::find(hand.begin(), hand.end(), nOldBottom), hand.end());
    EXPECT_EQ(std::find(hand.begin(), hand.end(), Card(1, 0)), hand.end());
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(t.GetHandSize(c), nSizes[c]) << "chair " << c;
    EXPECT_TRUE(t.CheckDeck());
    EXPECT_EQ(t.SwapBottomCard(0, Card(1, 0)), 0) << "the bottom is now the 2 itself";
}
