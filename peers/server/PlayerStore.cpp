#include "peers/server/PlayerStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "peers/server/PlayerDatabase.h"

namespace {

constexpr int SALT_BYTES = 16;
constexpr int HASH_BYTES = 32;
constexpr int HASH_ROUNDS = 60000;

bool HashPassword(const std::string& strPassword, const std::vector<uint8_t>& salt, std::vector<uint8_t>& hash)
{
    hash.assign(HASH_BYTES, 0);
    return PKCS5_PBKDF2_HMAC(strPassword.data(), static_cast<int>(strPassword.size()), salt.data(),
                             static_cast<int>(salt.size()), HASH_ROUNDS, EVP_sha256(), HASH_BYTES, hash.data()) == 1;
}

} // namespace

PlayerStore::PlayerStore(PlayerDatabase* pDatabase, LogFunction log) : m_pDatabase(pDatabase), m_log(std::move(log))
{
    if (m_pDatabase) m_writer = std::thread([this] { Run(); });
}

PlayerStore::~PlayerStore()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable()) m_writer.join();
}

void PlayerStore::Log(const std::string& strLine)
{
    if (m_log) m_log(strLine);
}

PlayerAccount PlayerStore::GetOrCreate(int32_t nUserId, const std::string& strName, int32_t nStartSilver, bool bBot)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it != m_accounts.end()) return it->second;
    }
    PlayerAccount account;
    std::string strError;
    bool bFound = m_pDatabase && m_pDatabase->LoadPlayer(nUserId, account, strError);
    if (!bFound && !strError.empty()) Log("cannot read player " + std::to_string(nUserId) + ": " + strError);
    bool bNew = !bFound;
    if (bNew) {
        account = PlayerAccount();
        account.nUserId = nUserId;
        account.strName = strName;
        account.bBot = bBot;
        account.nSilver = nStartSilver;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread may have made it meanwhile; the first one stays.
    auto [it, bInserted] = m_accounts.emplace(nUserId, account);
    if (bInserted && bNew && m_pDatabase) {
        m_jobs.push_back([this, account](PlayerDatabase& db) {
            std::string e;
            if (!db.CreatePlayer(account, e)) {
                Log("cannot store player " + std::to_string(account.nUserId) + ": " + e);
                std::lock_guard<std::mutex> g(m_lock);
                m_nFailures++;
            }
        });
        m_changed.notify_all();
    }
    return it->second;
}

bool PlayerStore::Find(int32_t nUserId, PlayerAccount& account)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    if (it == m_accounts.end()) return false;
    account = it->second;
    return true;
}

void PlayerStore::Queue(Job job)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.push_back(std::move(job));
    m_changed.notify_all();
}

void PlayerStore::CommitGame(const GameSettlement& game, Done done)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const SettledChair& c : game.chairs) {
            PlayerAccount& a = m_accounts[c.after.nUserId];
            // The safe box is not the game's: its fields stay as the store has them.
            PlayerAccount next = c.after;
            next.nSafeBoxSilver = a.nSafeBoxSilver;
            next.safeBoxSalt = a.safeBoxSalt;
            next.safeBoxHash = a.safeBoxHash;
            a = next;
        }
    }
    if (!m_pDatabase) {
        if (done) done();
        return;
    }
    Queue([this, game, done](PlayerDatabase& db) {
        std::string e;
        if (!db.SaveGame(game, e)) {
            Log("cannot store game " + game.strGameId + ": " + e);
            std::lock_guard<std::mutex> g(m_lock);
            m_nFailures++;
        }
        if (done) done();
    });
}

void PlayerStore::Grant(int32_t nUserId, int32_t nAmount, const char* pszReason)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return;
        it->second.nSilver += nAmount;
    }
    if (!m_pDatabase) return;
    std::string strReason = pszReason ? pszReason : "";
    Queue([this, nUserId, nAmount, strReason](PlayerDatabase& db) {
        std::string e;
        if (!db.GrantSilver(nUserId, nAmount, strReason.c_str(), e)) {
            Log("cannot grant silver to " + std::to_string(nUserId) + ": " + e);
            std::lock_guard<std::mutex> g(m_lock);
            m_nFailures++;
        }
    });
}

