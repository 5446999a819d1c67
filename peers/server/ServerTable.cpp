/*
 * Runs one card table of four chairs: it seats people, computer players and lookers, starts a game
 * once each chair has pressed start, hands the moves to the rules and settles the result with the
 * store. A request takes m_lock and finds the user's chair; a move then goes through Act, which
 * publishes the event, finishes a game that is over and asks for the next wake-up. RunDue is the
 * clock's way into the same path, for chairs the server plays and for turns that ran out. Messages
 * pass through Out and Observe, which hold them while a finished game waits for its commit.
 */
#include "peers/server/ServerTable.h"

#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/SafeBoxRecords.h"
#include "peers/server/ChairSettlement.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

#include "game/rules/GameResultSettlement.h"
#include "game/rules/RoundHistoryRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"

namespace {

// Sets aside an id for each chair of 10000 tables: with four chairs that is 40000 ids a room.
// BotUserId has to stay within this block, and its assert relies on the figure.
constexpr int BOT_IDS_PER_ROOM = 10000 * VESK_CHAIRS;
// What the players of a game that could not be stored are told.
const char* const GAME_NOT_STORED_TEXT = "服务器暂时无法保存本局的结果，本局作废，银子和积分都不变。请稍后再开始游戏。";

// Copies the record's memory as it lies, so it suits plain wire records without pointers or owning
// members.
template <class T> std::vector<BYTE> Bytes(const T& record)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(p, p + sizeof record);
}

void FillMinus(int32_t* p, size_t n)
{
    std::fill(p, p + n, -1);
}

// The refill rows as this receiver may see them: hidden chairs get one placeholder per card.
void CopyRefill(int32_t (*pOut)[WIRE_REFILL_ROW], const int32_t (*pIn)[FLOW_HAND_SIZE], uint32_t dwSeeMask)
{
    // A receiver learns how many cards another chair drew, but not which. With dwSeeMask 4 (chair
    // 2), a card 37 in chair 1's row becomes CARD_HIDDEN, while the same card in row 2 goes out as
    // 37. Negative entries mean no card and are left alone, so the number of drawn cards stays
    // right for everybody.
    for (int c = 0; c < WIRE_CHAIRS; c++) {
        for (int j = 0; j < WIRE_REFILL_ROW; j++) {
            int32_t nCard = pIn[c][j];
            pOut[c][j] = nCard >= 0 && !(dwSeeMask & (1u << c)) ? CARD_HIDDEN : nCard;
        }
    }
}

// The fields every round-changing body carries under the same names.
template <class T> void FillRound(T& b, const FlowEvent& ev, uint32_t dwSeeMask)
{
    // The target bodies are different types that share these field names, hence the template. Only
    // the refill rows depend on the receiver; the rest is the same for the whole table.
    b.nNextChair = ev.nNext;
    b.nTurnSeconds = ev.nTurnSeconds;
    std::copy(ev.nPlaces, ev.nPlaces + WIRE_CHAIRS, b.nPlaces);
    b.nRefillSprite = ev.nRefillSprite;
    b.nRefillChair = ev.nRefillChair;
    b.nAttacker = ev.nAttacker;
    b.nDefender = ev.nDefender;
    b.nHelper = ev.nHelper;
    CopyRefill(b.nRefill, ev.nRefill, dwSeeMask);
}

} // namespace

// The flow is built on the rules object, so the rules have to exist before it and live as long as
// it does.
ServerTable::ServerTable(const RoomDefinition& room, const LevelNameMap& levels, int nTableNo,
                         const TableSettings& settings, PlayerStore& store, TableOutput* pOutput)
    : m_room(room), m_levels(levels), m_nTableNo(nTableNo), m_settings(settings), m_store(store), m_pOutput(pOutput),
      m_pRules(std::make_unique<CVeskTable>(nTableNo, 0, 1, VESK_CHAIRS, 0, 0, 3, TABLE_CARD_COUNT, 1, TABLE_CARD_COUNT,
                                            0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue, CardSuit, CardFace,
                                            CardPoints, CardSortValue, VeskLevelRank)),
      m_flow(*m_pRules)
{
    if (!m_settings.strServerIni.empty()) m_pRules->SetServerIniPath(m_settings.strServerIni);
    // With a seed the deals can be repeated, and room and table number are mixed in so that tables
    // sharing one seed still play different games. For seed 1, room 2, table 3 the generator gets
    // 1000003 + 131074 + 3 = 1131080.
    if (m_settings.bSeeded)
        m_pRules->GetRandom().Seed(m_settings.nSeed * 1000003u + static_cast<uint64_t>(room.nRoomId) * 65537u +
                                   static_cast<uint64_t>(nTableNo));
}

ServerTable::~ServerTable()
{
    // The counts are read under the lock, but the flush runs after it is released: the completions
    // it waits for take m_lock themselves and would otherwise never finish.
    bool bStoring;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bStoring = m_nStoring != 0 || m_nTopUps != 0;
    }
    // The store's completions name this table: they must have run before the table goes.
    if (bStoring) m_store.Flush();
}

void ServerTable::Log(const std::string& strLine) const
{
    if (m_settings.log) m_settings.log("table " + std::to_string(m_nTableNo) + ": " + strLine);
}

// Under m_lock. Everything the table sends goes through here and Observe, so that it can wait behind a result.
void ServerTable::Out(DWORD dwConnection, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    // While m_nStoring is set, a message is queued instead of sent. The body is copied because
    // callers pass pointers to their own locals, and m_bResultMessages is noted with it so that
    // OnGameStored can tell the result's messages from the others.
    if (!m_pOutput) return;
    if (!m_nStoring) {
        m_pOutput->Send(dwConnection, dwMessageId, pBody, nLength);
        return;
    }
    const BYTE* p = static_cast<const BYTE*>(pBody);
    m_held.push_back({false, dwConnection, -1, dwMessageId, std::vector<BYTE>(p, p + nLength), m_bResultMessages});
}

void ServerTable::Observe(int nChair, DWORD dwMessageId, const std::vector<BYTE>& body)
{
    // Shares the queue m_held with Out, so the observer's messages and the connections' ones keep
    // their order among each other when they are released.
    if (!m_pObserver) return;
    if (!m_nStoring) {
        m_pObserver->OnTableMessage(m_room.nRoomId, m_nTableNo, nChair, dwMessageId, body);
        return;
    }
    m_held.push_back({true, 0, nChair, dwMessageId, body, m_bResultMessages});
}

void ServerTable::SetObserver(TableObserver* pObserver)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pObserver = pObserver;
}

void ServerTable::SetWakeUp(TableWakeUp wakeUp)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wakeUp = std::move(wakeUp);
}

bool ServerTable::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bPlaying;
}

// Between games a computer player's chair counts as free, since SeatPerson puts the newcomer in
// its place. During a game, or at a table meant for computer players, only a truly empty chair
// counts.
bool ServerTable::HasFreeChair() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Seat& s : m_seats)
        if (s.kind == SeatKind::Empty || (s.kind == SeatKind::Bot && !m_bPlaying && !m_settings.bBotTable)) return true;
    return false;
}

uint64_t ServerTable::GetGamesFinished() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nGamesFinished;
}

int ServerTable::FindChairOf(int32_t nUserId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ChairOfUser(nUserId);
}

// Expects m_lock to be held; FindChairOf is the locking form for callers outside. An empty seat is
// skipped whatever id its reset account holds, and -1 means the user has no chair here, which the
// callers take as a refusal.
int ServerTable::ChairOfUser(int32_t nUserId) const
{
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_seats[c].kind != SeatKind::Empty && m_seats[c].account.nUserId == nUserId) return c;
    return -1;
}

ServerTable::Looker* ServerTable::FindLooker(int32_t nUserId)
{
    for (Looker& l : m_lookers)
        if (l.account.nUserId == nUserId) return &l;
    return nullptr;
}

// Decides who moves for a chair, and with it which deadline RunDue and Reschedule use. A person's
// chair falls to the server when its connection is gone, when its player is leaving, or when the
// settings let the server play people. A chair number out of range, such as that of no current
// player, gives false.
bool ServerTable::IsServerPlayed(int nChair) const
{
    if (nChair < 0 || nChair >= VESK_CHAIRS) return false;
    const Seat& s = m_seats[nChair];
    return s.kind == SeatKind::Bot ||
           (s.kind == SeatKind::Person && (s.dwConnection == 0 || s.bLeaving || m_settings.bServerPlaysPeople));
}

// --- Messages -----------------------------------------------------------------------------------------------

std::vector<ServerTable::Receiver> ServerTable::Receivers() const
{
    // Bit c of the mask lets a receiver see chair c's cards: the player on chair 2 gets 1 << 2 =
    // 4. A looker gets the bit of the chair it watches once that was allowed, else 0, and carries
    // chair -1 so that it is not taken for a player. People who are away or leaving get nothing.
    std::vector<Receiver> out;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        const Seat& s = m_seats[c];
        if (s.kind == SeatKind::Person && s.dwConnection != 0 && !s.bLeaving)
            out.push_back({s.dwConnection, c, 1u << c});
    }
    for (const Looker& l : m_lookers)
        out.push_back({l.dwConnection, -1, l.bMaySee ? 1u << l.nChair : 0u});
    return out;
}

// Builds the body once per way of seeing and sends it to every receiver; the observer gets each chair's copy.
void ServerTable::Emit(DWORD dwMessageId, const std::function<std::vector<BYTE>(uint32_t dwSeeMask, int nChair)>& build)
{
    std::vector<Receiver> receivers = Receivers();
    if (receivers.empty() && !m_pObserver) return;
    // The key holds mask and chair together because some bodies depend on both: the player on
    // chair 2 has (4, 2), a looker allowed to see that hand has (4, -1), and the result's winner
    // flag differs between them. Lookers with the same rights share one body. Map entries do not
    // move when others are added, so the returned references stay valid.
    std::map<std::pair<uint32_t, int>, std::vector<BYTE>> built;
    auto body = [&](uint32_t dwMask, int nChair) -> const std::vector<BYTE>& {
        auto key = std::make_pair(dwMask, nChair);
        auto it = built.find(key);
        if (it == built.end()) it = built.emplace(key, build(dwMask, nChair)).first;
        return it->second;
    };
    for (const Receiver& r : receivers) {
        const std::vector<BYTE>& b = body(r.dwSeeMask, r.nChair);
        Out(r.dwConnection, dwMessageId, b.data(), static_cast<DWORD>(b.size()));
    }
    // The observer gets five copies at a table of four: one as each chair sees it, and one for
    // chair -1 with no hand visible.
    if (m_pObserver) {
        for (int c = 0; c < VESK_CHAIRS; c++)
            Observe(c, dwMessageId, body(1u << c, c));
        Observe(-1, dwMessageId, body(0, -1));
    }
}

