/*
 * Runs a card game for four seats over a state block of 54 card records. StartGame reads the
 * waits, shuffles, flips a card and deals; after that CheckPlay judges a request without changing
 * anything, ApplyPlay puts the card down and NextActor works out who acts next. The block is
 * created on first use, while roles, counters, history and totals are members beside it, so a
 * change to a card or a role has to reach both places. The Build methods copy this state into
 * fixed-size blocks for a receiver, and the scoring methods turn finishing places into points,
 * score changes and history.
 */
#include "game/rules/VeskTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/services/LogFile.h"
#include "game/rules/PlayLegality.h"
#include "game/rules/RoundHistoryRecord.h"
#include "net/protocol/MessageIds.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"

namespace {

constexpr int FLIP_FIRST_MIN = 8;
constexpr int FLIP_FIRST_MAX = 12;
constexpr int SHUFFLE_KEY_RANGE = 54000;
// The spent time shown to a client stays at least this far below the throw wait, as long as the
// wait itself is longer than the margin.
constexpr int SPENT_MARGIN_SECONDS = 5;
// The shortest and the longest turn wait a table takes from its settings: a longer one would let a player who
// never acts hold the table for good.
constexpr int MIN_TURN_WAIT = 5;
constexpr int MAX_TURN_WAIT = 300;
// One of these bits is enough for ApplyPlay to count a play as made for the chair.
constexpr uint32_t CHAIR_PLAYED_FOR_BITS = CHAIR_STATUS_TIMED_OUT | CHAIR_STATUS_PLAYED_FOR | CHAIR_STATUS_AUTO;
const char* const SERVER_INI_NAME = "VeskSvr.ini";

// Leaves nStatus, nOwner and nPlayed alone. For a card in a hand nPlayed carries the size of that
// hand, which a receiver may know even when the card itself is hidden.
void HideCard(CardRecord& card)
{
    card.nCard = -1;
    card.nValue = 0;
    card.nSuit = 0;
    card.nFace = 0;
    card.nDeckPos = 0;
}

} // namespace

// Delegates to the full constructor, so a table without arguments goes through the same limits and
// the same reset. Table and room are -1 until they are set.
CVeskTable::CVeskTable()
    : CVeskTable(-1, -1, 1, VESK_CHAIRS, 0, 0, 3, TABLE_CARD_COUNT, 1, TABLE_CARD_COUNT, 0, 16, 13, 0, nullptr, 30, 4,
                 2, 400, 0, 100, CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank)
{
}

CVeskTable::CVeskTable(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
                       int nFifthWord, int nUnused, int nCardCount, int nDeckCount, int nHandLimit, int nCardInt4,
                       int nCardInt5, int nCardInt6, int nCardInt7, const int32_t* pExtraBlock, int nAuctionA,
                       int nAuctionB, int nAuctionC, int nAuctionUpper, int nAuctionLower, int nAuctionDefault,
                       CardAttributeFn pfnValue, CardAttributeFn pfnSuit, CardAttributeFn pfnFace,
                       CardAttributeFn pfnPoints, CardSortValueFn pfnSortValue, LevelRankFn pfnLevelRank)
    : CCardRules(nTableId, nRoomWord, nLevelMultiplier, nChairCount, dwTableFlags, nFifthWord, nUnused, nCardCount,
                 nDeckCount, nHandLimit, nCardInt4, nCardInt5, nCardInt6, nCardInt7, pExtraBlock, nAuctionA, nAuctionB,
                 nAuctionC, nAuctionUpper, nAuctionLower, nAuctionDefault, pfnValue, pfnSuit, pfnFace, pfnPoints,
                 pfnSortValue, pfnLevelRank)
{
    // The state block holds 54 card records and four seats whatever the arguments say.
    m_nCardCount = std::min(m_nCardCount, TABLE_CARD_COUNT);
    m_nChairCount = std::min(m_nChairCount, VESK_CHAIRS);
    // The reset comes after the limits above. The qualified name fixes the call on this class's
    // version, which resets the base and then the state block, creating the block on the way.
    CVeskTable::ResetState(TRUE);
}

CVeskTable::~CVeskTable()
{
    // Must come before the release: the reset goes through GetTableStateBlock, which would
    // allocate a new block if the old one were already gone.
    CVeskTable::ResetState(TRUE);
    m_pState.reset();
}

VeskTableState* CVeskTable::GetTableStateBlock()
{
    // Allocation on demand means callers of the non-const getters need no null check. The const
    // methods cannot allocate, so they test m_pState themselves and return a fallback.
    if (!m_pState) AllocTableState();
    return m_pState.get();
}

VeskTableBody* CVeskTable::GetTableState()
{
    return &GetTableStateBlock()->body;
}

SeatTimerRecord* CVeskTable::GetSeatRecord(int nChair)
{
    // A chair out of range gives null, which callers such as UpdateSeatTime have to test before
    // they use the seat.
    return IsChair(nChair) ? &GetTableStateBlock()->seats[nChair] : nullptr;
}

std::string CVeskTable::GetServerIniPath() const
{
    // A path set on the table wins over the one derived from the running program, for which
    // C:\srv\table.exe gives C:\srv\VeskSvr.ini.
    if (!m_strIniPath.empty()) return m_strIniPath;
    char szPath[MAX_PATH] = {};
    DWORD dwLength = GetModuleFileName(nullptr, szPath, sizeof szPath);
    // A length of 0 is a failed call, and a length that fills the buffer means a truncated path,
    // whose directory could be wrong. Both fall back to the bare file name.
    if (dwLength == 0 || dwLength >= sizeof szPath) return SERVER_INI_NAME;
    std::string strPath(szPath, dwLength);
    size_t nSlash = strPath.find_last_of('\\');
    strPath = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
    return strPath + SERVER_INI_NAME;
}