uint32_t PlayerStore::MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox,
                                       const std::function<uint32_t(const PlayerAccount&)>& check, PlayerAccount* pAfter)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return 1;
        PlayerAccount& a = it->second;
        if (pAfter) *pAfter = a;
        if (const uint32_t dwAnswer = check ? check(a) : 0) return dwAnswer;
        const int64_t nSilver = static_cast<int64_t>(a.nSilver) - nToBox;
        const int64_t nBox = static_cast<int64_t>(a.nSafeBoxSilver) + nToBox;
        if (nSilver < 0 || nSilver > INT32_MAX || nBox < 0 || nBox > INT32_MAX) return 1;
        a.nSilver = static_cast<int32_t>(nSilver);
        a.nSafeBoxSilver = static_cast<int32_t>(nBox);
        if (pAfter) *pAfter = a;
    }
    if (m_pDatabase) {
        Queue([this, nUserId, nToBox](PlayerDatabase& db) {
            std::string e;
            if (!db.MoveSafeBoxSilver(nUserId, nToBox, e)) {
                Log("cannot move safe-box silver of " + std::to_string(nUserId) + ": " + e);
                std::lock_guard<std::mutex> g(m_lock);
                m_nFailures++;
            }
        });
    }
    return 0;
}

bool PlayerStore::Charge(int32_t nUserId, int32_t nAmount, const char* pszReason)
{
    if (nAmount < 0) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end() || it->second.nSilver < nAmount) return false;
        it->second.nSilver -= nAmount;
    }
    if (!m_pDatabase || nAmount == 0) return true;
    std::string strReason = pszReason ? pszReason : "";
    Queue([this, nUserId, nAmount, strReason](PlayerDatabase& db) {
        std::string e;
        if (!db.GrantSilver(nUserId, -nAmount, strReason.c_str(), e)) {
            Log("cannot take silver from " + std::to_string(nUserId) + ": " + e);
            std::lock_guard<std::mutex> g(m_lock);
            m_nFailures++;
        }
    });
    return true;
}

void PlayerStore::CommitMatch(const MatchSettlement& match)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(match.nUserId);
        if (it == m_accounts.end()) return;
        it->second.nSilver += match.nPrizeSilver;
        it->second.nRankPoints += match.nRankPointsGained;
        it->second.nMatches++;
    }
    if (!m_pDatabase) return;
    Queue([this, match](PlayerDatabase& db) {
        std::string e;
        if (!db.SaveMatch(match, e)) {
            Log("cannot store the tournament result of " + std::to_string(match.nUserId) + ": " + e);
            std::lock_guard<std::mutex> g(m_lock);
            m_nFailures++;
        }
    });
}

bool PlayerStore::SetSafeBoxPassword(int32_t nUserId, const std::string& strPassword)
{
    std::vector<uint8_t> salt(SALT_BYTES), hash;
    if (RAND_bytes(salt.data(), SALT_BYTES) != 1 || !HashPassword(strPassword, salt, hash)) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return false;
        it->second.safeBoxSalt = salt;
        it->second.safeBoxHash = hash;
    }
    if (m_pDatabase) {
        Queue([this, nUserId, salt, hash](PlayerDatabase& db) {
            std::string e;
            if (!db.SetSafeBoxPassword(nUserId, salt, hash, e)) {
                Log("cannot store the safe-box password of " + std::to_string(nUserId) + ": " + e);
                std::lock_guard<std::mutex> g(m_lock);
                m_nFailures++;
            }
        });
    }
    return true;
}

bool PlayerStore::CheckSafeBoxPassword(int32_t nUserId, const std::string& strPassword)
{
    std::vector<uint8_t> salt, hash, given;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return false;
        salt = it->second.safeBoxSalt;
        hash = it->second.safeBoxHash;
    }
    if (hash.size() != HASH_BYTES || !HashPassword(strPassword, salt, given)) return false;
    return CRYPTO_memcmp(given.data(), hash.data(), HASH_BYTES) == 0;
}

void PlayerStore::Flush()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return (m_jobs.empty() && !m_bBusy) || !m_writer.joinable(); });
}

uint64_t PlayerStore::GetWriteFailures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFailures;
}

// The writer thread: the database's only writer, one job at a time in the order queued.
void PlayerStore::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_bStop || !m_jobs.empty(); });
        if (m_jobs.empty()) break;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bBusy = true;
        guard.unlock();
        job(*m_pDatabase);
        guard.lock();
        m_bBusy = false;
        m_changed.notify_all();
    }
}