// For bodies that hold nothing secret: each receiver and the observer get the same bytes. Expects
// m_lock to be held, while Relay takes it first.
void ServerTable::EmitAll(DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    const BYTE* p = static_cast<const BYTE*>(pBody);
    std::vector<BYTE> bytes(p, p + nLength);
    Emit(dwMessageId, [&bytes](uint32_t, int) { return bytes; });
}

void ServerTable::Relay(DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    std::lock_guard<std::mutex> guard(m_lock);
    EmitAll(dwMessageId, pBody, nLength);
}

void ServerTable::SendTo(int32_t nUserId, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    SendWhere(nUserId, true, dwMessageId, pBody, nLength);
}

void ServerTable::RelayExcept(int32_t nUserId, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    SendWhere(nUserId, false, dwMessageId, pBody, nLength);
}

// Serves SendTo and RelayExcept with one loop: a receiver gets the message when being the user
// equals bToUser. With bToUser true only the user matches, with false everybody but the user.
// Seated players are matched by their chair's account, lookers through their connection. The
// observer is not told of these messages.
void ServerTable::SendWhere(int32_t nUserId, bool bToUser, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Receiver& r : Receivers()) {
        bool bIt = r.nChair >= 0 ? m_seats[r.nChair].account.nUserId == nUserId : false;
        for (const Looker& l : m_lookers)
            if (l.dwConnection == r.dwConnection && l.account.nUserId == nUserId) bIt = true;
        if (bIt == bToUser) Out(r.dwConnection, dwMessageId, pBody, nLength);
    }
}

CompactPlayerRecord ServerTable::MakeCompactRecord(int nChair) const
{
    // Zeroed first because the whole struct goes out as bytes, so fields not set here are sent as
    // 0.
    CompactPlayerRecord r = {};
    const PlayerAccount& a = m_seats[nChair].account;
    r.nUserId = a.nUserId;
    r.nTableNo = m_nTableNo;
    r.nChairNo = nChair;
    CopyGbkField(r.szName, a.strName.c_str());
    r.nSilver = a.nSilver;
    r.nLevelId = a.nLevel;
    r.nScore = a.nScore;
    r.nWins = a.nWins;
    r.nLosses = a.nLosses;
    r.nDraws = a.nDraws;
    r.nGames = a.nGames;
    return r;
}

// The chair's player to everybody (dwOnlyTo 0) but itself and dwNotTo, or to one connection only.
void ServerTable::SendPlayerEntered(int nChair, DWORD dwOnlyTo, DWORD dwNotTo)
{
    // With dwOnlyTo set one connection catches up on who is already seated, so neither the others
    // nor the observer hear of it again. Otherwise it is news for the table. A computer player has
    // connection 0, so leaving out its own connection leaves out no person.
    CompactPlayerRecord r = MakeCompactRecord(nChair);
    if (dwOnlyTo) {
        Out(dwOnlyTo, NTF_PLAYER_ENTERED, &r, sizeof r);
        return;
    }
    for (const Receiver& rc : Receivers())
        if (rc.dwConnection != m_seats[nChair].dwConnection && rc.dwConnection != dwNotTo)
            Out(rc.dwConnection, NTF_PLAYER_ENTERED, &r, sizeof r);
    if (m_pObserver) {
        std::vector<BYTE> b = Bytes(r);
        for (int c = -1; c < VESK_CHAIRS; c++)
            Observe(c, NTF_PLAYER_ENTERED, b);
    }
}

void ServerTable::SendPlayerLeft(int nChair, int32_t nUserId, bool bAgreedExit)
{
    PlayerLeftBody b = {};
    b.nUserId = nUserId;
    b.nChair = nChair;
    b.nTableNo = m_nTableNo;
    b.bAgreedExit = bAgreedExit ? 1 : 0;
    EmitAll(NTF_PLAYER_LEFT, &b, sizeof b);
}

void ServerTable::SendChairSilver(int nChair, int32_t nGranted)
{
    // A grant of the server's, which the clients apply without telling it as a move with the safe box.
    ChairScoreBody b = {};
    b.nUserId = m_seats[nChair].account.nUserId;
    b.nChair = nChair;
    b.nKind = CHAIR_SCORE_GRANT;
    b.nAmount = nGranted;
    b.nSilver = m_seats[nChair].account.nSilver;
    EmitAll(NTF_PLATFORM_211600, &b, sizeof b);
}

void ServerTable::SendCardGameData(int32_t nSubCode, int32_t nPayload)
{
    struct {
        CardGameDataHead head;
        int32_t nPayload;
    } msg = {};
    msg.head.nRoomId = m_room.nRoomId;
    msg.head.nSubCode = nSubCode;
    msg.head.nPayloadLength = sizeof(int32_t);
    msg.nPayload = nPayload;
    // The struct is sent as it lies in memory; the assert stops the build when a change of the
    // head or its padding would alter the 24 bytes on the wire.
    static_assert(sizeof msg == 24);
    EmitAll(NTF_CARD_GAME_DATA, &msg, sizeof msg);
}

std::vector<BYTE> ServerTable::BuildTableState(int nChair, uint32_t dwSeeMask)
{
    std::vector<BYTE> out(TABLE_STATE_SIZE);
    // Finds the chair whose hand the receiver may see. Mask 4 gives nSee 2 and a snapshot from
    // chair 2 with its cards. Mask 0 gives -1: the snapshot is then taken from nChair, or from
    // chair 0 when that is -1 too, and the last argument asks for the form without the hand.
    int nSee = -1;
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (dwSeeMask & (1u << c)) nSee = c;
    m_pRules->BuildSeatSnapshot(out.data(), TABLE_STATE_SIZE, nSee >= 0 ? nSee : std::max(nChair, 0), nSee < 0);
    return out;
}

std::vector<BYTE> ServerTable::BuildRoundHistory()
{
    std::vector<BYTE> out(ROUND_HISTORY_SIZE);
    m_pRules->BuildRoundHistory(out.data(), ROUND_HISTORY_SIZE);
    return out;
}

// Players see their own hand, lookers only what they were allowed. A user who is neither gets an
// empty body, which the caller can tell from a state because a state has a fixed size.
std::vector<BYTE> ServerTable::BuildTableStateFor(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    if (nChair >= 0) return BuildTableState(nChair, 1u << nChair);
    if (Looker* pLooker = FindLooker(nUserId))
        return BuildTableState(pLooker->nChair, pLooker->bMaySee ? 1u << pLooker->nChair : 0u);
    return {};
}

// --- Seats --------------------------------------------------------------------------------------------------

void ServerTable::SyncTableUser(int nChair)
{
    // Brings the seat's account up to date and copies it into the rules' player, which BeginGame
    // reads. When the store does not find the user, the seat keeps the account it had. At a
    // tournament table the match points stand in for both score and silver. The player has to be
    // added to the rules first, or there is nothing to copy into.
    Seat& s = m_seats[nChair];
    PlayerAccount fresh;
    // A tournament table plays for the match's points: the accounts stay out of its games.
    if (!m_settings.bMatchTable && m_store.Find(s.account.nUserId, fresh)) s.account = fresh;
    if (TableUser* p = m_pRules->GetChairPlayer(nChair)) {
        p->nScore = m_settings.bMatchTable ? s.nMatchPoints : s.account.nScore;
        p->nSilver = m_settings.bMatchTable ? s.nMatchPoints : s.account.nSilver;
        p->nLevel = s.account.nLevel;
        p->nOptions = m_room.IsSilverRoom() ? static_cast<int32_t>(PLAYER_OPTION_SILVER) : 0;
    }
}

void ServerTable::FreeSeat(int nChair)
{
    Seat& s = m_seats[nChair];
    if (s.kind == SeatKind::Empty) return;
    // The id is kept because the seat is reset below, and the leave notice also needs bExitAgreed
    // from before the reset. A caller must not rely on anything in the seat after this call.
    int32_t nUserId = s.account.nUserId;
    // Told while its lookers are still here: they learn that their watching is over.
    SendPlayerLeft(nChair, nUserId, s.bExitAgreed);
    m_pRules->RemovePlayer(nUserId);
    s = Seat();
    m_lookers.erase(std::remove_if(m_lookers.begin(), m_lookers.end(),
                                   [nChair](const Looker& l) { return l.nChair == nChair; }),
                    m_lookers.end());
}

// dwNotTo: a newcomer that is told the whole table after its reply, so not of each computer player here too.
void ServerTable::FillEmptyChairsWithBots(DWORD dwNotTo)
{
    if (m_settings.bMatchTable) return; // the match brings its own
    int nPeople = 0, nBots = 0;
    for (const Seat& s : m_seats) {
        nPeople += s.kind == SeatKind::Person;
        nBots += s.kind == SeatKind::Bot;
    }
    // A computer table fills up. Elsewhere computer players come only where a person sits, up to
    // nBotChairs in total: with a setting of 3 and one already seated, 2 more are allowed. The
    // result can be negative when more sit here than the setting names, and the loop then adds
    // none.
    int nAllowed = m_settings.bBotTable ? VESK_CHAIRS : nPeople > 0 ? m_settings.nBotChairs - nBots : 0;
    bool bAdded = false;
    // Worked out anew on each pass, so it goes back to false once the records are there. RunDue
    // reads it to decide whether to try again.
    m_bBotsMissing = false;
    for (int c = 0; c < VESK_CHAIRS && nAllowed > 0; c++) {
        if (m_seats[c].kind != SeatKind::Empty) continue;
        const int32_t nId = BotUserId(c);
        // A computer player sits down only with a stored record: its games could not be stored otherwise. The
        // record is read or stored before the lock is taken (PrepareBotAccounts); one that is not there yet is
        // tried again later.
        PlayerAccount account;
        if (!m_store.Find(nId, account)) {
            m_bBotsMissing = true;
            continue;
        }
        Seat& s = m_seats[c];
        s.kind = SeatKind::Bot;
        s.account = account;
        auto pUser = std::make_unique<TableUser>();
        std::memset(pUser.get(), 0, sizeof(TableUser));
        pUser->nUserId = nId;
        pUser->nChair = c;
        // The player is added before SyncTableUser, which looks it up by chair to fill in score,
        // silver and level. The notice comes last so that it carries the account just read.
        m_pRules->AddPlayer(std::move(pUser));
        SyncTableUser(c);
        SendPlayerEntered(c, 0, dwNotTo);
        nAllowed--;
        bAdded = true;
    }
    // The computer players press start after a think time. A start already due is kept, so that
    // another one sitting down does not push it back.
    if (bAdded && !m_bPlaying && m_ullBotStartDue == 0) m_ullBotStartDue = GetTickCount64() + m_settings.dwThinkMs;
}

