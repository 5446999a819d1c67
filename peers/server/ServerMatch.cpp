/*
 * Runs a knockout tournament in one room: sign-up against a fee, a wait for readiness, rounds at
 * the tables with a cut after each, then prizes and a fresh sign-up. Requests change state under
 * m_lock and leave messages in m_outgoing and table starts in m_starts; the public call swaps both
 * out and passes them to Flush after unlocking. RunDue alone moves the phase on, and returns the
 * time it next wants to run. Finished games wait in m_done until RunDue applies them, so the wake
 * hook has to lead to a RunDue call.
 */
#include "peers/server/ServerMatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/CodePage.h"
#include "platform/base/Time.h"

namespace {

// Bounds the size of a ranking message; nRemaining in its header still counts entrants beyond this
// cap.
constexpr int RANKING_MAX_ENTRIES = 100;
constexpr int RANK_POINTS_FOR_FIRST = 40;
constexpr int RANK_POINTS_STEP_DOWN = 10;
// Sent in szText together with bPicture = 1, whereas the promotion message puts a sentence in the
// same field and leaves bPicture at 0.
constexpr char WAIT_PICTURE[] = "animation_WaitCaclRank";

// Copies the object's memory as it stands, so T must be a plain record without pointers or owning
// members; a std::string inside would yield its internals, not its text.
template <class T> std::vector<BYTE> Bytes(const T& record)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(p, p + sizeof record);
}

void Append(std::vector<BYTE>& out, const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}

// Whole steps count: one point short of MATCH_RANK_POINTS_STEP is level 0, exactly one step is
// level 1. The clamp keeps negative points at level 0 and high totals at MATCH_TOP_LEVEL.
int32_t LevelOf(int32_t nRankPoints)
{
    return std::clamp(nRankPoints / MATCH_RANK_POINTS_STEP, 0, MATCH_TOP_LEVEL);
}

} // namespace

// The tables are raw pointers that are never deleted here, so they must outlive the match. nSeed
// feeds the draw for the first round's seats.
ServerMatch::ServerMatch(const RoomDefinition& room, std::vector<ServerTable*> tables, PlayerStore& store,
                         MatchHooks hooks, uint64_t nSeed)
    : m_room(room), m_tables(std::move(tables)), m_store(store), m_hooks(std::move(hooks)), m_random(nSeed)
{
}

// Takes no lock, so it can be called with m_lock held, as AddSignUp does, or without it, as Flush
// does.
void ServerMatch::Log(const std::string& strLine) const
{
    if (m_hooks.log) m_hooks.log("match room " + std::to_string(m_room.nRoomId) + ": " + strLine);
}

// The ready wait, the play and the pause between rounds are all reported as running.
int32_t ServerMatch::GetState() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_phase == Phase::SigningUp ? MATCH_STATE_SIGNING_UP
           : m_phase == Phase::Ended   ? MATCH_STATE_ENDED
                                       : MATCH_STATE_RUNNING;
}

int32_t ServerMatch::GetMatchId() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nMatchId;
}

// m_lock is not recursive. Code that already holds it must call CountSignUps instead, or it would
// deadlock here.
int ServerMatch::GetSignUpCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return CountSignUps();
}

// Needs m_lock held. Bots take seats but are not sign-ups: 3 people and 5 bots count as 3.
int ServerMatch::CountSignUps() const
{
    int n = 0;
    for (const auto& [id, e] : m_entrants)
        n += !e.account.bBot;
    return n;
}

// Returns a copy, so the caller can walk it without the lock, though a connection in it may have
// closed by then.
std::vector<DWORD> ServerMatch::GetConnections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<DWORD> out;
    for (const auto& [id, dwConnection] : m_present)
        out.push_back(dwConnection);
    return out;
}

// --- Messages -----------------------------------------------------------------------------------------------

void ServerMatch::Queue(DWORD dwConnection, DWORD dwMessageId, std::vector<BYTE> body)
{
    // Connection 0 marks an entrant without a client, which is what ConnectionClosed leaves
    // behind. Dropping the message here lets callers loop over entrants without testing for it.
    if (dwConnection) m_outgoing.push_back({dwConnection, dwMessageId, std::move(body)});
}

// For fixed-layout records. A ready std::vector<BYTE> goes to the overload above, since a
// non-template wins over an equally good template; through this one, Bytes would copy the vector
// object instead of its contents.
template <class T> void ServerMatch::Queue(DWORD dwConnection, DWORD dwMessageId, const T& record)
{
    Queue(dwConnection, dwMessageId, Bytes(record));
}