int CVeskTable::ReadSetting(const char* pszSection, int nDefault) const
{
    char szKey[24];
    // The setting's name is the section and the table id is the key, so the base score of table 12
    // is the entry 12 under [basescore].
    std::snprintf(szKey, sizeof szKey, "%ld", static_cast<long>(m_nTableId));
    return static_cast<int>(GetPrivateProfileInt(pszSection, szKey, nDefault, GetServerIniPath().c_str()));
}

int CVeskTable::ChairAfterDefender() const
{
    return IsChair(m_nDefender) ? NextChair(m_nDefender) : -1;
}

void CVeskTable::ResetState(BOOL bAll)
{
    // The base is reset first, then the block and the members of this class. History and totals go
    // only with bAll, which lets the scores of a table outlast a reset between games.
    CCardRules::ResetState(bAll);
    VeskTableState* pState = GetTableStateBlock();
    ResetTableState(pState);
    m_nThrowWait = DEFAULT_THROW_WAIT;
    if (bAll) {
        std::fill(std::begin(m_nHistory), std::end(m_nHistory), 0);
        std::fill(std::begin(m_nTotals), std::end(m_nTotals), 0);
    }
    std::memset(m_nCardCodeCounts, 0, sizeof m_nCardCodeCounts);
    m_nFirstDealChair = 0;

    VeskTableBody& body = pState->body;
    std::fill(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
    std::fill(std::begin(body.nLastRoundCards), std::end(body.nLastRoundCards), -1);
    std::fill(std::begin(body.nPlayedCounts), std::end(body.nPlayedCounts), 0);
    for (auto& list : body.nPlayedCards)
        std::fill(std::begin(list), std::end(list), -1);
    body.nThrowIn = 0;
    body.nLastRoundKind = 0;
    // With -1 here GetTrumpSuit reports no trump and IsBottomInPile says no, until StartGame flips
    // a card.
    body.nFlippedPos = -1;
    body.nFlippedCard = -1;

    m_nAttacker = m_nDefender = m_nHelper = -1;
    m_nPassCount = 0;
}

void CVeskTable::ResetTable()
{
    // Scores are cleared here without a flag, unlike in ResetState, where they depend on bAll.
    CGameTable::ResetTable();
    std::fill(std::begin(m_nHistory), std::end(m_nHistory), 0);
    std::fill(std::begin(m_nTotals), std::end(m_nTotals), 0);
    m_nThrowWait = DEFAULT_THROW_WAIT;
}

void CVeskTable::AllocTableState()
{
    // An existing block is kept, so pointers and references handed out by the getters stay valid
    // for the life of the table.
    if (m_pState) return;
    m_pState = std::make_unique<VeskTableState>();
    ResetTableState(m_pState.get());
}

// The deck is shuffled with the table's own generator, which was seeded once from the system's entropy (tests
// set a seed to repeat a deal): no clock or player word enters it.
void CVeskTable::StartGame()
{
    // The steps below depend on each other: the counters are cleared before DealCard adds to them,
    // the flipped card is chosen before the deal because a first game finds its banker by it, and
    // the roles follow from the banker.
    VeskTableState* pState = GetTableStateBlock();
    VeskTableBody& body = pState->body;

    // A wait too short to act in would make the table unplayable, one too long lets it stand still: the setting
    // is read as text, so that a value past 32 bits is seen for what it is, and kept within the bounds.
    auto wait = [this](const char* pszSection, int nDefault) {
        char szKey[24], szText[32] = {};
        std::snprintf(szKey, sizeof szKey, "%ld", static_cast<long>(m_nTableId));
        GetPrivateProfileString(pszSection, szKey, "", szText, sizeof szText, GetServerIniPath().c_str());
        // A missing entry is the normal case and takes the default without a log line; the other
        // replacements are logged.
        if (szText[0] == '\0') return nDefault;
        char* pEnd = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number look bad.
        errno = 0;
        long long n = std::strtoll(szText, &pEnd, 10);
        const bool bNumber = pEnd != szText && errno != ERANGE;
        // Text without a leading number, an overflowing number, 0 and negatives take the default.
        // Positive values are only pulled to the nearest bound: 2 becomes 5 and 900 becomes 300.
        if (!bNumber || n <= 0) {
            ZebLogWrite("VeskSvr.ini: %s of table %ld is %s, %d s is used", pszSection, static_cast<long>(m_nTableId),
                        szText, nDefault);
            return nDefault;
        }
        if (n < MIN_TURN_WAIT || n > MAX_TURN_WAIT) {
            const int nUsed = n < MIN_TURN_WAIT ? MIN_TURN_WAIT : MAX_TURN_WAIT;
            ZebLogWrite("VeskSvr.ini: %s of table %ld is %s s, %s to %d s", pszSection, static_cast<long>(m_nTableId),
                        szText, n < MIN_TURN_WAIT ? "raised" : "lowered", nUsed);
            return nUsed;
        }
        return static_cast<int>(n);
    };
    m_nThrowWait = wait("throwwait", DEFAULT_THROW_WAIT);
    int nFlingWait = wait("flingwait", DEFAULT_FLING_WAIT);
    int nCollectWait = wait("collectwait", DEFAULT_COLLECT_WAIT);
    // Each seat holds its own copy of the waits, which FillStatusHeader reads for the fling and
    // collect phases. The throw wait also stays in m_nThrowWait.
    for (SeatTimerRecord& seat : pState->seats) {
        seat.nThrowWait = m_nThrowWait;
        seat.nFlingWait = nFlingWait;
        seat.nCollectWait = nCollectWait;
    }

    body.nDealPos = 0;
    std::memset(m_nCardCodeCounts, 0, sizeof m_nCardCodeCounts);
    std::memset(m_nValueCounts, 0, sizeof m_nValueCounts);

    int32_t nDeck[TABLE_CARD_COUNT];
    int32_t nKeys[TABLE_CARD_COUNT];
    for (int i = 0; i < TABLE_CARD_COUNT; i++) {
        nDeck[i] = i;
        nKeys[i] = m_random.Next() % SHUFFLE_KEY_RANGE;
    }
    // Sorts by key, highest first, and moves each card along with its key, so the deck remains a
    // permutation of the 54 ids. Keys 5, 9, 7 for cards 0, 1, 2 end as 9, 7, 5 with cards 1, 2, 0.
    for (int i = 0; i < TABLE_CARD_COUNT - 1; i++) {
        for (int j = i + 1; j < TABLE_CARD_COUNT; j++) {
            if (nKeys[i] < nKeys[j]) {
                std::swap(nKeys[i], nKeys[j]);
                std::swap(nDeck[i], nDeck[j]);
            }
        }
    }
    // The index of a record is its place in the deck and stays so for the whole game: dealing and
    // playing change status and owner, not the position in the array.
    for (int i = 0; i < TABLE_CARD_COUNT; i++) {
        CardRecord& card = body.cards[i];
        card.nCard = nDeck[i];
        card.nValue = GetCardValue(nDeck[i], 0);
        card.nSuit = GetCardSuit(nDeck[i], 0);
        card.nFace = GetCardFace(nDeck[i], 0);
        card.nStatus = CARD_IN_DECK;
        card.nOwner = -1;
        card.nDeckPos = i;
        card.nPlayed = 0;
    }

    BOOL bFirstGame = m_nRoundCount == 1;
    // In later games the flipped card is the bottom one, dealt last. In a first game it lies at
    // position 8 to 12 instead, moved on past jokers, so that the deal reaches it early and its
    // receiver decides the banker.
    int nFlipPos = TABLE_CARD_COUNT - 1;
    if (bFirstGame) {
        nFlipPos = RandomBetween(m_random, FLIP_FIRST_MIN, FLIP_FIRST_MAX);
        while (nFlipPos < TABLE_CARD_COUNT - 1 && IsJoker(nDeck[nFlipPos]))
            nFlipPos++;
    }
    body.nFlippedPos = nFlipPos;
    body.nFlippedCard = nDeck[nFlipPos];

    int nChair = PickFirstChair();
    if (!IsChair(nChair)) nChair = 0;
    m_nFirstDealChair = nChair;
    // With nLastChair at -1 the next play is an opening card. ApplyPlay then turns the 1 into 0,
    // so that the card after it is judged as a defence.
    body.nThrowIn = 1;
    body.nLastChair = -1;

    for (int i = 0; i < VESK_DEAL_CARDS; i++) {
        int nCard = DealCard(nChair);
        if (nCard < 0) break;
        // The banker is the chair before the one that received the flipped card. As the banker
        // attacks and the next chair defends, that receiver becomes the first defender.
        if (bFirstGame && nCard == body.nFlippedCard) SetBankerChair(PrevChair(nChair));
        nChair = NextChair(nChair);
    }

    // The roles are kept twice: NextActor and the status header read the members, while a snapshot
    // sends the body. Both copies have to change together, as they also do in SetRoles.
    m_nAttacker = m_nBankerChair;
    m_nDefender = NextChair(m_nAttacker);
    m_nHelper = NextChair(m_nDefender);
    body.nAttacker = m_nAttacker;
    body.nDefender = m_nDefender;
    body.nHelper = m_nHelper;
    m_nPassCount = 0;

    // The hands are recorded now because plays will empty them; BuildGameResult shows them at the
    // end. The fill with -1 is needed since GetSeatHand writes only the cards it finds.
    int32_t* pHands = EnsureDealHands();
    std::fill(pHands, pHands + DEAL_HAND_SEATS * DEAL_HAND_CARDS, -1);
    for (int c = 0; c < VESK_CHAIRS; c++)
        GetSeatHand(c, pHands + c * DEAL_HAND_CARDS, DEAL_HAND_CARDS);
}

int CVeskTable::BuildRoundHistory(void* pOut, int nSize)
{
    if (!pOut || nSize < ROUND_HISTORY_SIZE) return 0;
    RoundHistoryRecord record = {};
    // The base writes its leading part into the cleared record, then history and totals are added.
    // The caller's buffer is touched only once the record is complete.
    CGameTable::BuildRoundHistory(&record, ROUND_HISTORY_SIZE);
    std::copy(std::begin(m_nHistory), std::end(m_nHistory), record.nHistory);
    std::copy(std::begin(m_nTotals), std::end(m_nTotals), record.nTotals);
    std::memcpy(pOut, &record, sizeof record);
    return ROUND_HISTORY_SIZE;
}

int CVeskTable::GetTableStateSize() const
{
    return TABLE_STATE_SIZE;
}

// What a receiver may not see is blanked whole: a hidden card keeps only its status and owner, so neither its
// attributes nor the deck order reach another player.
int CVeskTable::BuildSeatSnapshot(void* pOut, int nSize, int nChair, BOOL bHideAll)
{
    if (!pOut || nSize < TABLE_STATE_SIZE) return 0;
    VeskTableState* pState = GetTableStateBlock();
    VeskTableState snapshot = {};
    FillStatusHeader(&snapshot.header);
    // Computed even when no turn runs, hence the correction to 0 on the next line. With a wait of
    // 30 s, 28 s spent are reported as 25; with a wait of 5 s the upper limit is 0.
    int nSpent = static_cast<int>((GetTickCount() - m_dwTurnStart) / 1000);
    if (m_dwTurnStart == 0) nSpent = 0;
    snapshot.header.nSpentSeconds = std::clamp(nSpent, 0, std::max(m_nThrowWait - SPENT_MARGIN_SECONDS, 0));

    // Works on a copy, so the blanking below leaves the live cards alone.
    snapshot.body = pState->body;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        snapshot.seats[c] = pState->seats[c];
        snapshot.seats[c].nHandCount = GetHandSize(c);
    }

    // A chair that has gone out sees no other hand either: the view would show them face down anyway, and
    // open hands would let it tell its partner what the opponents hold.
    BOOL bHide = bHideAll || !IsChair(nChair);
    for (CardRecord& card : snapshot.body.cards) {
        // Deck cards are hidden from the players and onlookers alike. The flipped card is still
        // announced, through its own fields in the header and the body.
        if (card.nStatus == CARD_IN_DECK) {
            HideCard(card);
            continue;
        }
        // Cards on the table or already done are open and pass unchanged. Only cards in a hand
        // depend on who receives the snapshot.
        if (card.nStatus != CARD_IN_HAND) continue;
        // Set before the card is hidden, because HideCard keeps this field and clears the owner's
        // attributes only.
        card.nPlayed = GetHandSize(card.nOwner);
        if (bHide || card.nOwner != nChair) HideCard(card);
    }

    for (int c = 0; c < TABLE_STATUS_CHAIRS; c++)
        snapshot.body.nChairStatus[c] = c < m_nChairCount ? static_cast<int32_t>(m_dwChairStatus[c]) : 0;
    std::copy(std::begin(m_nHistory), std::end(m_nHistory), snapshot.body.nHistory);
    std::copy(std::begin(m_nTotals), std::end(m_nTotals), snapshot.body.nTotals);

    // Clears the buffer over its full length, so bytes behind the snapshot do not carry old
    // contents to the receiver.
    std::memset(pOut, 0, static_cast<size_t>(nSize));
    std::memcpy(pOut, &snapshot, sizeof snapshot);
    return TABLE_STATE_SIZE;
}