int32_t ServerTable::BotUserId(int nChair) const
{
    // Room ids are taken modulo 1000, so 1000 blocks of BOT_IDS_PER_ROOM above the base have to
    // fit in 32 bits.
    static_assert(BOT_USER_ID_BASE + 1000LL * BOT_IDS_PER_ROOM < INT32_MAX);
    // Gives each chair an id that comes out the same on each run, so a computer player finds its
    // stored account again. Room 3, table 2, chair 1 gives 30000 + 2 = 30002, times 4 plus 1 =
    // 120009 above the base.
    return BOT_USER_ID_BASE + ((m_room.nRoomId % 1000) * 10000 + m_nTableNo % 10000) * VESK_CHAIRS + nChair;
}

void ServerTable::PrepareBotAccounts()
{
    // Works in two steps: the empty chairs are noted under the lock, then their records are made
    // without it, since storing may take a while. A chair taken in between does no harm; its
    // record is simply there for another time. Must not be called with m_lock held.
    std::vector<int> chairs;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_settings.bMatchTable || (!m_settings.bBotTable && m_settings.nBotChairs == 0)) return;
        for (int c = 0; c < VESK_CHAIRS; c++)
            if (m_seats[c].kind == SeatKind::Empty) chairs.push_back(c);
    }
    for (int c : chairs) {
        PlayerAccount account;
        if (m_store.Find(BotUserId(c), account)) continue;
        char szName[PLAYER_NAME_BYTES];
        // The name counts from 1 where the numbers count from 0: table 0, chair 2 becomes 1-3.
        std::snprintf(szName, sizeof szName, "电脑%d-%d", m_nTableNo + 1, c + 1);
        m_store.GetOrCreate(BotUserId(c), szName, m_room.nStartSilver, true);
    }
}

// Goes through FreeSeat, so each departure is announced and the lookers of these chairs go as
// well.
void ServerTable::RemoveBots()
{
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_seats[c].kind == SeatKind::Bot) FreeSeat(c);
}

void ServerTable::FillWithBots()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_settings.bMatchTable) return;
        // Set before the records are made, because PrepareBotAccounts does nothing at a table that
        // takes no computer players. The lock is released in between because that call takes it
        // itself.
        m_settings.bBotTable = true;
    }
    PrepareBotAccounts();
    std::lock_guard<std::mutex> guard(m_lock);
    FillEmptyChairsWithBots();
    // Due at once, without the think time; Reschedule then asks for the RunDue that presses start
    // for them.
    m_ullBotStartDue = GetTickCount64();
    Reschedule();
}

SeatResult ServerTable::SeatPerson(const PlayerAccount& account, DWORD dwConnection, int nChair, bool bTableChange)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SeatResult result;
    // A user who already holds a person's chair gets it back whatever chair was asked for. Looking
    // this up first keeps one user from sitting twice at the table.
    int nHeld = ChairOfUser(account.nUserId);
    if (nHeld >= 0 && m_seats[nHeld].kind == SeatKind::Person) {
        // Back at the seat: a game that runs goes on with the person instead of the server.
        Seat& s = m_seats[nHeld];
        bool bWasAway = s.dwConnection == 0 || s.bLeaving;
        s.dwConnection = dwConnection;
        s.bLeaving = false;
        s.bForcedExit = false; // back before the game's end: nothing was forced
        result.nChair = nHeld;
        // In a running game the reply itself carries the table state with the player's own hand.
        // The others hear that the player is back only if it had been away, so a repeated request
        // causes no second notice. Reschedule is needed because the chair's deadline changes from
        // the server's think time to the person's full turn.
        if (m_bPlaying) {
            result.dwCode = RPL_LOGIN_210210;
            result.body = BuildTableState(nHeld, 1u << nHeld);
            if (bWasAway) {
                SendCardGameData(CARD_SUB_PLAYER_BACK, nHeld);
                SendCardGameData(CARD_SUB_AUTO_PLAY_OFF, nHeld);
            }
            Reschedule();
            return result;
        }
    } else {
        // Nobody sits down freely here: a computer table takes no people, and a tournament seats
        // its players through BeginMatchGame.
        if (m_settings.bBotTable || m_settings.bMatchTable) {
            result.dwCode = RC_ENTER_FAILED_210060;
            return result;
        }
        // A negative chair asks for any. An empty one is preferred, and a computer player is only
        // displaced when none is left and no game runs. If both searches fail, nChair stays
        // negative and bFree turns the request down.
        if (nChair < 0) {
            for (int c = 0; c < VESK_CHAIRS && nChair < 0; c++)
                if (m_seats[c].kind == SeatKind::Empty) nChair = c;
            for (int c = 0; c < VESK_CHAIRS && nChair < 0 && !m_bPlaying; c++)
                if (m_seats[c].kind == SeatKind::Bot) nChair = c;
        }
        bool bFree =
            nChair >= 0 && nChair < VESK_CHAIRS &&
            (m_seats[nChair].kind == SeatKind::Empty || (m_seats[nChair].kind == SeatKind::Bot && !m_bPlaying));
        if (!bFree) {
            result.dwCode = RC_ENTER_FAILED_210060;
            return result;
        }
        // Somebody who watched this table and now sits down stops being a looker, otherwise the
        // table would send to that user twice.
        m_lookers.erase(std::remove_if(m_lookers.begin(), m_lookers.end(),
                                       [&](const Looker& l) { return l.account.nUserId == account.nUserId; }),
                        m_lookers.end());
        // The computer player leaves before the person is entered, so clients see the chair empty
        // before it is taken, and the rules never hold two players for one chair.
        if (m_seats[nChair].kind == SeatKind::Bot) FreeSeat(nChair);
        Seat& s = m_seats[nChair];
        s.kind = SeatKind::Person;
        s.account = account;
        s.dwConnection = dwConnection;
        auto pUser = std::make_unique<TableUser>();
        std::memset(pUser.get(), 0, sizeof(TableUser));
        pUser->nUserId = account.nUserId;
        pUser->nChair = nChair;
        m_pRules->AddPlayer(std::move(pUser));
        SyncTableUser(nChair);
        SendPlayerEntered(nChair, 0);
        // The first person at a table brings the computer players along, so this runs after the
        // person has the seat and counts. The newcomer's connection is left out because the lists
        // below name them.
        FillEmptyChairsWithBots(dwConnection);
        result.nChair = nChair;
    }
    result.dwCode = RPL_LOGIN_210200;
    result.body = BuildRoundHistory();
    // The newcomer learns the table after the reply: who sits where, who has pressed start, and the state.
    if (bTableChange) {
        std::vector<BYTE> msg(sizeof(TableChangedHead));
        TableChangedHead head = {};
        head.nRoomId = m_room.nRoomId;
        head.nUserId = account.nUserId;
        head.nTableNo = m_nTableNo;
        head.nMyChair = result.nChair;
        for (int c = 0; c < VESK_CHAIRS; c++) {
            if (m_seats[c].kind == SeatKind::Empty) continue;
            CompactPlayerRecord r = MakeCompactRecord(c);
            const BYTE* p = reinterpret_cast<const BYTE*>(&r);
            msg.insert(msg.end(), p, p + sizeof r);
            head.nCount++;
        }
        std::memcpy(msg.data(), &head, sizeof head);
        Out(dwConnection, NTF_PLATFORM_211700, msg.data(), static_cast<DWORD>(msg.size()));
    } else {
        for (int c = 0; c < VESK_CHAIRS; c++)
            if (m_seats[c].kind != SeatKind::Empty) SendPlayerEntered(c, dwConnection);
    }
    for (int c = 0; c < VESK_CHAIRS; c++) {
        if (!m_seats[c].bStarted) continue;
        IdentityBody b = {};
        b.id = {m_seats[c].account.nUserId, m_room.nRoomId, m_nTableNo, c};
        Out(dwConnection, NTF_PLAYER_STARTED, &b, sizeof b);
    }
    std::vector<BYTE> state = BuildTableState(result.nChair, 1u << result.nChair);
    Out(dwConnection, NTF_TABLE_STATE, state.data(), static_cast<DWORD>(state.size()));
    Reschedule();
    return result;
}

SeatResult ServerTable::AddLooker(const PlayerAccount& account, DWORD dwConnection, int nChair)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SeatResult result;
    // A player of this table cannot watch it as well, as it could then ask to see another chair's
    // hand while playing. Tournament tables take no lookers.
    if (nChair < 0 || nChair >= VESK_CHAIRS || ChairOfUser(account.nUserId) >= 0 || m_settings.bMatchTable) {
        result.dwCode = RC_ENTER_FAILED_210060;
        return result;
    }
    if (m_seats[nChair].kind == SeatKind::Empty) {
        result.dwCode = RC_LOOK_ON_NOT_READY;
        return result;
    }
    // A looker who asks again is moved to the new chair and takes up no second place, so the limit
    // applies to newcomers only.
    Looker* pLooker = FindLooker(account.nUserId);
    if (!pLooker) {
        if (static_cast<int>(m_lookers.size()) >= m_settings.nMaxLookers) {
            result.dwCode = RC_NO_LOOK_ON_SEAT;
            return result;
        }
        m_lookers.push_back(Looker());
        pLooker = &m_lookers.back();
    }
    pLooker->account = account;
    pLooker->dwConnection = dwConnection;
    pLooker->nChair = nChair;
    // Permission belongs to one player's hand, so it is dropped with each move, and the looker has
    // to ask again through LookOnRequest.
    pLooker->bMaySee = false;
    result.nChair = nChair;
    if (m_bPlaying) {
        // Mid-game too the looker learns who sits where; the table state alone names no player.
        for (int c = 0; c < VESK_CHAIRS; c++)
            if (m_seats[c].kind != SeatKind::Empty) SendPlayerEntered(c, dwConnection);
        result.dwCode = RPL_LOGIN_210220;
        result.body = BuildTableState(nChair, 0);
        return result;
    }
    result.dwCode = RPL_LOGIN_210200;
    result.body = BuildRoundHistory();
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_seats[c].kind != SeatKind::Empty) SendPlayerEntered(c, dwConnection);
    std::vector<BYTE> state = BuildTableState(nChair, 0);
    Out(dwConnection, NTF_TABLE_STATE, state.data(), static_cast<DWORD>(state.size()));
    return result;
}