// Outside the lock: what was queued goes out, then the tables begin (a table's first notification must follow
// the round's start record).
void ServerMatch::Flush(std::vector<Outgoing>& out, std::vector<TableStart>& starts)
{
    // OnGameDone takes m_lock and is called further down, so holding the lock here would deadlock.
    // That is why the two lists come in as swapped-out locals.
    for (const Outgoing& o : out)
        if (m_hooks.send) m_hooks.send(o.dwConnection, o.dwMessageId, o.body.data(), static_cast<DWORD>(o.body.size()));
    for (TableStart& s : starts) {
        for (const auto& [dwConnection, nUserId] : s.reattach)
            s.pTable->ReattachMatchPerson(nUserId, dwConnection);
        // An entry made by Enter carries a person to reattach but no seats: its game is already
        // running and must not be begun again.
        if (s.seats.empty()) continue;
        // The callback captures this, so the match must outlive the games it has begun.
        if (s.pTable->BeginMatchGame(s.seats, [this](const MatchGameOutcome& o) { OnGameDone(o); })) continue;
        Log("table " + std::to_string(s.pTable->GetTableNo()) + " could not begin its game");
        // A table that cannot begin still has to report. Otherwise its entry would stay in
        // m_tablesInPlay and the round could never end.
        MatchGameOutcome failed;
        failed.nTableNo = s.pTable->GetTableNo();
        OnGameDone(failed);
    }
}

// Joins the stored account with the entrant's tally in this match. Points are sent as chips too,
// and fields not set here keep the zero from the initialiser.
MatchPlayerRecord ServerMatch::BuildPlayer(const Entrant& e) const
{
    MatchPlayerRecord r = {};
    r.nUserId = e.account.nUserId;
    CopyGbkField(r.szName, e.account.strName.c_str());
    r.nLevel = LevelOf(e.account.nRankPoints);
    r.nRankPoints = e.account.nRankPoints;
    r.nWins = e.account.nWins;
    r.nLosses = e.account.nLosses;
    r.nDraws = e.account.nDraws;
    r.nMatchRank = e.nRank;
    r.nMatchPoints = e.nPoints;
    r.nMatchChips = e.nPoints;
    r.nMatchWins = e.nWins;
    r.nMatchLosses = e.nLosses;
    r.nMatchDraws = e.nDraws;
    r.nMatchGames = e.nGames;
    r.nDisconnects = e.nDisconnects;
    // The total at which the next level starts: level 2 gives three steps.
    r.nNextLevelPoints = (r.nLevel + 1) * MATCH_RANK_POINTS_STEP;
    return r;
}

// Goes through BuildPlayer so that both records show the same figures. The copies use the
// destination's size, so the name and tag in the player record must be at least as long as those
// in the detail.
MatchPlayerDetail ServerMatch::BuildDetail(const Entrant& e) const
{
    const MatchPlayerRecord r = BuildPlayer(e);
    MatchPlayerDetail d = {};
    d.nUserId = r.nUserId;
    d.nCharacterId = r.nCharacterId;
    std::memcpy(d.szName, r.szName, sizeof d.szName);
    std::memcpy(d.szTag, r.szTag, sizeof d.szTag);
    d.nLevel = r.nLevel;
    d.nRankPoints = r.nRankPoints;
    d.nNextLevelPoints = r.nNextLevelPoints;
    d.nWins = r.nWins;
    d.nLosses = r.nLosses;
    d.nDraws = r.nDraws;
    // These eight values are told apart by position alone, so their order is part of the message
    // layout.
    const int32_t words[8] = {r.nMatchRank,   r.nMatchPoints, r.nMatchChips, r.nMatchWins,
                              r.nMatchLosses, r.nMatchDraws,  r.nMatchGames, r.nDisconnects};
    std::memcpy(d.nWords46, words, sizeof words);
    return d;
}

// Runs with m_lock held, so the phase is mapped here again rather than through GetState, which
// would lock a second time.
std::vector<BYTE> ServerMatch::BuildSeatReply(const Entrant& e, ULONGLONG ullNow) const
{
    MatchSeatReply reply = {};
    const MatchPlayerRecord r = BuildPlayer(e);
    // The length comes from the reply's field, which therefore must not be larger than
    // MatchPlayerRecord.
    std::memcpy(reply.record, &r, sizeof reply.record);
    reply.nRoomId = m_room.nRoomId;
    reply.nMatchId = m_nMatchId;
    reply.nState = m_phase == Phase::SigningUp ? MATCH_STATE_SIGNING_UP
                   : m_phase == Phase::Ended   ? MATCH_STATE_ENDED
                                               : MATCH_STATE_RUNNING;
    reply.nField = m_room.match.nPlayers;
    reply.nRound = m_nRound;
    // Rounds up so that 0 is not shown while time is left: 1500 ms gives 2499 / 1000 = 2, and 1 ms
    // gives 1. The comparison also keeps the unsigned subtraction from wrapping once the begin has
    // passed or while none is set.
    if (m_phase == Phase::SigningUp && m_ullBeginAt > ullNow)
        reply.nSecondsToStart = static_cast<int32_t>((m_ullBeginAt - ullNow + 999) / 1000);
    reply.nNextLevelPoints = r.nNextLevelPoints;
    reply.nSignUpCount = CountSignUps();
    return Bytes(reply);
}