int CVeskTable::GetStatusSize() const
{
    return TABLE_STATUS_SIZE;
}

int CVeskTable::BuildStatus(void* pOut, int nSize, int nChair, BOOL bNoHand)
{
    if (!pOut || nSize < TABLE_STATUS_SIZE) return 0;
    TableStatusHeader header = {};
    FillStatusHeader(&header);
    header.nHandWords = STATUS_HAND_CARDS;
    if (!bNoHand) {
        // The hand may hold far more than the eight words the header carries.
        int32_t nHand[TABLE_CARD_COUNT];
        // GetSeatHand leaves unused entries alone, so the fill marks the free places of a hand
        // shorter than the header's list with -1.
        std::fill(std::begin(nHand), std::end(nHand), -1);
        GetSeatHand(nChair, nHand, TABLE_CARD_COUNT);
        std::copy(nHand, nHand + STATUS_HAND_CARDS, header.nHand);
    }
    std::memset(pOut, 0, static_cast<size_t>(nSize));
    std::memcpy(pOut, &header, sizeof header);
    return TABLE_STATUS_SIZE;
}

int CVeskTable::GetResultSize() const
{
    return GAME_RESULT_SIZE;
}

int CVeskTable::BuildGameResult(GameResultBlock* pResult, int nSize, int nChair)
{
    if (!pResult || nSize < GAME_RESULT_SIZE) return 0;
    VeskTableState* pState = GetTableStateBlock();
    std::memset(pResult, 0, sizeof *pResult);
    for (int c = 0; c < VESK_CHAIRS; c++) {
        pResult->nResultValues[c] = pState->seats[c].nResultValue;
        pResult->nGameScores[c] = pState->seats[c].nGameScore;
        pResult->nPlaces[c] = pState->body.nPlaces[c];
        // Every place starts as -1, which tells an unused place from card 0. The hand count covers
        // the cards actually copied, at most RESULT_HAND_CARDS.
        std::fill(std::begin(pResult->nHandsLeft[c]), std::end(pResult->nHandsLeft[c]), -1);
        pResult->nHandCounts[c] = GetSeatHand(c, pResult->nHandsLeft[c], RESULT_HAND_CARDS);
    }
    if (const int32_t* pHands = GetDealHands()) {
        for (int c = 0; c < VESK_CHAIRS; c++)
            std::copy(pHands + c * DEAL_HAND_CARDS, pHands + (c + 1) * DEAL_HAND_CARDS, pResult->nDealtHands[c]);
    } else {
        for (auto& hand : pResult->nDealtHands)
            std::fill(std::begin(hand), std::end(hand), -1);
    }
    pResult->nWaitSeconds = RESULT_WAIT_SECONDS;
    // The base runs last, on a block that already holds places, scores and hands; clearing the
    // block after this call would lose its part.
    return CGameTable::BuildGameResult(pResult, nSize, nChair);
}