void ServerTable::Leave(int32_t nUserId, bool bConnectionLost)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Lookers are searched first; they hold no chair, so their going needs neither a substitute
    // nor a new deadline.
    for (size_t i = 0; i < m_lookers.size(); i++) {
        if (m_lookers[i].account.nUserId != nUserId) continue;
        m_lookers.erase(m_lookers.begin() + static_cast<long>(i));
        int32_t body[4] = {nUserId, 0, 0, 0};
        EmitAll(NTF_PLATFORM_211020, body, sizeof body);
        return;
    }
    int nChair = ChairOfUser(nUserId);
    if (nChair < 0 || m_seats[nChair].kind != SeatKind::Person) return;
    Seat& s = m_seats[nChair];
    // In a running game the seat is kept and the server plays it on, so that the others can
    // finish; CloseFinishedGame frees it. Between games it is freed at once.
    if (m_bPlaying) {
        // Quitting and then losing the connection calls this twice, and the notices go out only
        // the first time. A quit keeps the connection number but sets bLeaving, and either one is
        // enough for Receivers to pass the seat over.
        bool bWasHere = s.dwConnection != 0 && !s.bLeaving;
        s.bLeaving = true;
        if (bConnectionLost) s.dwConnection = 0;
        // A lost connection is bad luck, quitting is a choice; a tournament charges nobody.
        if (!bConnectionLost && !s.bExitAgreed && !m_settings.bMatchTable) s.bForcedExit = true;
        if (bWasHere) {
            int32_t body[4] = {nUserId, 0, 0, 0};
            EmitAll(NTF_PLAYER_OFFLINE, body, sizeof body);
            SendCardGameData(CARD_SUB_AUTO_PLAY_ON, nChair);
        }
        Reschedule();
        return;
    }
    FreeSeat(nChair);
    // Computer players do not stay among themselves: with the last person they go too, unless the
    // table is meant for them.
    bool bPeople = false;
    for (const Seat& seat : m_seats)
        bPeople = bPeople || seat.kind == SeatKind::Person;
    if (!bPeople && !m_settings.bBotTable) RemoveBots();
    Reschedule();
}

// --- Starting and finishing games ------------------------------------------------------------------------------

DWORD ServerTable::Start(int32_t nUserId)
{
    // Success means that the start was accepted, not that a game began: that waits for the other
    // chairs and the store. Pressing start twice is accepted but announced once. The account is
    // read afresh before the minimum is checked, as silver may have changed since the player sat
    // down.
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    if (nChair < 0) return RC_NO_PERMISSION;
    if (m_bPlaying) return RC_REQUEST_FAILED;
    Seat& s = m_seats[nChair];
    SyncTableUser(nChair);
    if (m_room.IsSilverRoom() && s.account.nSilver < m_room.settings.nMinSilver) {
        int32_t body[4] = {nUserId, 0, 0, 0};
        EmitAll(NTF_TABLE_END_NO_SILVER, body, sizeof body);
        return RC_REQUEST_FAILED;
    }
    if (!s.bStarted) {
        s.bStarted = true;
        IdentityBody b = {};
        b.id = {nUserId, m_room.nRoomId, m_nTableNo, nChair};
        EmitAll(NTF_PLAYER_STARTED, &b, sizeof b);
    }
    TryStartGame();
    Reschedule();
    return RC_SUCCESS;
}

DWORD ServerTable::ChangeSilverBetweenGames(int32_t nUserId, const std::function<DWORD(int nChair)>& change)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const int nChair = ChairOfUser(nUserId);
    // Silver may move only for a seated person, outside a game and before pressing start, since a
    // started player's silver has already been checked against the room's minimum.
    if (nChair < 0 || m_seats[nChair].kind != SeatKind::Person) return RC_NO_PERMISSION;
    // The game just played is the store's until it is stored: no silver moves under it.
    if (m_bPlaying || m_nStoring) return RC_TRANSFER_WHILE_PLAYING;
    if (m_seats[nChair].bStarted) return RC_TRANSFER_WHILE_READY;
    // The change waits for its commit without the table's lock, so that the table's other players (and the
    // transport, which answers them) go on meanwhile; no game begins until it is done.
    m_nSilverMoves++;
    guard.unlock();
    const DWORD dwCode = change(nChair);
    guard.lock();
    m_nSilverMoves--;
    // The chair is looked up again because the player may have left or moved while the lock was
    // open. The wake-up follows because the table's other players may have pressed start meanwhile
    // and be waiting for this change.
    const int nNow = ChairOfUser(nUserId);
    if (nNow >= 0 && m_seats[nNow].kind == SeatKind::Person) SyncTableUser(nNow);
    if (m_wakeUp) m_wakeUp(GetTickCount64());
    return dwCode;
}

DWORD ServerTable::CheckSilver(int32_t nUserId, std::vector<BYTE>& body)
{
    // Compares the silver with the room's two bounds before starting. With a minimum of 1000 and a
    // silver of 400 the reply is RPL_SEAT_210541 and its body names user, room, 400 and 1000;
    // above the maximum it is RPL_SEAT_210542 with that maximum. A room that does not play for
    // silver skips this. The lock is let go before Start, which takes it again.
    int32_t nSilver = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int nChair = ChairOfUser(nUserId);
        if (nChair < 0) return RC_NO_PERMISSION;
        SyncTableUser(nChair);
        nSilver = m_seats[nChair].account.nSilver;
    }
    if (m_room.IsSilverRoom()) {
        DWORD dwCode = 0;
        int32_t nLimit = 0;
        if (nSilver < m_room.settings.nMinSilver) {
            dwCode = RPL_SEAT_210541;
            nLimit = m_room.settings.nMinSilver;
        } else if (nSilver > m_room.nMaxSilver) {
            dwCode = RPL_SEAT_210542;
            nLimit = m_room.nMaxSilver;
        }
        if (dwCode) {
            int32_t words[4] = {nUserId, m_room.nRoomId, nSilver, nLimit};
            body.assign(reinterpret_cast<BYTE*>(words), reinterpret_cast<BYTE*>(words) + sizeof words);
            return dwCode;
        }
    }
    return Start(nUserId) == RC_SUCCESS ? RC_SUCCESS : RC_REQUEST_FAILED;
}

bool ServerTable::TryStartGame()
{
    // No game begins behind one still being stored, nor while games cannot be stored at all.
    if (m_bPlaying || m_nStoring || m_nTopUps || m_nSilverMoves || !m_store.IsWritable()) return false;
    for (const Seat& s : m_seats)
        if (s.kind == SeatKind::Empty || !s.bStarted) return false;
    BeginGame();
    // BeginGame may come back without a running game, for instance while grants are on their way,
    // so the answer is read from the table. RunDue stops its loop on false.
    return m_bPlaying;
}

// A computer player short of the room's minimum gets silver before its game: the grant is queued, and the game
// begins once every grant of the table is stored (OnToppedUp). True when one is on its way.
bool ServerTable::TopUpBot(int nChair)
{
    // One refusal is remembered in the seat, so that a failing grant is not asked for before each
    // game. The mark goes when the seat is reset.
    Seat& s = m_seats[nChair];
    if (s.kind != SeatKind::Bot || s.bTopUpRefused || !m_room.IsSilverRoom() ||
        s.account.nSilver >= m_room.settings.nMinSilver)
        return false;
    // Fills up to the room's starting silver, or to its minimum if that is higher: with a start of
    // 5000, a minimum of 2000 and 300 in hand the grant is 4700. Counted in 64 bits, because a
    // negative balance could push the difference past what the grant's 32 bits hold.
    const int64_t nAmount =
        static_cast<int64_t>(std::max(m_room.nStartSilver, m_room.settings.nMinSilver)) - s.account.nSilver;
    if (nAmount > INT32_MAX) {
        Log("chair " + std::to_string(nChair) + " cannot be topped up by " + std::to_string(nAmount) + " silver");
        s.bTopUpRefused = true;
        return false;
    }
    // Counted before the grant is handed over, because without a database the completion runs
    // inside GrantLater and counts down again at once.
    m_nTopUps++;
    const int32_t nUserId = s.account.nUserId;
    m_store.GrantLater(nUserId, static_cast<int32_t>(nAmount), "top-up", [this, nChair, nUserId, nAmount](bool bStored) {
        OnToppedUp(nChair, nUserId, nAmount, bStored);
    });
    return true;
}

// Under no lock, on the store's completion thread (inline without a database, under the lock BeginGame holds).
void ServerTable::OnToppedUp(int nChair, int32_t nUserId, int64_t nAmount, bool bStored)
{
    // The mutex cannot be taken twice by one thread, so it is locked only when the store calls
    // back from its own thread.
    std::unique_lock<std::mutex> guard(m_lock, std::defer_lock);
    if (m_store.IsPersistent()) guard.lock();
    // Counted down before the seat is checked: the computer player may have gone meanwhile, and a
    // count that stayed up would keep the table from ever starting again.
    m_nTopUps--;
    Seat& s = m_seats[nChair];
    if (s.kind != SeatKind::Bot || s.account.nUserId != nUserId) return;
    if (!bStored) {
        Log("chair " + std::to_string(nChair) + " cannot be topped up by " + std::to_string(nAmount) + " silver");
        // Refused for a reason of its own, it is not asked for again; a file that cannot be written holds the
        // game back anyway.
        if (m_store.IsWritable()) s.bTopUpRefused = true;
    } else {
        SyncTableUser(nChair);
        SendChairSilver(nChair, static_cast<int32_t>(nAmount));
    }
    // Only the late completion wakes the table. In the inline case BeginGame is still running
    // further up and goes on by itself.
    if (guard.owns_lock() && m_wakeUp) m_wakeUp(GetTickCount64());
}