// A header followed by one player record per chair. The position of a record is its chair number,
// the same one StartRound stores in nChair.
std::vector<BYTE> ServerMatch::BuildTableStart(int nTableNo, const std::vector<int32_t>& chairs) const
{
    MatchStartRecord start = {};
    start.nRoomId = m_room.nRoomId;
    start.nExtra = m_nMatchId;
    start.nTableNo = nTableNo;
    start.nPlayerCount = static_cast<int32_t>(chairs.size());
    start.nRound = m_nRound;
    std::vector<BYTE> out;
    Append(out, &start, sizeof start);
    for (int32_t nUserId : chairs) {
        // Entrants leave the map during sign-up or in Reset, which clears m_tablesInPlay too, so
        // an id seated at a table is still found here.
        const MatchPlayerRecord r = BuildPlayer(m_entrants.at(nUserId));
        Append(out, &r, sizeof r);
    }
    return out;
}

// More points first, then more wins, then the lower user id: 12 points with 2 wins goes before 12
// points with 1. Ids are unique, so no two entrants tie and repeated sorts agree on the places.
bool ServerMatch::RanksBefore(const StandingKey& a, const StandingKey& b)
{
    if (a.nPoints != b.nPoints) return a.nPoints > b.nPoints;
    if (a.nWins != b.nWins) return a.nWins > b.nWins;
    return a.nUserId < b.nUserId;
}

// Players still in come first, by score. Those who are out follow by the place they left with, so
// somebody cut at place 9 stays below the survivors however many points each has.
std::vector<int32_t> ServerMatch::Standing() const
{
    std::vector<int32_t> in, out;
    for (const auto& [id, e] : m_entrants)
        (e.bOut ? out : in).push_back(id);
    std::sort(in.begin(), in.end(), [this](int32_t a, int32_t b) {
        const Entrant &x = m_entrants.at(a), &y = m_entrants.at(b);
        return RanksBefore({x.nPoints, x.nWins, a}, {y.nPoints, y.nWins, b});
    });
    std::sort(out.begin(), out.end(),
              [this](int32_t a, int32_t b) { return m_entrants.at(a).nRank < m_entrants.at(b).nRank; });
    in.insert(in.end(), out.begin(), out.end());
    return in;
}

// nLeading is how many go on to the next round. It is 0 in the final, which also clears the
// promotion flag.
std::vector<BYTE> ServerMatch::BuildRanking(int nLeading) const
{
    const std::vector<int32_t> order = Standing();
    MatchRankingHeader head = {};
    head.nRoomId = m_room.nRoomId;
    head.nEntryCount = std::min<int32_t>(static_cast<int32_t>(order.size()), RANKING_MAX_ENTRIES);
    head.nPromotedCount = nLeading;
    head.nRemaining = static_cast<int32_t>(
        std::count_if(m_entrants.begin(), m_entrants.end(), [](const auto& e) { return !e.second.bOut; }));
    head.nBoardValue = m_nRound;
    head.nPromotionFlag = nLeading > 0 ? 1 : 0;
    std::vector<BYTE> out;
    Append(out, &head, sizeof head);
    for (int i = 0; i < head.nEntryCount; i++) {
        const Entrant& e = m_entrants.at(order[static_cast<size_t>(i)]);
        MatchRankingEntry entry = {};
        entry.nUserId = e.account.nUserId;
        entry.nValue = e.nPoints;
        entry.nChips = e.nPoints;
        // Survivors lead the order, so index plus one is their current place; a player who is out
        // keeps the place EndRound gave it.
        entry.nRank = e.bOut ? e.nRank : i + 1;
        entry.nOut = e.bOut ? 1 : 0;
        CopyGbkField(entry.szName, e.account.strName.c_str());
        Append(out, &entry, sizeof entry);
    }
    return out;
}

// A null pszText leaves the text field zeroed, as the success messages do.
void ServerMatch::SignUpOutcome(DWORD dwConnection, int32_t nUserId, DWORD dwId, const char* pszText)
{
    MatchSignOutcome body = {};
    body.nRoomId = m_room.nRoomId;
    body.nMatchId = m_nMatchId;
    body.nUserId = nUserId;
    if (pszText) CopyGbkField(body.szText, pszText);
    Queue(dwConnection, dwId, body);
}

// Goes to everybody present in the room, entrant or not, so that onlookers see the field fill up
// too.
void ServerMatch::SendSignUpCount()
{
    MatchStatusBody body = {};
    body.nRoomId = m_room.nRoomId;
    body.nMatchId = m_nMatchId;
    body.nValue = CountSignUps();
    for (const auto& [id, dwConnection] : m_present)
        Queue(dwConnection, NTF_MATCH_SIGN_UP_COUNT, body);
}