int CVeskTable::GetWinnerChair() const
{
    return ChairAtPlace(1);
}

int CVeskTable::SettlePoints(GameResultBlock*, int, int, int32_t* pPoints)
{
    if (!pPoints) return 0;
    // Only this ending is scored by places. For other endings the points already in pPoints stand,
    // subject to the zero-sum test at the end.
    if (m_nEndKind == END_BANKER_WON) {
        int nAt[VESK_CHAIRS];
        BOOL bComplete = TRUE;
        for (int p = 0; p < VESK_CHAIRS; p++) {
            nAt[p] = ChairAtPlace(p + 1);
            if (nAt[p] < 0) bComplete = FALSE;
        }
        // Points by finishing place, chosen by where the partner of the first chair finished; each
        // row adds up to 0. Chairs of equal parity are partners. If chairs 2, 1, 0, 3 finish in
        // that order, first and third are partners, so chairs 2 and 0 get 2 each and chairs 1 and
        // 3 get -2 each.
        static const int32_t kPartnersFirstSecond[VESK_CHAIRS] = {3, 2, -2, -3};
        static const int32_t kPartnersFirstThird[VESK_CHAIRS] = {2, -2, 2, -2};
        static const int32_t kPartnersFirstFourth[VESK_CHAIRS] = {0, 1, 1, -2};
        const int32_t* pByPlace = nullptr;
        // A chair has one place, so four places found mean four different chairs, and exactly one
        // of the three partner tests holds.
        if (bComplete) {
            auto partners = [](int a, int b) { return a % 2 == b % 2; };
            if (partners(nAt[0], nAt[1]))
                pByPlace = kPartnersFirstSecond;
            else if (partners(nAt[0], nAt[2]))
                pByPlace = kPartnersFirstThird;
            else if (partners(nAt[0], nAt[3]))
                pByPlace = kPartnersFirstFourth;
        }
        if (pByPlace) {
            for (int p = 0; p < VESK_CHAIRS; p++)
                pPoints[nAt[p]] = pByPlace[p];
        } else {
            // Places that do not name four different chairs cannot be scored.
            ZebLogWrite("%s", "错误的记分错误，记分总和不为0!");
            for (int c = 0; c < VESK_CHAIRS; c++)
                pPoints[c] = 0;
            return 1;
        }
    }
    // Points that do not cancel out are replaced by zeros for all four chairs. The return is 1 in
    // that case too, so it does not tell a caller whether the points were kept.
    if (SumInts(pPoints, VESK_CHAIRS) != 0) {
        ZebLogWrite("%s", "错误的记分错误，记分总和不为0!");
        for (int c = 0; c < VESK_CHAIRS; c++)
            pPoints[c] = 0;
    }
    return 1;
}