void ServerTable::BeginGame()
{
    // Each chair is read and topped up before the count is looked at, so the grants of several
    // computer players run side by side and the game waits for them once.
    for (int c = 0; c < VESK_CHAIRS; c++) {
        SyncTableUser(c);
        TopUpBot(c);
    }
    // The chairs stay started: the game begins when the grants are stored.
    if (m_nTopUps) return;
    int nRefused = -1;
    BeginLimits limits;
    int rc = m_pRules->BeginGame(&nRefused, m_room.settings, limits);
    // Cleared also when the rules refuse the game, so that a new attempt needs a new start from
    // each chair instead of repeating at once.
    for (Seat& s : m_seats)
        s.bStarted = false;
    if (rc != 1) {
        Log("a game could not begin (" + std::to_string(rc) + ", chair " + std::to_string(nRefused) + ")");
        // The match waits for this table's outcome before it can end its round, so a game that
        // never began is reported as well, with no scores filled in.
        if (m_settings.bMatchTable) {
            MatchGameOutcome outcome;
            outcome.nTableNo = m_nTableNo;
            EndMatch(outcome);
            return;
        }
        // The rules name the chair they refused, and the clients are told which player it was. The
        // computer players press start again after two think times: with 800 ms that is 1600 ms
        // later.
        if (nRefused >= 0 && nRefused < VESK_CHAIRS) {
            int32_t body[4] = {m_seats[nRefused].account.nUserId, 0, 0, 0};
            EmitAll(NTF_TABLE_END_NO_SILVER, body, sizeof body);
        }
        m_ullBotStartDue = GetTickCount64() + 2 * static_cast<ULONGLONG>(m_settings.dwThinkMs);
        return;
    }
    m_flow.BeginGame();
    m_bPlaying = true;
    // The right to see a hand lasts for one game; each new game begins with the lookers shut out.
    for (Looker& l : m_lookers)
        l.bMaySee = false;
    m_ullTurnStart = GetTickCount64();
    m_nTurnSeconds = m_flow.GetTurnSeconds();
    // The status is built per chair. Lookers and the observer's neutral copy have no chair: they
    // get chair 0's status, and its hand is overwritten with -1 so that those cards do not go out
    // with it.
    Emit(NTF_GAME_START, [this](uint32_t, int nChair) {
        std::vector<BYTE> out(TABLE_STATUS_SIZE);
        m_pRules->BuildStatus(out.data(), TABLE_STATUS_SIZE, std::max(nChair, 0), nChair < 0);
        if (nChair < 0) {
            TableStatusHeader* pHeader = reinterpret_cast<TableStatusHeader*>(out.data());
            FillMinus(pHeader->nHand, STATUS_HAND_CARDS);
        }
        return out;
    });
    ObserveTableStates();
    // A person may already be away when the game begins, as in a tournament, where seats are
    // handed out whether or not the player is connected. The table is told that the server plays
    // for that chair.
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_seats[c].kind == SeatKind::Person && (m_seats[c].dwConnection == 0 || m_seats[c].bLeaving))
            SendCardGameData(CARD_SUB_AUTO_PLAY_ON, c);
    // The deal alone can leave the flow at its end, and then no move would come to finish the
    // game.
    if (m_flow.GetPhase() == FlowPhase::Over) FinishGame();
}

void ServerTable::FinishGame()
{
    CVeskTable& rules = *m_pRules;
    if (m_flow.IsDraw()) {
        Log("game " + std::string(rules.GetGameIdText()) + " ends without scores after " +
            std::to_string(m_flow.GetRoundCount()) + " rounds");
        rules.SetDrawEnd();
    } else
        rules.SetEndKind(END_BANKER_WON);
    GameSettlement game;
    game.strGameId = rules.GetGameIdText();
    game.nRoomId = m_room.nRoomId;
    game.nTableNo = m_nTableNo;
    game.nRound = rules.GetRoundCount();
    game.nBaseSilver = rules.GetGameBaseSilver();
    game.nBaseScore = rules.GetGameBaseScore();
    game.nEndKind = rules.GetEndKind();
    game.nEndedAt = platform::GetWallSeconds();

    GameResultBlock result;
    rules.FinishGame(&result, GAME_RESULT_SIZE, 0, FALSE, &m_levels);
    if (m_settings.bMatchTable) {
        FinishMatchGame(result);
        return;
    }
    // In a room that does not play for silver, or with a base of 0, the chairs are settled with
    // silver change and fee 0, and only scores move.
    bool bSilver = m_room.IsSilverRoom() && result.nBaseSilver != 0;
    // Silver changes and fees balance: what the rounding of capped losses left over is the room's.
    if (bSilver) GiveRestToFees(result.nSilverChanges, result.nFees, VESK_CHAIRS);
    const VeskTableBody& body = *rules.GetTableState();
    std::vector<PenaltyBody> penalties;
    // The new accounts are collected here and reach the seats only after each chair has passed its
    // check. If chair 3 fails, chairs 0 to 2 have not been changed yet and the game can end
    // without a result.
    std::vector<PlayerAccount> after(VESK_CHAIRS);
    for (int c = 0; c < VESK_CHAIRS; c++) {
        Seat& s = m_seats[c];
        SettledChair chair;
        chair.nChair = c;
        chair.nPlace = body.nPlaces[c];
        chair.nSilverBefore = result.nOldSilver[c];
        chair.nSilverChange = bSilver ? result.nSilverChanges[c] : 0;
        chair.nFee = bSilver ? result.nFees[c] : 0;
        chair.nScoreBefore = result.nOldScores[c];
        chair.nScoreChange = result.nScoreChanges[c];
        const bool bForced = s.kind == SeatKind::Person && s.bForcedExit;
        // The penalty is worked out before Settle, because the check of the record's bounds has to
        // take it in as well.
        if (bForced) penalties.push_back(ChargeForcedExit(c, result, chair));
        // A game whose silver or score would leave the records' 32 bits is not played past.
        if (!ChairSettlement::Settle(s.account, chair, bSilver, bForced, result.nLevels[c])) {
            EndGameWithoutResult("game " + game.strGameId + ": chair " + std::to_string(c) + " would end with " +
                                 std::to_string(static_cast<int64_t>(chair.nSilverBefore) + chair.nSilverChange +
                                                chair.nPenaltySilver) +
                                 " silver, past its record's bounds");
            return;
        }
        after[static_cast<size_t>(c)] = chair.after;
        game.chairs.push_back(chair);
        // The others' clients take this chair's standing from its penalty, not from the result.
        if (bForced) result.nSkipChairMask |= 1u << c;
    }
    for (int c = 0; c < VESK_CHAIRS; c++)
        m_seats[c].account = after[static_cast<size_t>(c)];

    // With a database the result waits for its commit, and everything the table sends after it waits behind it.
    if (m_store.IsPersistent()) {
        // m_nStoring is set before the result is emitted, which is what makes Out and Observe hold
        // it. The completion needs m_lock and so cannot overtake the rest of this function.
        const uint64_t nSerial = ++m_nStoreSerial;
        m_nStoring = nSerial;
        m_store.CommitGame(game, [this, nSerial](bool bStored) { OnGameStored(nSerial, bStored); });
    } else {
        m_store.CommitGame(game, nullptr);
        m_nGamesFinished++;
    }
    // Marks what is sent until it is cleared as part of the result. If the commit fails,
    // OnGameStored drops these messages, while the seat changes that follow are still delivered.
    m_bResultMessages = true;
    Emit(NTF_GAME_RESULT, [this, &result](uint32_t, int nChair) {
        // Each receiver gets its own copy because bWinner speaks of the receiver's chair; for
        // lookers it is 0.
        GameResultBlock r = result;
        r.bWinner = nChair >= 0 ? m_pRules->IsWinner(&r, GAME_RESULT_SIZE, nChair) : 0;
        return Bytes(r);
    });
    for (const PenaltyBody& p : penalties)
        EmitAll(NTF_PLATFORM_211510, &p, sizeof p);
    m_bResultMessages = false;
    CloseFinishedGame();
}

// The end of every game: the table gets ready for the next, the seats of those who left are freed.
void ServerTable::CloseFinishedGame()
{
    m_pRules->PrepareNextGame();
    m_flow.EndGame();
    m_bPlaying = false;
    // Runs before the seats are freed, because it keeps bExitAgreed for those who left and
    // FreeSeat puts that into the leave notice.
    ClearExitRequests();

    bool bPeople = false;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        // People who went during the game held their chairs until now. Once these are free and the
        // remaining people are counted, the computer players either go or fill the gaps.
        if (m_seats[c].kind == SeatKind::Person && (m_seats[c].bLeaving || m_seats[c].dwConnection == 0)) FreeSeat(c);
        bPeople = bPeople || m_seats[c].kind == SeatKind::Person;
    }
    if (!bPeople && !m_settings.bBotTable) RemoveBots();
    FillEmptyChairsWithBots();
    // The pause of two think times, twice the usual wait, lies between the end of a game and the
    // computer players' next start.
    m_ullBotStartDue = GetTickCount64() + 2 * static_cast<ULONGLONG>(m_settings.dwThinkMs);
}

// Under m_lock: the table's end with the text, to each connection and the observer.
void ServerTable::SendTableEndText(const std::vector<DWORD>& connections, const char* pszText)
{
    // The connections are passed in because the right ones differ: a game that fails before its
    // commit tells those at the table now, one that fails in the store tells those whose result
    // was being held.
    TableEndTextBody b = {};
    b.nRoomId = m_room.nRoomId;
    b.nTableNo = m_nTableNo;
    CopyGbkField(b.szText, pszText);
    for (DWORD dwConnection : connections)
        Out(dwConnection, NTF_TABLE_END_SERVER_TEXT, &b, sizeof b);
    const std::vector<BYTE> bytes = Bytes(b);
    for (int c = -1; c < VESK_CHAIRS; c++)
        Observe(c, NTF_TABLE_END_SERVER_TEXT, bytes);
}