// --- Requests -----------------------------------------------------------------------------------------------

DWORD ServerMatch::Enter(const PlayerAccount& account, DWORD dwConnection, std::vector<BYTE>& body)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    DWORD dwCode = RPL_MATCH_NO_SIGN_UP;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const int32_t nUserId = account.nUserId;
        // Noted before the answer is known: a visitor without a place also gets the sign-up
        // counts, and SignUpAccount finds the connection here.
        m_present[nUserId] = dwConnection;
        auto it = m_entrants.find(nUserId);
        Entrant* pEntrant = it != m_entrants.end() ? &it->second : nullptr;
        if (m_phase == Phase::Ended) {
            dwCode = pEntrant ? RPL_MATCH_END : RPL_MATCH_STARTED;
        } else if (m_phase == Phase::SigningUp) {
            dwCode = pEntrant                     ? RPL_MATCH_SEAT
                     : m_withdrawn.count(nUserId) ? RPL_MATCH_SELF_CANCEL
                                                  : RPL_MATCH_NO_SIGN_UP;
        } else if (!pEntrant) {
            // Late means the player had signed up but had no connection when Begin ran; others
            // without a place just learn that the match has started.
            dwCode = m_late.count(nUserId) ? RPL_MATCH_LATE : RPL_MATCH_STARTED;
        } else {
            dwCode = pEntrant->bOut ? RPL_MATCH_WASHOUT : RPL_MATCH_SEAT;
        }
        // This code is chosen only where pEntrant is set, so it can be dereferenced. For the other
        // codes body stays as the caller passed it.
        if (dwCode == RPL_MATCH_SEAT) {
            pEntrant->dwConnection = dwConnection;
            body = BuildSeatReply(*pEntrant, GetTickCount64());
            // Back during a round: the table it plays at, then the table's state.
            auto table = m_tablesInPlay.find(pEntrant->nTableNo);
            // Table numbers key m_tablesInPlay and also index m_tables here, so the table at index
            // n must be the one whose GetTableNo() returns n.
            if (table != m_tablesInPlay.end() && pEntrant->nTableNo >= 0 &&
                pEntrant->nTableNo < static_cast<int>(m_tables.size())) {
                Queue(dwConnection, NTF_PLATFORM_211150, BuildTableStart(pEntrant->nTableNo, table->second));
                if (m_hooks.seat) m_hooks.seat(dwConnection, pEntrant->nTableNo, pEntrant->nChair);
                TableStart back{m_tables[static_cast<size_t>(pEntrant->nTableNo)], {}, {{dwConnection, nUserId}}};
                m_starts.push_back(back);
            }
        }
        // Taken while still locked, so another thread cannot add to the lists while Flush walks
        // them.
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
    return dwCode;
}

// Needs m_lock held. The refusals come before the charge, so a refused sign-up costs nothing, and
// a failed charge leaves no entrant behind.
bool ServerMatch::AddSignUp(const PlayerAccount& account, DWORD dwConnection, std::string& strError)
{
    const int32_t nUserId = account.nUserId;
    if (m_phase != Phase::SigningUp) {
        strError = "比赛已经开始，请等待下一场比赛";
        return false;
    }
    if (m_entrants.count(nUserId)) {
        strError = "您已经报名了";
        return false;
    }
    if (CountSignUps() >= m_room.match.nPlayers) {
        strError = "报名人数已满";
        return false;
    }
    if (!m_store.Charge(nUserId, m_room.match.nFee, "match fee")) {
        strError = "您的银子不够交报名费";
        return false;
    }
    Entrant e;
    e.account = account;
    e.dwConnection = dwConnection;
    m_entrants[nUserId] = e;
    m_withdrawn.erase(nUserId);
    // The first sign-up starts the clock and later ones do not move it: with nStartSeconds at 60,
    // the match is due 60000 ms after the first.
    if (m_ullBeginAt == 0) {
        m_ullBeginAt = GetTickCount64() + static_cast<ULONGLONG>(m_room.match.nStartSeconds) * 1000;
        // Runs with m_lock held, so the hook must not call RunDue or another locking method
        // directly on this thread.
        if (m_hooks.wake) m_hooks.wake(m_ullBeginAt);
    }
    Log(std::to_string(nUserId) + " signed up for match " + std::to_string(m_nMatchId));
    return true;
}

void ServerMatch::SignUp(const PlayerAccount& account, DWORD dwConnection)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string strError;
        if (AddSignUp(account, dwConnection, strError)) {
            SignUpOutcome(dwConnection, account.nUserId, NTF_MATCH_SIGNED_UP, nullptr);
            SendSignUpCount();
        } else {
            SignUpOutcome(dwConnection, account.nUserId, NTF_MATCH_SIGN_UP_FAILED, strError.c_str());
        }
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
}