void CVeskTable::GetBaseScore(GameResultBlock* pResult)
{
    if (!pResult) return;
    CGameTable::FillResultBase(pResult);
    // The setting changes only the base score that is shown. ComputeScoreChanges multiplies by
    // m_nBaseScore, whatever is entered here.
    int nSetting = ReadSetting("basescore", 0);
    pResult->nShownBaseScore = nSetting > 0 ? nSetting : m_nBaseScore;
}

void CVeskTable::RecordScoreHistory(GameResultBlock* pResult, int nSize)
{
    CGameTable::RecordScoreHistory(pResult, nSize);
    // The history is a ring of 30 games per chair: game 31 returns to slot 0 and replaces game 1.
    int nSlot = RoundHistorySlot(m_nRoundCount);
    if (!pResult || nSlot < 0) return;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        int32_t nValue = m_nBaseSilver != 0 ? pResult->nSilverChanges[c] : pResult->nScoreChanges[c];
        m_nHistory[c * HISTORY_GAMES + nSlot] = nValue;
        // Totals are not reduced when a slot is overwritten, so they can cover more games than the
        // history holds. A second call for the same game would add its result again.
        m_nTotals[c] += nValue;
    }
}

int CVeskTable::ComputeScoreChanges(GameResultBlock* pResult, int, int32_t* pScores, int32_t* pSilver)
{
    if (!pResult || !pScores || !pSilver) return 0;
    // Games 3 and 5 add 1 and 3 to each chair, winners and losers alike, so the scores of those
    // games do not sum to 0. With -2 points and a base score of 10, game 5 gives -20 + 3 = -17.
    // Silver gets no bonus, and pSilver is left untouched when the table has no base silver.
    int nBonus = m_nRoundCount == 3 ? 1 : m_nRoundCount == 5 ? 3 : 0;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        pScores[c] = pResult->nPoints[c] * m_nBaseScore + nBonus;
        pResult->nRoundBonus[c] = nBonus;
        if (m_nBaseSilver != 0) pSilver[c] = pResult->nPoints[c] * m_nBaseSilver;
    }
    return 0;
}

BOOL CVeskTable::IsVeskRequest(int nId) const
{
    // Compares as unsigned against three id ranges, with both ends of each included.
    const DWORD dwId = static_cast<DWORD>(nId);
    return (dwId >= CARD_SUB_PLAYER_BACK && dwId <= CARD_SUB_LAST_OF_FIRST_RANGE) ||
           (dwId >= CARD_SUB_FIRST_OF_SECOND_RANGE && dwId <= CARD_SUB_CHAIR_CARDS) ||
           (dwId >= REQ_PLAY_CARDS && dwId <= REQ_LOTTERY_PHONE);
}

void CVeskTable::FillStatusHeader(TableStatusHeader* pOut)
{
    if (!pOut) return;
    const VeskTableState* pState = GetTableStateBlock();
    std::memcpy(pOut->szGameId, m_szGameId, sizeof pOut->szGameId);
    // The copy takes the field's full width, so the last byte is forced to NUL in case the id
    // fills it.
    pOut->szGameId[sizeof pOut->szGameId - 1] = '\0';
    pOut->nRoundCount = m_nRoundCount;
    pOut->nBaseSilver = m_nBaseSilver;
    pOut->nBaseScore = m_nBaseScore;
    pOut->bAllSilverSettled = m_bAllOption4;
    pOut->bAllFlag4000 = m_bAllOption4000;
    pOut->nBanker = m_nBankerChair;
    pOut->nCurrentChair = m_nCurrentChair;
    pOut->nStatus = static_cast<int32_t>(m_dwStatus);
    // Without a current chair there is no seat to take a fling or collect wait from.
    pOut->nWaitSeconds = m_nThrowWait;
    // Fling is tested before collect and wins if both bits are set. Without either bit the throw
    // wait from above remains.
    if (IsChair(m_nCurrentChair)) {
        if (m_dwStatus & TABLE_STATUS_FLING)
            pOut->nWaitSeconds = pState->seats[m_nCurrentChair].nFlingWait;
        else if (m_dwStatus & TABLE_STATUS_COLLECT)
            pOut->nWaitSeconds = pState->seats[m_nCurrentChair].nCollectWait;
    }
    pOut->nFixed90 = 90;
    pOut->nFixed3 = 3;
    pOut->nFlippedCard = pState->body.nFlippedCard;
    pOut->nFlippedPos = pState->body.nFlippedPos;
    pOut->nAttacker = m_nAttacker;
    pOut->nDefender = m_nDefender;
    pOut->nHelper = m_nHelper;
    pOut->nFirstDealChair = m_nFirstDealChair;
}