// A game that cannot be stored ends without a result: the players are told, and every account stays as stored.
void ServerTable::EndGameWithoutResult(const std::string& strWhy)
{
    Log(strWhy + "; the game ends without a result");
    std::vector<DWORD> connections;
    for (const Receiver& r : Receivers())
        connections.push_back(r.dwConnection);
    SendTableEndText(connections, GAME_NOT_STORED_TEXT);
    // The accounts are read back from the store before the seats are let go, so that the next game
    // starts from what is stored. CloseFinishedGame then clears the table just as after a normal
    // game.
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (m_seats[c].kind != SeatKind::Empty) SyncTableUser(c);
    CloseFinishedGame();
}

// On the store's completion thread: the stored game's result goes out with what waited behind it; a game that
// was not stored closes the table for those who would have seen its result, and the seats take back their
// accounts as they are stored.
void ServerTable::OnGameStored(uint64_t nSerial, bool bStored)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A completion counts only for the commit the table is waiting for; with any other serial it
    // changes nothing.
    if (nSerial != m_nStoring) return;
    // Cleared before the queue is worked off, or Out and Observe would put the messages straight
    // back into it. The swap leaves m_held empty for the next game.
    m_nStoring = 0;
    std::vector<HeldMessage> held;
    held.swap(m_held);
    if (bStored) {
        m_nGamesFinished++;
    } else {
        Log("the game could not be stored; it ends without a result");
        std::vector<DWORD> connections;
        // Taken from the held results and not from the seats, which may have changed since: a
        // player who has left still has to hear that the game does not count, and one who came
        // later never saw it. Each connection is listed once.
        for (const HeldMessage& h : held)
            if (h.bOfResult && !h.bObserver && h.dwMessageId == NTF_GAME_RESULT &&
                std::find(connections.begin(), connections.end(), h.dwConnection) == connections.end())
                connections.push_back(h.dwConnection);
        SendTableEndText(connections, GAME_NOT_STORED_TEXT);
        for (int c = 0; c < VESK_CHAIRS; c++)
            if (m_seats[c].kind != SeatKind::Empty) SyncTableUser(c);
    }
    // Released in the order they were queued. After a failed commit the result and penalties are
    // skipped, but people who came or left meanwhile are still announced.
    for (const HeldMessage& h : held) {
        if (h.bOfResult && !bStored) continue;
        if (h.bObserver)
            Observe(h.nChair, h.dwMessageId, h.body);
        else
            Out(h.dwConnection, h.dwMessageId, h.body.data(), static_cast<DWORD>(h.body.size()));
    }
    Reschedule();
    // The chairs may all have pressed start while the game was being stored, and TryStartGame
    // turned them away then; this wake-up lets RunDue try again.
    if (m_wakeUp) m_wakeUp(GetTickCount64());
}

// The forced exit's cost beside the game's own changes: the room's score, and its silver as far as the game left
// any; the notification tells the table the chair's whole change.
PenaltyBody ServerTable::ChargeForcedExit(int nChair, const GameResultBlock& result, SettledChair& chair)
{
    // Fills in the chair's penalty, which the settlement and the stored game use, and then builds
    // the notice from it. The notice carries game and penalty as one sum: a score change of -20
    // and a penalty of -10 are sent as -30.
    ChairSettlement::ChargeForcedExit(chair, m_room.IsSilverRoom(), m_room.nForcedExitScore, m_room.nForcedExitSilver);
    PenaltyBody p = {};
    p.nUserId = m_seats[nChair].account.nUserId;
    p.nChair = nChair;
    p.nRoomId = m_room.nRoomId;
    p.nTableNo = m_nTableNo;
    p.nScoreBefore = chair.nScoreBefore;
    p.nSilverBefore = chair.nSilverBefore;
    p.nScoreChange = chair.nScoreChange + chair.nPenaltyScore;
    p.nSilverChange = chair.nSilverChange + chair.nPenaltySilver;
    p.nLevel = result.nLevels[nChair];
    // A level name may fill its field without a terminating zero, so its length is bounded by the
    // field before it becomes a string.
    CopyGbkField(p.szLevelName, std::string(result.szLevelNames[nChair],
                                            strnlen(result.szLevelNames[nChair], sizeof result.szLevelNames[nChair]))
                                    .c_str());
    Log("chair " + std::to_string(nChair) + " quit the running game: " + std::to_string(chair.nPenaltyScore) +
        " score, " + std::to_string(chair.nPenaltySilver) + " silver");
    return p;
}

// A tournament game plays for the match's points: the result shows them as score and silver alike, nothing is
// stored, and the table empties for the match's next round.
void ServerTable::FinishMatchGame(GameResultBlock& result)
{
    // The outcome is gathered before EndMatch, which resets the seats that the user ids are read
    // from. A draw is reported with bScored false.
    MatchGameOutcome outcome;
    outcome.nTableNo = m_nTableNo;
    outcome.bScored = !m_flow.IsDraw();
    const VeskTableBody& body = *m_pRules->GetTableState();
    result.nChairCount = VESK_CHAIRS;
    // The clients show the result this long before they clear the table for the next round, which comes no sooner.
    result.nWaitSeconds = m_room.match.nPauseSeconds;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        result.nOldSilver[c] = result.nOldScores[c];
        result.nSilverChanges[c] = result.nScoreChanges[c];
        result.nFees[c] = 0;
        outcome.nUserIds[c] = m_seats[c].account.nUserId;
        outcome.nPlaces[c] = body.nPlaces[c];
        outcome.nScoreChanges[c] = result.nScoreChanges[c];
    }
    // Sent while the seats are still taken, as the receivers are found through them. Nothing waits
    // for a commit here, so the result goes out directly.
    Emit(NTF_GAME_RESULT, [this, &result](uint32_t, int nChair) {
        GameResultBlock r = result;
        r.bWinner = nChair >= 0 ? m_pRules->IsWinner(&r, GAME_RESULT_SIZE, nChair) : 0;
        return Bytes(r);
    });
    m_nGamesFinished++;
    m_pRules->PrepareNextGame();
    m_flow.EndGame();
    m_bPlaying = false;
    EndMatch(outcome);
}

// The seats are let go without a word: the players' next table comes with the match's next round.
void ServerTable::EndMatch(const MatchGameOutcome& outcome)
{
    // Seats and lookers are cleared before the match is told, because BeginMatchGame accepts the
    // table for the next round only when each chair is empty.
    for (int c = 0; c < VESK_CHAIRS; c++) {
        if (m_seats[c].kind != SeatKind::Empty) m_pRules->RemovePlayer(m_seats[c].account.nUserId);
        m_seats[c] = Seat();
    }
    m_lookers.clear();
    // The callback is taken out of the member before it runs, so one game is reported once. It is
    // called under m_lock, so it must not call back into this table.
    MatchGameDone done = std::move(m_matchDone);
    m_matchDone = nullptr;
    if (done) done(outcome);
}

bool ServerTable::BeginMatchGame(const std::vector<MatchSeat>& seats, MatchGameDone done)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Either the whole table is seated or nothing changes: the table has to belong to a
    // tournament, be idle and empty, and get exactly one player for each chair.
    if (!m_settings.bMatchTable || m_bPlaying || seats.size() != VESK_CHAIRS) return false;
    for (const Seat& s : m_seats)
        if (s.kind != SeatKind::Empty) return false;
    for (int c = 0; c < VESK_CHAIRS; c++) {
        Seat& s = m_seats[c];
        s.kind = seats[c].account.bBot ? SeatKind::Bot : SeatKind::Person;
        s.account = seats[c].account;
        // Connection 0 marks a chair without a client. A person who is not connected also comes in
        // with 0, and the server then plays that chair.
        s.dwConnection = seats[c].account.bBot ? 0 : seats[c].dwConnection;
        s.nMatchPoints = seats[c].nMatchPoints;
        auto pUser = std::make_unique<TableUser>();
        std::memset(pUser.get(), 0, sizeof(TableUser));
        pUser->nUserId = s.account.nUserId;
        pUser->nChair = c;
        m_pRules->AddPlayer(std::move(pUser));
        SyncTableUser(c);
    }
    // Stored before BeginGame, which can already end the game and report it, when the rules refuse
    // it. True therefore means that the outcome comes through the callback, perhaps before this
    // function returns.
    m_matchDone = std::move(done);
    BeginGame();
    Reschedule();
    return true;
}

bool ServerTable::ReattachMatchPerson(int32_t nUserId, DWORD dwConnection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    // Works only while the player's game runs; false tells the match that there is nothing to
    // return to at this table.
    if (!m_settings.bMatchTable || !m_bPlaying || nChair < 0 || m_seats[nChair].kind != SeatKind::Person) return false;
    Seat& s = m_seats[nChair];
    s.dwConnection = dwConnection;
    s.bLeaving = false;
    std::vector<BYTE> state = BuildTableState(nChair, 1u << nChair);
    Out(dwConnection, NTF_TABLE_STATE, state.data(), static_cast<DWORD>(state.size()));
    SendCardGameData(CARD_SUB_PLAYER_BACK, nChair);
    // Where the settings let the server play people, the chair stays in its hands after the
    // return, so the notice would be wrong.
    if (!m_settings.bServerPlaysPeople) SendCardGameData(CARD_SUB_AUTO_PLAY_OFF, nChair);
    Reschedule();
    return true;
}

// --- Turns ----------------------------------------------------------------------------------------------------

DWORD ServerTable::Act(int nChair, const std::function<DWORD(FlowEvent&)>& action)
{
    // The common path of each move. A refused action returns its code before anything is published
    // or the clock is touched, so a bad request cannot win a player more time.
    if (!m_bPlaying) return RC_REQUEST_FAILED;
    if (nChair < 0) return RC_NO_PERMISSION;
    FlowEvent ev;
    DWORD dwCode = action(ev);
    if (dwCode != RC_SUCCESS) return dwCode;
    ULONGLONG ullNow = GetTickCount64();
    if (ev.kind == FlowEventKind::BottomSwapped) {
        // The swap does not use up the turn: it goes on with the time it had left.
        ULONGLONG ullEnd = m_ullTurnStart + static_cast<ULONGLONG>(m_nTurnSeconds) * 1000;
        // For a turn of 30 seconds with a swap after 12.4 the clients are told 17: the 17.6 left,
        // cut to whole seconds. It is at least 1, even when the time has just run out.
        // m_ullTurnStart is not touched, so the server's own deadline stays where it was.
        ev.nTurnSeconds = static_cast<int>(std::max<ULONGLONG>((ullEnd > ullNow ? ullEnd - ullNow : 0) / 1000, 1));
    } else {
        m_ullTurnStart = ullNow;
        m_nTurnSeconds = ev.nTurnSeconds;
    }
    // The move goes out before the result, so the clients see the last card before the game ends.
    // FinishGame prepares the rules for the next game, after which the event's state could not be
    // shown any more.
    Publish(ev);
    ObserveTableStates();
    if (ev.bGameOver) FinishGame();
    Reschedule();
    return RC_SUCCESS;
}