// Signs up an account whose connection, if it has one, is looked up in m_present. Without one the
// entrant gets connection 0 and has to Enter before the match begins, or Begin drops it with a
// refund. A refusal goes back to the caller in strError and is not sent to the client.
bool ServerMatch::SignUpAccount(const PlayerAccount& account, std::string& strError)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    bool bOk;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto present = m_present.find(account.nUserId);
        const DWORD dwConnection = present != m_present.end() ? present->second : 0;
        bOk = AddSignUp(account, dwConnection, strError);
        if (bOk) {
            // A client in the room learns it as from its own sign-up, and enters again.
            SignUpOutcome(dwConnection, account.nUserId, NTF_MATCH_SIGNED_UP, nullptr);
            SendSignUpCount();
        }
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
    return bOk;
}

void ServerMatch::Withdraw(int32_t nUserId, DWORD dwConnection)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entrants.find(nUserId);
        if (m_phase != Phase::SigningUp) {
            SignUpOutcome(dwConnection, nUserId, NTF_MATCH_WITHDRAW_FAILED, "比赛已经开始，不能退赛");
        } else if (it == m_entrants.end()) {
            SignUpOutcome(dwConnection, nUserId, NTF_MATCH_WITHDRAW_FAILED, "您还没有报名");
        } else {
            m_entrants.erase(it);
            m_store.Grant(nUserId, m_room.match.nFee, "match refund");
            // Lets Enter answer that the player cancelled, rather than that it never signed up.
            m_withdrawn[nUserId] = 1;
            // With nobody left the countdown stops, so the next sign-up starts a full one instead
            // of inheriting what remained of this one.
            if (CountSignUps() == 0) m_ullBeginAt = 0;
            SignUpOutcome(dwConnection, nUserId, NTF_MATCH_WITHDRAWN, nullptr);
            SendSignUpCount();
            Log(std::to_string(nUserId) + " withdrew from match " + std::to_string(m_nMatchId));
        }
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
}

// Counts only during the wait before the first round; at other times it is ignored without a wake.
// The wake asks for RunDue at once, since this may be the last person it waited for.
void ServerMatch::Ready(int32_t nUserId)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entrants.find(nUserId);
        if (it == m_entrants.end() || m_phase != Phase::WaitingReady) return;
        it->second.bReady = true;
    }
    if (m_hooks.wake) m_hooks.wake(GetTickCount64());
}

void ServerMatch::SendDetail(DWORD dwConnection, int32_t nTargetUserId)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entrants.find(nTargetUserId);
        // Nothing is sent for an id that is not an entrant.
        if (it != m_entrants.end()) Queue(dwConnection, NTF_PLATFORM_211241, BuildDetail(it->second));
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
}

void ServerMatch::ConnectionClosed(int32_t nUserId, DWORD dwConnection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto present = m_present.find(nUserId);
    // A player may already be back on a newer connection when the old one closes. If it entered on
    // 5 and then on 9, the close of 5 must leave 9 in place, so both records are compared before
    // they are cleared.
    if (present != m_present.end() && present->second == dwConnection) m_present.erase(present);
    auto it = m_entrants.find(nUserId);
    if (it == m_entrants.end() || it->second.dwConnection != dwConnection) return;
    it->second.dwConnection = 0;
    // Leaving counts as a disconnect only while the player has a table, not during sign-up or
    // between rounds.
    if (it->second.nTableNo >= 0) it->second.nDisconnects++;
}

// Only stores the outcome; scoring is left to RunDue. The lock is released before the wake, so
// this hook call does not run under it.
void ServerMatch::OnGameDone(const MatchGameOutcome& outcome)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done.push_back(outcome);
    }
    if (m_hooks.wake) m_hooks.wake(GetTickCount64());
}

// --- The match's course --------------------------------------------------------------------------------------

int ServerMatch::NextField(int nField) const
{
    // Half the field, rounded up to full tables and never below one table. With 4 chairs, 16 gives
    // (8 + 3) / 4 * 4 = 8, 12 gives (6 + 3) / 4 * 4 = 8, and 8 gives 4. Callers use it only above
    // one table's worth, because 4 would give 4 again and the match would not end.
    return std::max(VESK_CHAIRS, (nField / 2 + VESK_CHAIRS - 1) / VESK_CHAIRS * VESK_CHAIRS);
}