int CVeskTable::DealCard(int nChair)
{
    VeskTableBody& body = *GetTableState();
    // The deal position is checked against the card count, so a used-up deck gives -1, on which
    // StartGame ends its deal.
    if (!IsChair(nChair) || body.nDealPos < 0 || body.nDealPos >= m_nCardCount) return -1;
    CardRecord& card = body.cards[body.nDealPos];
    card.nStatus = CARD_IN_HAND;
    card.nOwner = nChair;
    card.nDeckPos = 0;
    int nValue = GetCardValue(card.nCard, 0);
    if (nValue >= 0 && nValue < CARD_VALUE_COUNT) m_nValueCounts[nChair][nValue]++;
    int nCode = CardCode(card.nCard);
    if (nCode >= 0 && nCode < CARD_CODE_COUNT) m_nCardCodeCounts[nChair][nCode]++;
    body.nDealPos++;
    return card.nCard;
}

int CVeskTable::MoveCard(int nFrom, int nTo, int nCard)
{
    // Moves a card between hands by changing its owner. A card that is not in the giver's hand
    // changes nothing and returns 0, so the value counters of both chairs stay in step with the
    // records.
    CardRecord* pCard = FindCardRecord(nCard);
    if (!pCard || !IsChair(nFrom) || !IsChair(nTo) || pCard->nStatus != CARD_IN_HAND || pCard->nOwner != nFrom)
        return 0;
    pCard->nOwner = nTo;
    int nValue = GetCardValue(nCard, 0);
    m_nValueCounts[nFrom][nValue]--;
    m_nValueCounts[nTo][nValue]++;
    return 1;
}

// The value counters follow every card that enters or leaves a hand, so hand sizes stay those of the records.
int CVeskTable::SetCardStatus(int nCard, int nOwner, int nStatus)
{
    CardRecord* pCard = FindCardRecord(nCard);
    if (!pCard || nStatus < CARD_IN_DECK || nStatus > CARD_DONE) return 0;
    if (nStatus == CARD_IN_HAND && !IsChair(nOwner)) return 0;
    int nValue = GetCardValue(nCard, 0);
    // Takes the card out of the old owner's counter while the record still names that owner.
    // Setting a card to the hand it is already in therefore subtracts and adds 1, leaving the
    // count as it was.
    if (pCard->nStatus == CARD_IN_HAND && IsChair(pCard->nOwner)) m_nValueCounts[pCard->nOwner][nValue]--;
    pCard->nStatus = nStatus;
    pCard->nOwner = nOwner;
    if (nStatus == CARD_IN_HAND) m_nValueCounts[nOwner][nValue]++;
    return 1;
}

void CVeskTable::MarkSeatTableCardsDone(int nOwner)
{
    // Changes the records only; the list of table cards in nTableCards keeps its entries.
    for (CardRecord& card : GetTableState()->cards)
        if (card.nStatus == CARD_ON_TABLE && card.nOwner == nOwner) card.nStatus = CARD_DONE;
}

void CVeskTable::MarkTableCardsDone()
{
    for (CardRecord& card : GetTableState()->cards)
        if (card.nStatus == CARD_ON_TABLE) card.nStatus = CARD_DONE;
}

int CVeskTable::HighestCardOfSeat(int nChair)
{
    if (!IsChair(nChair)) return -1;
    int nBest = -1, nBestValue = 0, nLevel = GetLevel();
    for (const CardRecord& card : GetTableState()->cards) {
        // Wild cards do not compete, so a hand holding nothing else gives -1. On equal sort values
        // the first card in deck order is kept.
        if (card.nStatus != CARD_IN_HAND || card.nOwner != nChair || IsWildCard(card.nCard)) continue;
        int nValue = GetCardSortValue(card.nCard, nLevel, 0);
        if (nBest < 0 || nValue > nBestValue) {
            nBest = card.nCard;
            nBestValue = nValue;
        }
    }
    return nBest;
}

CardRecord* CVeskTable::FindCardRecord(int nCard)
{
    if (!IsValidCard(nCard)) return nullptr;
    // Records lie in deck order, not by id, so the card has to be searched for.
    for (CardRecord& card : GetTableState()->cards)
        if (card.nCard == nCard) return &card;
    return nullptr;
}

int CVeskTable::GetSeatHand(int nChair, int32_t* pOut, int nOutSize)
{
    if (!pOut || !IsChair(nChair)) return 0;
    // Three limits apply: the caller's space, the table's hand limit and the deck size. Cards come
    // out in deck order, and entries of pOut behind the returned count are not written.
    int nMax = std::min({nOutSize, m_nHandLimit, TABLE_CARD_COUNT});
    int n = 0;
    for (const CardRecord& card : GetTableState()->cards) {
        if (n >= nMax) break;
        if (card.nStatus == CARD_IN_HAND && card.nOwner == nChair) pOut[n++] = card.nCard;
    }
    return n;
}

BOOL CVeskTable::CanGiveUp(const PlayRecord* pRequest)
{
    if (!pRequest || (m_dwStatus & (TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION)) !=
                         (TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION))
        return FALSE;
    int nChair = pRequest->nChair;
    if (!IsChair(nChair) || !IsChair(m_nCurrentChair) || nChair != m_nCurrentChair) return FALSE;
    // With a card on the table the current chair may pass. When it has to open, it may give up
    // only if it holds nothing but jokers, because IsSingleCard refuses a joker as an opening
    // card.
    if (GetTableState()->nLastChair != -1) return TRUE;
    for (const CardRecord& card : GetTableState()->cards)
        if (card.nStatus == CARD_IN_HAND && card.nOwner == nChair && !IsJoker(card.nCard)) return FALSE;
    return TRUE;
}