DWORD ServerTable::Play(int32_t nUserId, const PlayRecord& play)
{
    // The chair comes from the user, never from the request, so nobody can move for another. A
    // user without a chair gives -1, which Act refuses before the flow sees it. The moves below
    // work the same way.
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.Play(nChair, play, ev); });
}

DWORD ServerTable::EndTurn(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.EndTurn(nChair, ev); });
}

DWORD ServerTable::Give(int32_t nUserId, const int32_t* pCards, int nCount)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.Give(nChair, pCards, nCount, ev); });
}

DWORD ServerTable::GiveUp(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.GiveUp(nChair, ev); });
}

DWORD ServerTable::PassCards(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.PassCards(nChair, ev); });
}

DWORD ServerTable::SwapBottom(int32_t nUserId, int nCard)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return Act(nChair, [&](FlowEvent& ev) { return m_flow.SwapBottom(nChair, nCard, ev); });
}

void ServerTable::ClockAtZero(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A client's report is just a hint; whether the time is over is decided by the server's clock.
    // Reports from the table's players and lookers count, and several for one turn do no harm,
    // since the first one that acts starts a new turn. It acts without the grace that RunDue adds,
    // so a punctual report moves the game on sooner.
    if (!m_bPlaying || (ChairOfUser(nUserId) < 0 && !FindLooker(nUserId))) return;
    ULONGLONG ullEnd = m_ullTurnStart + static_cast<ULONGLONG>(m_nTurnSeconds) * 1000;
    if (GetTickCount64() >= ullEnd) ActForCurrent();
}

void ServerTable::SetAutoPlay(int32_t nUserId, bool bOn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int nChair = ChairOfUser(nUserId);
    if (nChair < 0 || m_seats[nChair].kind != SeatKind::Person) return;
    // Tells the table about the switch; which chairs the server moves for is still decided by
    // IsServerPlayed.
    SendCardGameData(bOn ? CARD_SUB_AUTO_PLAY_ON : CARD_SUB_AUTO_PLAY_OFF, nChair);
}

bool ServerTable::ActForCurrent()
{
    // Picks a move as a computer player would and sends it through Act, so it is checked and
    // published like a person's. Used for computer players, for people who are away and for turns
    // whose time ran out. False means that the game was ended because no move was possible.
    int nChair = m_flow.GetCurrentChair();
    BotAction a = BotPlayer::Decide(*m_pRules, m_flow, nChair, &m_pRules->GetRandom());
    auto apply = [&](const BotAction& x) -> DWORD {
        return Act(nChair, [&](FlowEvent& ev) -> DWORD {
            switch (x.kind) {
            case BotActionKind::Play:
                return m_flow.Play(nChair, x.play, ev);
            case BotActionKind::EndTurn:
                return m_flow.EndTurn(nChair, ev);
            case BotActionKind::Give:
                return m_flow.Give(nChair, x.cards.data(), static_cast<int>(x.cards.size()), ev);
            case BotActionKind::GiveUp:
                return m_flow.GiveUp(nChair, ev);
            case BotActionKind::PassCards:
                return m_flow.PassCards(nChair, ev);
            case BotActionKind::SwapBottom:
                // An empty choice becomes card -1, leaving the refusal to the flow instead of
                // reading past an empty list.
                return m_flow.SwapBottom(nChair, x.cards.empty() ? -1 : x.cards[0], ev);
            default:
                return RC_REQUEST_FAILED;
            }
        });
    };
    if (apply(a) == RC_SUCCESS) return true;
    Log("the computer player's choice was refused at chair " + std::to_string(nChair));
    // Tried in turn until the flow accepts one. Those that do not fit the situation are refused
    // without effect, so trying them costs nothing.
    for (BotActionKind kind : {BotActionKind::EndTurn, BotActionKind::GiveUp, BotActionKind::PassCards}) {
        BotAction fallback;
        fallback.kind = kind;
        if (apply(fallback) == RC_SUCCESS) return true;
    }
    // A turn nobody can take would hold the table for ever: the game ends without scores.
    Log("no action is possible at chair " + std::to_string(nChair) + "; the game ends");
    m_flow.Abort();
    FinishGame();
    Reschedule();
    return false;
}

// The acting chair's turn is due after the think time when the server plays it, else when its wait has run out.
ULONGLONG ServerTable::RunDue(ULONGLONG ullNow)
{
    bool bMissing;
    {
        // The flag is only peeked at here: PrepareBotAccounts takes the lock itself, so it has to
        // run between two locked stretches. The condition is checked again below because the table
        // may have changed in between.
        std::lock_guard<std::mutex> guard(m_lock);
        bMissing = m_bBotsMissing && !m_bPlaying && !m_nStoring;
    }
    // Their records are stored without the table's lock, and only while the file takes writes.
    if (bMissing && m_store.IsWritable()) PrepareBotAccounts();
    std::lock_guard<std::mutex> guard(m_lock);
    // Computer players whose records could not be stored try again.
    if (m_bBotsMissing && !m_bPlaying && !m_nStoring) FillEmptyChairsWithBots();
    // Several steps can be due in one call, for instance when the think time is 0. The limit of 64
    // keeps one table from holding the lock and the calling thread for long; what is left over
    // gives a due time already reached, and the next call goes on from there.
    for (int n = 0; n < 64; n++) {
        if (m_bPlaying) {
            int nChair = m_flow.GetCurrentChair();
            // A person gets the announced time plus a grace for the way over the network: 30
            // seconds and a grace of 2000 ms make 32 seconds from the turn's start. A chair played
            // by the server just waits for the think time.
            ULONGLONG ullDue = IsServerPlayed(nChair) ? m_ullTurnStart + m_settings.dwThinkMs
                                                      : m_ullTurnStart + static_cast<ULONGLONG>(m_nTurnSeconds) * 1000 +
                                                            m_settings.dwGraceMs;
            if (ullNow < ullDue) break;
            ActForCurrent();
            continue;
        }
        if (m_ullBotStartDue != 0 && ullNow >= m_ullBotStartDue) {
            // Cleared before the starts are made, so that they happen once. Computer players
            // already started are passed over and not announced again.
            m_ullBotStartDue = 0;
            for (int c = 0; c < VESK_CHAIRS; c++) {
                Seat& s = m_seats[c];
                if (s.kind != SeatKind::Bot || s.bStarted) continue;
                s.bStarted = true;
                IdentityBody b = {};
                b.id = {s.account.nUserId, m_room.nRoomId, m_nTableNo, c};
                EmitAll(NTF_PLAYER_STARTED, &b, sizeof b);
            }
        }
        if (!TryStartGame()) break;
        // The new game's first turn began after the time passed in, so the clock is read again
        // before that turn's deadline is compared with it.
        ullNow = GetTickCount64();
    }
    // Works out when to be called next, by the same deadlines as in the loop. 0 means that nothing
    // is due until a request or a completion changes the table.
    ULONGLONG ullNext = 0;
    if (m_bPlaying) {
        int nChair = m_flow.GetCurrentChair();
        ullNext = IsServerPlayed(nChair)
                      ? m_ullTurnStart + m_settings.dwThinkMs
                      : m_ullTurnStart + static_cast<ULONGLONG>(m_nTurnSeconds) * 1000 + m_settings.dwGraceMs;
    } else if (m_ullBotStartDue) {
        ullNext = m_ullBotStartDue;
    } else if (!m_nStoring) {
        bool bAllStarted = true;
        for (const Seat& s : m_seats)
            bAllStarted = bAllStarted && s.kind != SeatKind::Empty && s.bStarted;
        // The store has finished: start now; while it cannot write, ask again in a second.
        if (bAllStarted) ullNext = m_store.IsWritable() ? ullNow : ullNow + 1000;
    }
    // Missing computer players are looked for again each second, unless something else brings the
    // table back earlier.
    if (!ullNext && m_bBotsMissing) ullNext = ullNow + 1000;
    return ullNext;
}

void ServerTable::Reschedule()
{
    // Called under m_lock after a change that may move the deadline. It asks for a wake-up by the
    // same rule RunDue uses to act, so the two have to be changed together. Without a deadline it
    // asks for nothing and leaves earlier requests standing.
    if (!m_wakeUp) return;
    ULONGLONG ullDue = 0;
    if (m_bPlaying) {
        int nChair = m_flow.GetCurrentChair();
        ullDue = IsServerPlayed(nChair)
                     ? m_ullTurnStart + m_settings.dwThinkMs
                     : m_ullTurnStart + static_cast<ULONGLONG>(m_nTurnSeconds) * 1000 + m_settings.dwGraceMs;
    } else if (m_ullBotStartDue) {
        ullDue = m_ullBotStartDue;
    }
    if (ullDue) m_wakeUp(ullDue);
}

// --- Event bodies ---------------------------------------------------------------------------------------------

void ServerTable::ObserveTableStates()
{
    // Building five snapshots after each move is work, so the observer is asked first whether it
    // wants them.
    if (!m_pObserver || !m_pObserver->WantsTableStates()) return;
    for (int c = 0; c < VESK_CHAIRS; c++)
        Observe(c, NTF_TABLE_STATE, BuildTableState(c, 1u << c));
    Observe(-1, NTF_TABLE_STATE, BuildTableState(0, 0));
}

void ServerTable::Publish(const FlowEvent& ev)
{
    DWORD dwId = 0;
    switch (ev.kind) {
    case FlowEventKind::CardToTable:
        dwId = NTF_CARD_TO_TABLE;
        break;
    case FlowEventKind::TurnState:
        dwId = NTF_TURN_STATE;
        break;
    case FlowEventKind::CardsGiven:
        dwId = NTF_CARDS_PLAYED;
        break;
    case FlowEventKind::GaveUp:
        dwId = NTF_GAVE_UP;
        break;
    case FlowEventKind::BottomSwapped:
        dwId = NTF_BOTTOM_SWAPPED;
        break;
    case FlowEventKind::CardsPassed:
        dwId = NTF_CARDS_PASSED;
        break;
    }
    // The bodies depend on the mask and not on the chair, so the second argument is ignored.
    Emit(dwId, [this, &ev](uint32_t dwMask, int) { return BuildEventBody(ev, dwMask); });
}