// Drops absent sign-ups, then fills the field with bots and starts the ready wait. If no person is
// left, it stays in sign-up with the clock cleared, so the same match id takes new sign-ups.
void ServerMatch::Begin(ULONGLONG ullNow)
{
    // A sign-up who is not here when the match begins loses its place, and gets its fee back.
    for (auto it = m_entrants.begin(); it != m_entrants.end();) {
        if (it->second.account.bBot || it->second.dwConnection != 0) {
            ++it;
            continue;
        }
        m_store.Grant(it->first, m_room.match.nFee, "match refund");
        m_late[it->first] = 1;
        // erase returns the next element; stepping on from the erased iterator would be invalid.
        it = m_entrants.erase(it);
    }
    if (CountSignUps() == 0) {
        Log("match " + std::to_string(m_nMatchId) + " has nobody left at its begin");
        m_ullBeginAt = 0;
        return;
    }
    for (int i = 0; static_cast<int>(m_entrants.size()) < m_room.match.nPlayers; i++) {
        // Builds an id from room, table group and chair. With 4 chairs, room 7 and i = 5 it is the
        // base plus (7 * 10000 + 9001) * 4 + 1 = 316005. The same room and i give the same id in
        // each match, so GetOrCreate is asked for the same bot accounts again.
        const int32_t nId = BOT_USER_ID_BASE +
                            ((m_room.nRoomId % 1000) * 10000 + (9000 + i / VESK_CHAIRS) % 10000) * VESK_CHAIRS +
                            i % VESK_CHAIRS;
        // The loop runs on the size of the map, not on i, so skipping an id already entered does
        // not leave the field one short.
        if (m_entrants.count(nId)) continue;
        char szName[PLAYER_NAME_BYTES];
        std::snprintf(szName, sizeof szName, "电脑选手%d", i + 1);
        Entrant e;
        e.account = m_store.GetOrCreate(nId, szName, m_room.nStartSilver, true);
        m_entrants[nId] = e;
    }
    m_phase = Phase::WaitingReady;
    m_ullPhaseEnd = ullNow + MATCH_READY_WAIT_MS;
    m_nRound = 0;
    MatchStatusBody body = {};
    body.nRoomId = m_room.nRoomId;
    body.nMatchId = m_nMatchId;
    body.nValue = static_cast<int32_t>(m_entrants.size());
    for (const auto& [id, e] : m_entrants)
        Queue(e.dwConnection, NTF_MATCH_BEGIN, body);
    Log("match " + std::to_string(m_nMatchId) + " begins with " + std::to_string(CountSignUps()) + " people");
}

// Seats those still in, table by table, and queues each table's start record. The games themselves
// begin later, in Flush, after these records have been sent.
void ServerMatch::StartRound()
{
    m_nRound++;
    std::vector<int32_t> field;
    for (int32_t nUserId : Standing())
        if (!m_entrants.at(nUserId).bOut) field.push_back(nUserId);
    // The first round seats the field by lot; later rounds by standing.
    if (m_nRound == 1) std::shuffle(field.begin(), field.end(), m_random);
    // Only full tables are formed, and no more than the room has.
    const size_t nTables = std::min(field.size() / VESK_CHAIRS, m_tables.size());
    for (size_t t = 0; t < nTables; t++) {
        ServerTable* pTable = m_tables[t];
        // Table t takes the next run of VESK_CHAIRS players: with 4 chairs, t = 1 gets places 4 to
        // 7 of the field. Ordered by standing, the leaders therefore meet at the first table.
        std::vector<int32_t> chairs(field.begin() + static_cast<long>(t * VESK_CHAIRS),
                                    field.begin() + static_cast<long>((t + 1) * VESK_CHAIRS));
        const int nTableNo = pTable->GetTableNo();
        m_tablesInPlay[nTableNo] = chairs;
        TableStart start{pTable, {}, {}};
        for (int c = 0; c < VESK_CHAIRS; c++) {
            Entrant& e = m_entrants.at(chairs[static_cast<size_t>(c)]);
            e.nTableNo = nTableNo;
            e.nChair = c;
            PlayerAccount fresh;
            // Refreshes the figures from the store, keeping the old copy if the account is not
            // found. This has to be finished for the whole table before BuildTableStart, which
            // puts every chair's account into the record.
            if (m_store.Find(e.account.nUserId, fresh)) e.account = fresh;
            start.seats.push_back({e.account, e.dwConnection, e.nPoints});
        }
        const std::vector<BYTE> body = BuildTableStart(nTableNo, chairs);
        for (int c = 0; c < VESK_CHAIRS; c++) {
            const Entrant& e = m_entrants.at(chairs[static_cast<size_t>(c)]);
            if (e.account.bBot || !e.dwConnection) continue;
            Queue(e.dwConnection, NTF_PLATFORM_211150, body);
            if (m_hooks.seat) m_hooks.seat(e.dwConnection, nTableNo, c);
        }
        m_starts.push_back(std::move(start));
    }
    m_phase = Phase::Playing;
    Log("match " + std::to_string(m_nMatchId) + " round " + std::to_string(m_nRound) + " at " +
        std::to_string(nTables) + " tables");
}