// A play is judged by the cards it names that are really in the chair's hand, compacted to the front: a gap, a
// foreign id, a card on the table or a repeated id refuses it.
BOOL CVeskTable::CheckPlay(const PlayRecord* pPlay)
{
    if (!pPlay || (m_dwStatus & (TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION)) !=
                      (TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION))
        return FALSE;
    int nChair = pPlay->nChair;
    if (!IsChair(nChair) || nChair != m_nCurrentChair) return FALSE;

    int32_t nList[TABLE_CARD_COUNT];
    std::fill(std::begin(nList), std::end(nList), -1);
    int n = 0;
    // Entries of -1 are skipped wherever they stand, so {-1, 17} with a count of 1 is judged as
    // card 17 alone. The count sent must match the cards found.
    for (int i = 0; i < PLAY_RECORD_CARDS; i++) {
        int nCard = pPlay->nCards[i];
        if (nCard == -1) continue;
        const CardRecord* pCard = FindCardRecord(nCard);
        if (!pCard || pCard->nStatus != CARD_IN_HAND || pCard->nOwner != nChair) return FALSE;
        if (std::find(nList, nList + n, nCard) != nList + n || n >= TABLE_CARD_COUNT) return FALSE;
        nList[n++] = nCard;
    }
    if (n != pPlay->nCardCount) return FALSE;

    const VeskTableBody& body = *GetTableState();
    // nLastChair decides between the two rules: -1 means an empty round that needs a single
    // opening card, otherwise nThrowIn says whether the card defends or is thrown in.
    if (body.nLastChair != -1)
        return CanBeatCard(body.nTableCards, TABLE_CARD_COUNT, nList, TABLE_CARD_COUNT, body.nThrowIn, GetTrumpSuit());
    return IsSingleCard(nList, TABLE_CARD_COUNT);
}

int CVeskTable::ApplyPlay(PlayRecord* pPlay)
{
    if (!pPlay) return 0;
    int nChair = pPlay->nChair;
    int nCard = -1;
    // Takes the first card named; further entries are ignored, as a play puts down one card.
    for (int i = 0; i < PLAY_RECORD_CARDS && nCard < 0; i++)
        if (pPlay->nCards[i] != -1) nCard = pPlay->nCards[i];
    CardRecord* pCard = FindCardRecord(nCard);
    // Only a card from the chair's hand goes down; otherwise the round stays as it was.
    if (!IsChair(nChair) || !pCard || pCard->nStatus != CARD_IN_HAND || pCard->nOwner != nChair) return 0;
    VeskTableBody& body = *GetTableState();
    int32_t* pSlot = std::find(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
    // A full table list refuses the play before anything has been changed. The return is 0 on
    // every path, so whether a card went down shows in the state and not in the result.
    if (pSlot == std::end(body.nTableCards)) return 0;

    body.nLastChair = nChair;
    pCard->nStatus = CARD_ON_TABLE;
    pCard->nOwner = nChair;
    pCard->nDeckPos = 0;
    pCard->nPlayed = 1;
    m_nValueCounts[nChair][GetCardValue(nCard, 0)]--;
    UpdateSeatTime(nChair);
    *pSlot = nCard;
    pPlay->nCardCount = 1;
    // Alternates attack and defence: after the opening card the value is 0 and the next card must
    // beat it, after that defence it is 1 and the next card is a throw-in.
    body.nThrowIn = body.nThrowIn ? 0 : 1;
    if (m_dwChairStatus[nChair] & CHAIR_PLAYED_FOR_BITS) GetTableStateBlock()->seats[nChair].nPlayedForCount++;
    SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);
    return 0;
}

int CVeskTable::UpdateSeatTime(int nChair)
{
    SeatTimerRecord* pSeat = GetSeatRecord(nChair);
    if (!pSeat) return m_nThrowWait;
    // Adds whole seconds of this turn to the chair's running total, so 2900 ms count as 2. A turn
    // start of 0 means no turn is being timed and adds nothing.
    if (m_dwTurnStart != 0) pSeat->nUsedSeconds += static_cast<int32_t>((GetTickCount() - m_dwTurnStart) / 1000);
    pSeat->nThrowWait = m_nThrowWait;
    return m_nThrowWait;
}

void CVeskTable::NextActor(PlayRecord* pOut)
{
    SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);
    VeskTableBody& body = *GetTableState();
    // The result is only reported through pOut; the current chair is not changed here. A current
    // chair without a role stays next, with no new turn.
    int nNext = m_nCurrentChair, nNewTurn = 0;
    if (body.nLastChair == -1) {
        body.nThrowIn = 0;
        nNext = m_nDefender;
        nNewTurn = 1;
    } else if (m_nCurrentChair == m_nAttacker) {
        m_nPassCount++;
        // Attacker and helper hand the attack to each other while the other still holds cards and
        // the pass limit is not reached. With attacker 0, defender 1 and helper 2, chair 0 passes
        // to 2 and chair 2 back to 0; once this stops, the count is cleared and defender 1 starts
        // a new turn.
        if (m_nPassCount != VESK_PASS_LIMIT && m_nHelper != -1 && m_nHelper != m_nAttacker && HoldsAnyCard(m_nHelper)) {
            nNext = m_nHelper;
        } else {
            m_nPassCount = 0;
            nNext = m_nDefender;
            nNewTurn = 1;
        }
    } else if (m_nCurrentChair == m_nDefender) {
        m_nPassCount = 0;
        // When the defender yields, the new turn goes to the helper, or to the chair after the
        // defender if there is no helper.
        nNext = m_nHelper != -1 ? m_nHelper : ChairAfterDefender();
        nNewTurn = 1;
    } else if (m_nCurrentChair == m_nHelper) {
        m_nPassCount++;
        if (m_nPassCount != VESK_PASS_LIMIT && m_nHelper != m_nAttacker && HoldsAnyCard(m_nAttacker)) {
            nNext = m_nAttacker;
        } else {
            m_nPassCount = 0;
            nNext = m_nDefender;
            nNewTurn = 1;
        }
    }
    if (pOut) {
        pOut->nNextChair = nNext;
        pOut->nNewTurn = nNewTurn;
    }
}