std::vector<BYTE> ServerTable::BuildEventBody(const FlowEvent& ev, uint32_t dwSeeMask) const
{
    // Stays zero when the event names no valid chair, which also keeps the seat array from being
    // read out of range.
    IdentityBlock id = {};
    if (ev.nActor >= 0 && ev.nActor < VESK_CHAIRS)
        id = {m_seats[ev.nActor].account.nUserId, m_room.nRoomId, m_nTableNo, ev.nActor};

    switch (ev.kind) {
    case FlowEventKind::CardToTable: {
        NotifyCardToTable b = {};
        FillRound(b, ev, dwSeeMask);
        b.nActor = ev.nActor;
        b.nCard = ev.nCard;
        b.bRoundOver = ev.bRoundOver;
        b.nActorPlace = ev.nActorPlace;
        b.bAttackerTurn = ev.bAttackerTurn;
        b.bTakeOrPass = ev.bTakeOrPass;
        FillMinus(b.nHandFix, WIRE_HAND_FIX);
        std::copy(ev.nTableList, ev.nTableList + WIRE_CARDS, b.nTableList);
        return Bytes(b);
    }
    case FlowEventKind::TurnState: {
        NotifyTurnState b = {};
        FillRound(b, ev, dwSeeMask);
        b.nActor = ev.nActor;
        b.bRoundOver = ev.bRoundOver;
        b.bTake = ev.bTake;
        FillMinus(b.nHandFix, WIRE_HAND_FIX);
        b.bGive = ev.bGive;
        b.bPass = ev.bPass;
        // Copied without the mask, unlike the refill rows: these cards go to each receiver as they
        // are.
        std::copy(ev.nTaken, ev.nTaken + WIRE_CARDS, b.nTaken);
        return Bytes(b);
    }
    case FlowEventKind::CardsGiven: {
        PlayCardsBody b = {};
        FillRound(b, ev, dwSeeMask);
        b.id = id;
        b.nActorPlace = ev.nActorPlace;
        b.nCollector = ev.nCollector;
        b.bRoundOver = ev.bRoundOver;
        std::copy(ev.nTaken, ev.nTaken + WIRE_CARDS, b.nTaken);
        b.nCount = ev.nGivenCount;
        std::copy(ev.nGiven, ev.nGiven + WIRE_CARDS, b.nCards);
        return Bytes(b);
    }
    case FlowEventKind::GaveUp: {
        GiveUpBody b = {};
        FillRound(b, ev, dwSeeMask);
        b.id = id;
        FillMinus(b.nHandFix, WIRE_HAND_FIX);
        b.nCollector = ev.nCollector;
        b.bRoundOver = ev.bRoundOver;
        std::copy(ev.nTaken, ev.nTaken + WIRE_CARDS, b.nTaken);
        return Bytes(b);
    }
    case FlowEventKind::BottomSwapped: {
        // A swap changes neither the round nor the hands' refill, so this body goes without
        // FillRound. The seconds are what Act found left of the turn.
        SwapBottomBody b = {};
        b.id = id;
        b.nCard = ev.nCard;
        b.bClockStopped = 0;
        b.nNextChair = ev.nNext;
        b.nSeconds = ev.nTurnSeconds;
        return Bytes(b);
    }
    case FlowEventKind::CardsPassed: {
        PassCardsBody b = {};
        FillRound(b, ev, dwSeeMask);
        b.id = id;
        FillMinus(b.nHandFix, WIRE_HAND_FIX);
        return Bytes(b);
    }
    }
    return {};
}

// --- Relays with rules of their own -----------------------------------------------------------------------------

void ServerTable::ExitRequest(int32_t nUserId, const ExitRequestBody& body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    // The request is passed on even when no game runs, but there is nothing to agree on then, as
    // leaving between games costs nothing. The asker does not get its own request back.
    for (const Receiver& r : Receivers())
        if (r.nChair != nChair) Out(r.dwConnection, MSG_EXIT_REQUEST, &body, sizeof body);
    if (nChair < 0 || !m_bPlaying) return;
    Seat& asker = m_seats[nChair];
    asker.bExitAsked = true;
    // Asking again starts the vote from the beginning, so an earlier yes does not count for the
    // new request.
    asker.exitAgreedBy.clear();
    // The computer players agree at once.
    for (int c = 0; c < VESK_CHAIRS; c++) {
        if (m_seats[c].kind != SeatKind::Bot) continue;
        // Their consent is shown to the table but not entered in exitAgreedBy, because
        // CheckExitAgreed waits for people only. Someone playing alone against computer players
        // therefore has the exit agreed right here.
        AnswerBody answer = {};
        answer.id = {m_seats[c].account.nUserId, m_room.nRoomId, m_nTableNo, c};
        answer.nValueA = nUserId;
        answer.nValueB = 1;
        EmitAll(MSG_EXIT_ANSWER, &answer, sizeof answer);
    }
    CheckExitAgreed(nChair);
}

bool ServerTable::ExitAnswer(int32_t nUserId, const AnswerBody& body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    // nValueA names the user who asked, and nValueB is 1 for a yes. A second yes from the same
    // user is dropped unsent, and false tells the caller that the answer did not count.
    int nAsker = ChairOfUser(body.nValueA);
    // Only an open request of another chair is answered, once.
    if (nChair < 0 || nAsker < 0 || nAsker == nChair || !m_seats[nAsker].bExitAsked) return false;
    Seat& asker = m_seats[nAsker];
    if (std::find(asker.exitAgreedBy.begin(), asker.exitAgreedBy.end(), nUserId) != asker.exitAgreedBy.end())
        return false;
    EmitAll(MSG_EXIT_ANSWER, &body, sizeof body);
    if (body.nValueB == 1) {
        asker.exitAgreedBy.push_back(nUserId);
        CheckExitAgreed(nAsker);
    } else {
        // One no closes the request for good; the player has to ask again, and answers that come
        // in later find nothing open.
        asker.bExitAsked = false;
        asker.exitAgreedBy.clear();
    }
    return true;
}

bool ServerTable::IsExitAgreed(int32_t nUserId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    return nChair >= 0 && m_seats[nChair].bExitAgreed;
}

// Agreed once every other person still at the table has agreed; one who left does not hold it up.
void ServerTable::CheckExitAgreed(int nChair)
{
    // With three people at the table, the asker needs the yes of the other two. If one of them has
    // left, the remaining yes is enough. The result stays in bExitAgreed, where Leave reads it and
    // then marks no forced exit.
    Seat& asker = m_seats[nChair];
    for (int c = 0; c < VESK_CHAIRS; c++) {
        const Seat& s = m_seats[c];
        if (c == nChair || s.kind != SeatKind::Person || s.dwConnection == 0 || s.bLeaving) continue;
        if (std::find(asker.exitAgreedBy.begin(), asker.exitAgreedBy.end(), s.account.nUserId) ==
            asker.exitAgreedBy.end())
            return;
    }
    asker.bExitAgreed = true;
    asker.bExitAsked = false;
}

void ServerTable::ClearExitRequests()
{
    // Runs at the end of a game, so neither an open request nor an agreement carries over into the
    // next one.
    for (Seat& s : m_seats) {
        s.bExitAsked = false;
        s.exitAgreedBy.clear();
        // A seat freed at the game's end tells the others first whether its leaving was agreed.
        if (!(s.kind == SeatKind::Person && (s.bLeaving || s.dwConnection == 0))) s.bExitAgreed = false;
        s.bForcedExit = false;
    }
}

void ServerTable::LookOnRequest(int32_t nLookerId, const IdentityBody& body)
{
    int nChair = -1;
    bool bBot = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Looker* pLooker = FindLooker(nLookerId);
        if (!pLooker) return;
        // The request goes to the player of the chair being watched, whatever the body names. A
        // person who is away gets nothing, and the looker then stays without an answer.
        nChair = pLooker->nChair;
        const Seat& s = m_seats[nChair];
        bBot = s.kind == SeatKind::Bot;
        if (s.kind == SeatKind::Person && s.dwConnection) Out(s.dwConnection, MSG_LOOK_ON_REQUEST, &body, sizeof body);
    }
    // A computer player lets itself be watched at once. The answer is given after the lock is
    // released, because LookOnAnswer takes it itself.
    if (bBot) {
        int32_t nBotId;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            nBotId = m_seats[nChair].account.nUserId;
        }
        LookOnAnswer(nBotId, nLookerId, true);
    }
}

void ServerTable::LookOnAnswer(int32_t nUserId, int32_t nLookerId, bool bAllow)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int nChair = ChairOfUser(nUserId);
    Looker* pLooker = FindLooker(nLookerId);
    // Only the player of the watched chair can decide. An answer that comes after the looker has
    // gone or moved to another chair is dropped, so it cannot open a hand nobody asked for.
    if (nChair < 0 || !pLooker || pLooker->nChair != nChair) return;
    pLooker->bMaySee = bAllow;
    LookOnAnswerBody answer = {};
    answer.id = {nUserId, m_room.nRoomId, m_nTableNo, nChair};
    answer.nValueA = nLookerId;
    answer.nValueB = bAllow ? 1 : 0;
    Out(pLooker->dwConnection, NTF_LOOK_ON_REPLY, &answer, sizeof answer);
    // Between games the permission is noted and told, but there is no hand to show. During a game
    // the cards follow at once, since the looker's earlier state came without them.
    if (!bAllow || !m_bPlaying) return;
    ChairCards shown = {};
    shown.head.nChair = nChair;
    FillMinus(shown.nCards, CHAIR_CARDS_MAX);
    shown.head.nCount = m_pRules->GetSeatHand(nChair, shown.nCards, WIRE_CARDS);
    // Only the cards held are sent: a hand of 5 gives the head and 20 bytes. The rest of the array
    // stays behind.
    DWORD nLength = static_cast<DWORD>(sizeof(ChairCardsHead) + sizeof(int32_t) * shown.head.nCount);
    Out(pLooker->dwConnection, NTF_CARD_HAND_SHOWN, &shown, nLength);
}