// A table's game is counted; its people see the standing, and while other tables still play, that they wait.
void ServerMatch::ApplyOutcome(const MatchGameOutcome& outcome)
{
    auto it = m_tablesInPlay.find(outcome.nTableNo);
    // An outcome for a table not in play is dropped, so a second report for the same game is not
    // scored twice.
    if (it == m_tablesInPlay.end()) return;
    // Copied, because the erase below destroys the list. Erasing now also keeps this table out of
    // the number still playing that is sent further down.
    const std::vector<int32_t> chairs = it->second;
    m_tablesInPlay.erase(it);
    for (size_t c = 0; c < chairs.size() && c < static_cast<size_t>(VESK_CHAIRS); c++) {
        Entrant& e = m_entrants.at(chairs[c]);
        e.nTableNo = e.nChair = -1;
        // An unscored game frees the seats but changes neither points nor the number of games.
        if (!outcome.bScored) continue;
        const int32_t nChange = outcome.nScoreChanges[c];
        e.nPoints += nChange;
        e.nGames++;
        e.nWins += nChange > 0;
        e.nLosses += nChange < 0;
        e.nDraws += nChange == 0;
    }
    int nActive = 0;
    for (const auto& [id, e] : m_entrants)
        nActive += !e.bOut;
    // Nobody is cut until EndRound, so this is the same cut-off it will use; 0 means this is the
    // final.
    const int nNext = nActive > VESK_CHAIRS ? NextField(nActive) : 0;
    const std::vector<BYTE> ranking = BuildRanking(nNext);
    MatchPromotionBody wait = {};
    wait.nRoomId = m_room.nRoomId;
    wait.nMatchId = m_nMatchId;
    wait.nRound = m_nRound;
    wait.bPicture = 1;
    wait.nTablesPlaying = static_cast<int32_t>(m_tablesInPlay.size());
    wait.nPromoted = nNext;
    CopyGbkField(wait.szText, WAIT_PICTURE);
    for (int32_t nUserId : chairs) {
        const Entrant& e = m_entrants.at(nUserId);
        Queue(e.dwConnection, NTF_PLAYER_EXTRA_FIELDS, ranking);
        if (!m_tablesInPlay.empty()) Queue(e.dwConnection, NTF_MATCH_PROMOTION, wait);
    }
}

// Every table is done: the final ends the match, any other round sends the lower half home.
void ServerMatch::EndRound(ULONGLONG ullNow)
{
    // The order is fixed before anyone is marked out, so the places given in the loop do not shift
    // as players leave.
    const std::vector<int32_t> order = Standing();
    std::vector<int32_t> field;
    for (int32_t nUserId : order)
        if (!m_entrants.at(nUserId).bOut) field.push_back(nUserId);
    const int nField = static_cast<int>(field.size());
    const int nNext = nField > VESK_CHAIRS ? NextField(nField) : 0;
    for (int i = 0; i < nField; i++) {
        Entrant& e = m_entrants.at(field[static_cast<size_t>(i)]);
        // Survivors get a place as well, which the next round overwrites. For a player who is out
        // it is final, and Standing sorts by it.
        e.nRank = i + 1;
        if (nNext == 0 || i >= nNext) {
            e.bOut = true;
            SendResult(e, i + 1);
        }
    }
    if (nNext == 0) {
        m_phase = Phase::Ended;
        // The ended match stays visible until this time, when RunDue calls Reset.
        m_ullPhaseEnd = ullNow + MATCH_RESTART_MS;
        Log("match " + std::to_string(m_nMatchId) + " is over after " + std::to_string(m_nRound) + " rounds");
        return;
    }
    const std::vector<BYTE> ranking = BuildRanking(nNext);
    MatchPromotionBody promoted = {};
    promoted.nRoomId = m_room.nRoomId;
    promoted.nMatchId = m_nMatchId;
    promoted.nRound = m_nRound;
    promoted.nPromoted = nNext;
    CopyGbkField(promoted.szText, "恭喜您晋级下一轮，请稍候！");
    for (int i = 0; i < nNext; i++) {
        const Entrant& e = m_entrants.at(field[static_cast<size_t>(i)]);
        Queue(e.dwConnection, NTF_PLAYER_EXTRA_FIELDS, ranking);
        Queue(e.dwConnection, NTF_MATCH_PROMOTION, promoted);
    }
    m_phase = Phase::Pause;
    // With a pause of 0 seconds this is already due, and RunDue starts the next round in the same
    // call.
    m_ullPhaseEnd = ullNow + static_cast<ULONGLONG>(m_room.match.nPauseSeconds) * 1000;
}