void CVeskTable::SetLevel(int nLevel)
{
    GetTableState()->nLevel = nLevel;
}

int CVeskTable::GetLevel() const
{
    // Without a state block the level is 1, since a const method cannot create the block.
    return m_pState ? m_pState->body.nLevel : 1;
}

int CVeskTable::GetHandSize(int nChair) const
{
    return IsChair(nChair) ? CCardRules::GetHandSize(nChair) : 0;
}

void CVeskTable::SetRoles(int nAttacker, int nDefender, int nHelper)
{
    // A chair out of range is stored as -1, the value NextActor tests for when there is no helper.
    auto role = [this](int nChair) { return IsChair(nChair) ? nChair : -1; };
    m_nAttacker = role(nAttacker);
    m_nDefender = role(nDefender);
    m_nHelper = role(nHelper);
    VeskTableBody& body = *GetTableState();
    body.nAttacker = m_nAttacker;
    body.nDefender = m_nDefender;
    body.nHelper = m_nHelper;
    m_nPassCount = 0;
}

BOOL CVeskTable::IsBottomInPile() const
{
    if (!m_pState) return FALSE;
    const VeskTableBody& body = m_pState->body;
    int nPos = body.nFlippedPos;
    // The card must not have been dealt yet, and its record must still carry the announced id.
    // SwapBottomCard therefore changes the record and nFlippedCard together.
    return nPos >= 0 && nPos < TABLE_CARD_COUNT && nPos >= body.nDealPos && body.cards[nPos].nStatus == CARD_IN_DECK &&
           body.cards[nPos].nCard == body.nFlippedCard;
}

int CVeskTable::SwapBottomCard(int nChair, int nCard)
{
    if (!IsChair(nChair) || !IsBottomInPile()) return 0;
    VeskTableBody& body = *GetTableState();
    int nBottom = body.nFlippedCard;
    // The last argument of 0 asks for no colour match, so under a joker any "2" will do. All
    // refusals come before the first change, which keeps a rejected swap without effect.
    if (!CanSwapBottom(nBottom, m_nRoundCount, nCard, 0)) return 0;
    CardRecord* pHand = FindCardRecord(nCard);
    if (!pHand || pHand->nStatus != CARD_IN_HAND || pHand->nOwner != nChair) return 0;
    CardRecord& pile = body.cards[body.nFlippedPos];

    auto counters = [this, nChair](int nOut, int nIn) {
        m_nValueCounts[nChair][GetCardValue(nOut, 0)]--;
        m_nValueCounts[nChair][GetCardValue(nIn, 0)]++;
        int nCodeOut = CardCode(nOut), nCodeIn = CardCode(nIn);
        if (nCodeOut >= 0 && nCodeOut < CARD_CODE_COUNT) m_nCardCodeCounts[nChair][nCodeOut]--;
        if (nCodeIn >= 0 && nCodeIn < CARD_CODE_COUNT) m_nCardCodeCounts[nChair][nCodeIn]++;
    };
    // The hand loses nCard and gains the bottom card, in both the value and the code counters;
    // out-of-range codes are skipped.
    counters(nCard, nBottom);
    auto take = [](CardRecord& to, int nId) {
        to.nCard = nId;
        to.nValue = GetCardValue(nId, 0);
        to.nSuit = GetCardSuit(nId, 0);
        to.nFace = GetCardFace(nId, 0);
    };
    // The two records trade card ids but keep status, owner and deck position, so one stays in the
    // hand and the other at the bottom. With a plain bottom card the "2" has its suit, so the
    // trump read from nFlippedCard does not change.
    take(*pHand, nBottom);
    take(pile, nCard);
    body.nFlippedCard = nCard;
    return 1;
}

int CVeskTable::ChairAtPlace(int nPlace) const
{
    if (!m_pState) return -1;
    // Returns the first chair with this place, or -1 while nobody has it. SettlePoints relies on
    // the -1 to notice an incomplete ranking.
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_pState->body.nPlaces[c] == nPlace) return c;
    return -1;
}

BOOL CVeskTable::CheckDeck() const
{
    if (!m_pState) return FALSE;
    // Counts ids whatever the status of their cards, so the test holds during play as well. With
    // one deck, each id must appear exactly once among the 54 records.
    int nSeen[TABLE_CARD_COUNT] = {};
    for (const CardRecord& card : m_pState->body.cards) {
        if (card.nCard < 0 || card.nCard >= TABLE_CARD_COUNT) return FALSE;
        nSeen[card.nCard]++;
    }
    for (int n : nSeen)
        if (n != m_nDeckCount) return FALSE;
    return TRUE;
}

int CVeskTable::GetCardCodeCount(int nChair, int nCode) const
{
    // Counts the cards by code as dealt, adjusted by SwapBottomCard; playing or moving a card does
    // not lower it.
    return IsChair(nChair) && nCode >= 0 && nCode < CARD_CODE_COUNT ? m_nCardCodeCounts[nChair][nCode] : 0;
}

int CVeskTable::GetTrumpSuit() const
{
    // The trump follows the flipped card, even after it has been dealt or swapped. Without one the
    // result is SUIT_JOKER, which CheckPlay passes on as no trump.
    int nFlipped = m_pState ? m_pState->body.nFlippedCard : -1;
    return nFlipped >= 0 && nFlipped < TABLE_CARD_COUNT ? GetCardSuit(nFlipped, 0) : SUIT_JOKER;
}