// A player's match is over at this place: the prize and rank points are stored, and it is told.
void ServerMatch::SendResult(Entrant& e, int nRank)
{
    MatchSettlement settlement;
    settlement.nUserId = e.account.nUserId;
    settlement.nRoomId = m_room.nRoomId;
    settlement.nMatchId = m_nMatchId;
    settlement.nRank = nRank;
    // Whole silver only: a prize of 1001 pays 1001, then 500, then 250, and nothing from fourth
    // place down.
    settlement.nPrizeSilver = nRank == 1   ? m_room.match.nPrize
                              : nRank == 2 ? m_room.match.nPrize / 2
                              : nRank == 3 ? m_room.match.nPrize / 4
                                           : 0;
    // First to fourth place gain 40, 30, 20 and 10 points. Fifth comes to 0, and the max keeps
    // lower places from losing any.
    settlement.nRankPointsGained = std::max(0, RANK_POINTS_FOR_FIRST - RANK_POINTS_STEP_DOWN * (nRank - 1));
    // The result tells only of a prize that is stored.
    if (!m_store.CommitMatch(settlement)) {
        if (m_hooks.log)
            m_hooks.log("the tournament result of " + std::to_string(settlement.nUserId) +
                        " could not be stored: it is told without its prize");
        settlement.nPrizeSilver = 0;
        settlement.nRankPointsGained = 0;
    }
    PlayerAccount fresh;
    // Read again after the commit, so that the level and rank points sent below come from the
    // store's current account.
    if (m_store.Find(e.account.nUserId, fresh)) e.account = fresh;
    // Tested this late because bots and absent players have their result stored too; they are just
    // not told.
    if (e.account.bBot || !e.dwConnection) return;
    MatchStatusBody end = {};
    end.nRoomId = m_room.nRoomId;
    end.nMatchId = m_nMatchId;
    end.nValue = m_nRound;
    Queue(e.dwConnection, NTF_PLATFORM_211190, end);
    MatchResultRecord result = {};
    result.nRoomId = m_room.nRoomId;
    result.nMatchId = m_nMatchId;
    result.nField = m_room.match.nPlayers;
    result.nUserId = e.account.nUserId;
    result.nMatchValue = e.nPoints;
    result.nRank = nRank;
    result.nRankPointsGained = settlement.nRankPointsGained;
    result.nSilver = settlement.nPrizeSilver;
    result.nLevel = LevelOf(e.account.nRankPoints);
    result.nRankPoints = e.account.nRankPoints;
    result.nNextLevelPoints = (result.nLevel + 1) * MATCH_RANK_POINTS_STEP;
    Queue(e.dwConnection, NTF_PLATFORM_211191, result);
}

// Opens sign-up for the next match id. m_present is kept, since the clients in the room stay
// there, but everyone has to sign up again.
void ServerMatch::Reset()
{
    m_nMatchId++;
    m_nRound = 0;
    m_entrants.clear();
    m_withdrawn.clear();
    m_late.clear();
    m_tablesInPlay.clear();
    m_ullBeginAt = 0;
    m_phase = Phase::SigningUp;
}

// Does whatever is due at ullNow and returns the tick of the next deadline, or 0 when none is set.
ULONGLONG ServerMatch::RunDue(ULONGLONG ullNow)
{
    std::vector<Outgoing> out;
    std::vector<TableStart> starts;
    ULONGLONG ullNext = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Applied before the phase is looked at, so the last table's outcome ends the round in
        // this same call.
        for (const MatchGameOutcome& outcome : m_done)
            ApplyOutcome(outcome);
        m_done.clear();
        // A step may make the next one due at once (every person ready, no pause between rounds).
        for (int nSteps = 0; nSteps < 4; nSteps++) {
            const Phase before = m_phase;
            switch (m_phase) {
            case Phase::SigningUp:
                if (m_ullBeginAt != 0 && ullNow >= m_ullBeginAt) Begin(ullNow);
                break;
            case Phase::WaitingReady: {
                bool bAllReady = true;
                // Bots and people without a connection cannot report ready, so they do not hold up
                // the start; a connected person can do so only until m_ullPhaseEnd.
                for (const auto& [id, e] : m_entrants)
                    bAllReady = bAllReady && (e.account.bBot || !e.dwConnection || e.bReady);
                if (bAllReady || ullNow >= m_ullPhaseEnd) StartRound();
                break;
            }
            case Phase::Playing:
                if (m_tablesInPlay.empty()) EndRound(ullNow);
                break;
            case Phase::Pause:
                if (ullNow >= m_ullPhaseEnd) StartRound();
                break;
            case Phase::Ended:
                if (ullNow >= m_ullPhaseEnd) Reset();
                break;
            }
            if (m_phase == before) break;
        }
        switch (m_phase) {
        case Phase::SigningUp:
            // Still 0 while nobody has signed up; the first sign-up sets it and wakes the caller
            // itself.
            ullNext = m_ullBeginAt;
            break;
        case Phase::Playing:
            // Play has no deadline: the next call is prompted by OnGameDone when a table finishes.
            ullNext = 0;
            break;
        default:
            ullNext = m_ullPhaseEnd;
            break;
        }
        out.swap(m_outgoing);
        starts.swap(m_starts);
    }
    Flush(out, starts);
    return ullNext;
}
