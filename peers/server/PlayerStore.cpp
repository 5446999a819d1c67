/*
 * Holds the players' accounts in memory in front of the database, so balance checks need no file
 * access. With a database, a change goes as a task to one writer thread and reaches m_accounts
 * only once its transaction has succeeded, so memory does not run ahead of the file. Some methods
 * wait for the outcome; others return at once and have it reported by a second thread through
 * m_completions. Both threads, Flush and the callers share m_lock and the single condition
 * m_changed. Without a database no thread starts and changes are made in memory alone.
 */
#include "peers/server/PlayerStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "peers/server/PlayerDatabase.h"
#include "platform/base/Time.h"

namespace {

constexpr int SALT_BYTES = 16;
constexpr int HASH_BYTES = 32;
// Not stored beside the hash, so changing it makes every password already set fail its check.
constexpr int HASH_ROUNDS = 60000;
// The gap between probes doubles after each failed one: 250, 500, 1000 and so on to 16000, then
// 30000, since 32000 is cut to LAST_RETRY_MS.
constexpr ULONGLONG FIRST_RETRY_MS = 250;
constexpr ULONGLONG LAST_RETRY_MS = 30000;
constexpr ULONGLONG LOG_EVERY_MS = 60000;

// PBKDF2 with HMAC-SHA256. The output is sized beforehand because OpenSSL writes straight into the
// buffer; false means the derivation failed and the hash must not be used.
bool HashPassword(const std::string& strPassword, const std::vector<uint8_t>& salt, std::vector<uint8_t>& hash)
{
    hash.assign(HASH_BYTES, 0);
    return PKCS5_PBKDF2_HMAC(strPassword.data(), static_cast<int>(strPassword.size()), salt.data(),
                             static_cast<int>(salt.size()), HASH_ROUNDS, EVP_sha256(), HASH_BYTES, hash.data()) == 1;
}

// Takes a sum already widened to 64 bits, so the addition itself cannot overflow: 2147483600 + 100
// gives 2147483700, above 2147483647, and is refused. It bounds the type only; a sum below zero
// passes.
bool Fits(int64_t n)
{
    return n >= INT32_MIN && n <= INT32_MAX;
}

} // namespace

// Without a database neither thread is started, so each method that would queue work has to handle
// that case itself.
PlayerStore::PlayerStore(PlayerDatabase* pDatabase, LogFunction log) : m_pDatabase(pDatabase), m_log(std::move(log))
{
    if (!m_pDatabase) return;
    m_writer = std::thread([this] { Run(); });
    m_completer = std::thread([this] { Complete(); });
}

PlayerStore::~PlayerStore()
{
    {
        // The flag is set under the lock so that the writer cannot test it, miss the change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
    }
    m_changed.notify_all();
    // The writer stores what was queued before it ends; then the completer tells the last outcomes.
    if (m_writer.joinable()) m_writer.join();
    {
        // Set only after the writer has been joined: its last tasks may still add completions, and
        // the completer ends once it sees this flag with an empty queue.
        std::lock_guard<std::mutex> guard(m_lock);
        m_bWriterDone = true;
    }
    m_changed.notify_all();
    if (m_completer.joinable()) m_completer.join();
}

void PlayerStore::Log(const std::string& strLine)
{
    if (m_log) m_log(strLine);
}

// Memory first, then the file, which is read on the caller's thread without m_lock so that a slow
// read holds up nobody else.
bool PlayerStore::Load(int32_t nUserId, PlayerAccount& account)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it != m_accounts.end()) {
            account = it->second;
            return true;
        }
    }
    if (!m_pDatabase) return false;
    PlayerAccount loaded;
    std::string strError;
    if (!m_pDatabase->LoadPlayer(nUserId, loaded, strError)) {
        // An empty error means the player simply has no record, which is not worth a log line.
        if (!strError.empty()) Log("cannot read player " + std::to_string(nUserId) + ": " + strError);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread may have read it meanwhile; the first one stays.
    account = m_accounts.emplace(nUserId, loaded).first->second;
    return true;
}

// True also when the player already exists, in memory or in the file; the existing record then
// wins and the given one is dropped.
bool PlayerStore::Create(const PlayerAccount& account)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_accounts.count(account.nUserId)) return true;
    }
    // Shared with the job, which may overwrite it with the record found in the file, so what is
    // put in memory below is what the file holds.
    auto pStored = std::make_shared<PlayerAccount>(account);
    const bool bStored = RunAndWait("store player " + std::to_string(account.nUserId),
                                    [pStored](PlayerDatabase& db, std::string& e) {
                                        // One made meanwhile by another thread stays as it is.
                                        if (db.LoadPlayer(pStored->nUserId, *pStored, e)) return true;
                                        // A failed read must not lead to an insert: only a missing
                                        // record without an error does.
                                        return e.empty() && db.CreatePlayer(*pStored, e);
                                    });
    if (!bStored) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_accounts.emplace(account.nUserId, *pStored);
    return true;
}

PlayerAccount PlayerStore::GetOrCreate(int32_t nUserId, const std::string& strName, int32_t nStartSilver, bool bBot)
{
    PlayerAccount account;
    if (Load(nUserId, account)) return account;
    account = PlayerAccount();
    account.nUserId = nUserId;
    account.strName = strName;
    account.bBot = bBot;
    account.nSilver = nStartSilver;
    // Loaded again because Create may have kept another thread's record. If Create fails, the
    // caller still gets the fresh account, but the store does not hold it and Find will not see
    // it.
    if (Create(account)) Load(nUserId, account);
    return account;
}

// Looks in memory only, so a player is found only after Load, Create or a stored game has put the
// account there.
bool PlayerStore::Find(int32_t nUserId, PlayerAccount& account)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    if (it == m_accounts.end()) return false;
    account = it->second;
    return true;
}

void PlayerStore::Queue(Task task)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.push_back(std::move(task));
    // Everyone is woken because the writer, the completer and Flush wait on the same condition for
    // different things; waking just one could pick the wrong one.
    m_changed.notify_all();
}

// Blocks until the writer has run the job. It must not be called on the writer thread, which
// includes the resume handler, since that thread would wait for itself; nor with m_lock held,
// which Queue takes.
bool PlayerStore::RunAndWait(const std::string& strWhat, Job job)
{
    // Success without running the job: the caller then goes on to change memory, which is all
    // there is.
    if (!m_pDatabase) return true;
    struct Outcome {
        std::mutex lock;
        std::condition_variable done;
        bool bDone = false;
        bool bStored = false;
    };
    // Shared ownership, because the waiter may return as soon as bDone is set while the writer is
    // still inside the callback.
    auto pOutcome = std::make_shared<Outcome>();
    Queue({strWhat, std::move(job), [pOutcome](bool bStored) {
               std::lock_guard<std::mutex> guard(pOutcome->lock);
               pOutcome->bStored = bStored;
               pOutcome->bDone = true;
               pOutcome->done.notify_all();
           }});
    std::unique_lock<std::mutex> guard(pOutcome->lock);
    pOutcome->done.wait(guard, [&] { return pOutcome->bDone; });
    return pOutcome->bStored;
}

// Returns without waiting for the file. The outcome arrives on the completion thread, after memory
// has been updated, so done already sees the new balances; without a database, done runs on the
// caller's thread before this returns.
void PlayerStore::CommitGame(const GameSettlement& game, Done done)
{
    // Replaces each account with its state after the game, apart from the safe box, which may have
    // changed while the game was on. An account not yet in memory is added as given.
    auto take = [this, game] {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const SettledChair& c : game.chairs) {
            auto it = m_accounts.find(c.after.nUserId);
            PlayerAccount next = c.after;
            // The safe box is not the game's: its fields stay as the store has them.
            if (it != m_accounts.end()) {
                next.nSafeBoxSilver = it->second.nSafeBoxSilver;
                next.safeBoxSalt = it->second.safeBoxSalt;
                next.safeBoxHash = it->second.safeBoxHash;
            }
            m_accounts[c.after.nUserId] = next;
        }
    };
    if (!m_pDatabase) {
        take();
        if (done) done(true);
        return;
    }
    Queue({"store game " + game.strGameId,
           [game](PlayerDatabase& db, std::string& e) { return db.SaveGame(game, e); },
           [this, take, done](bool bStored) {
               // Runs on the writer thread, so memory follows the order of the stored tasks. A
               // failed game leaves the accounts as they were.
               if (bStored) take();
               if (!done) return;
               std::lock_guard<std::mutex> guard(m_lock);
               m_completions.push_back([done, bStored] { done(bStored); });
               m_changed.notify_all();
           }});
}

bool PlayerStore::Grant(int32_t nUserId, int32_t nAmount, const char* pszReason)
{
    if (!CanGrant(nUserId, nAmount)) return false;
    if (!RunAndWait(GrantWhat(nUserId, nAmount), GrantJob(nUserId, nAmount, pszReason))) return false;
    TakeGrant(nUserId, nAmount);
    return true;
}

// Like Grant but without blocking, for callers that cannot wait for the file. Does nothing but
// report false when the player is not in memory or the sum does not fit.
void PlayerStore::GrantLater(int32_t nUserId, int32_t nAmount, const char* pszReason, Done done)
{
    const bool bCan = CanGrant(nUserId, nAmount);
    if (!m_pDatabase) {
        if (bCan) TakeGrant(nUserId, nAmount);
        if (done) done(bCan);
        return;
    }
    if (!bCan) {
        if (!done) return;
        std::lock_guard<std::mutex> guard(m_lock);
        // Even a refusal goes through the completion thread, so with a database done is not called
        // from inside the caller's own call, where the caller might hold a lock that done needs.
        m_completions.push_back([done] { done(false); });
        m_changed.notify_all();
        return;
    }
    Queue({GrantWhat(nUserId, nAmount), GrantJob(nUserId, nAmount, pszReason),
           [this, nUserId, nAmount, done](bool bStored) {
               if (bStored) TakeGrant(nUserId, nAmount);
               if (!done) return;
               std::lock_guard<std::mutex> guard(m_lock);
               m_completions.push_back([done, bStored] { done(bStored); });
               m_changed.notify_all();
           }});
}

bool PlayerStore::CanGrant(int32_t nUserId, int32_t nAmount) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    return it != m_accounts.end() && Fits(static_cast<int64_t>(it->second.nSilver) + nAmount);
}

std::string PlayerStore::GrantWhat(int32_t nUserId, int32_t nAmount)
{
    return "grant " + std::to_string(nAmount) + " silver to " + std::to_string(nUserId);
}

PlayerStore::Job PlayerStore::GrantJob(int32_t nUserId, int32_t nAmount, const char* pszReason)
{
    // Copied because the job may run after the caller's text is gone; null becomes an empty
    // reason.
    const std::string strReason = pszReason ? pszReason : "";
    return [nUserId, nAmount, strReason](PlayerDatabase& db, std::string& e) {
        return db.GrantSilver(nUserId, nAmount, strReason.c_str(), e);
    };
}

void PlayerStore::TakeGrant(int32_t nUserId, int32_t nAmount)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    // Adds the amount to the silver as it stands now instead of writing back a figure worked out
    // before the wait.
    if (it != m_accounts.end()) it->second.nSilver += nAmount;
}

// Returns 0 when moved, the check's own code when that refuses, and 1 for an unknown player, a
// bound or a failed write. Once the player is found, pAfter is filled even on refusal, then with
// the unchanged account.
uint32_t PlayerStore::MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox,
                                       const std::function<uint32_t(const PlayerAccount&)>& check, PlayerAccount* pAfter)
{
    // Used twice: with false to test the bounds before the write, with true to change memory after
    // it. From 100 in the game and 50 in the box, nToBox 30 gives 70 and 80, -30 gives 130 and 20,
    // and 120 is refused because the game side would be -20.
    auto apply = [&](bool bChange) -> uint32_t {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return 1;
        PlayerAccount& a = it->second;
        if (pAfter) *pAfter = a;
        const int64_t nSilver = static_cast<int64_t>(a.nSilver) - nToBox;
        const int64_t nBox = static_cast<int64_t>(a.nSafeBoxSilver) + nToBox;
        if (nSilver < 0 || nSilver > INT32_MAX || nBox < 0 || nBox > INT32_MAX) return 1;
        if (!bChange) return 0;
        a.nSilver = static_cast<int32_t>(nSilver);
        a.nSafeBoxSilver = static_cast<int32_t>(nBox);
        if (pAfter) *pAfter = a;
        return 0;
    };
    {
        // The room's rules first, then the bounds, as the account stands.
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return 1;
        if (pAfter) *pAfter = it->second;
        // The check runs under m_lock, so it must not call back into the store.
        if (const uint32_t dwAnswer = check ? check(it->second) : 0) return dwAnswer;
    }
    if (const uint32_t dwAnswer = apply(false)) return dwAnswer;
    if (!RunAndWait("move " + std::to_string(nToBox) + " silver of " + std::to_string(nUserId) + " to the safe box",
                    [nUserId, nToBox](PlayerDatabase& db, std::string& e) {
                        return db.MoveSafeBoxSilver(nUserId, nToBox, e);
                    }))
        return 1;
    return apply(true);
}

bool PlayerStore::Charge(int32_t nUserId, int32_t nAmount, const char* pszReason)
{
    // A negative charge would pay silver out. Refusing it also keeps the negation below from
    // overflowing.
    if (nAmount < 0) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        // The whole amount must be there: with 100 silver a charge of 100 leaves 0, and 101 is
        // refused.
        if (it == m_accounts.end() || it->second.nSilver < nAmount) return false;
    }
    if (nAmount == 0) return true;
    const std::string strReason = pszReason ? pszReason : "";
    if (!RunAndWait("take " + std::to_string(nAmount) + " silver from " + std::to_string(nUserId),
                    [nUserId, nAmount, strReason](PlayerDatabase& db, std::string& e) {
                        return db.GrantSilver(nUserId, -nAmount, strReason.c_str(), e);
                    }))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    if (it != m_accounts.end()) it->second.nSilver -= nAmount;
    return true;
}

// Blocks until stored. Both sums are tested before anything is queued, so a result that would
// overflow silver or rank points changes neither the file nor memory.
bool PlayerStore::CommitMatch(const MatchSettlement& match)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(match.nUserId);
        if (it == m_accounts.end() || !Fits(static_cast<int64_t>(it->second.nSilver) + match.nPrizeSilver) ||
            !Fits(static_cast<int64_t>(it->second.nRankPoints) + match.nRankPointsGained))
            return false;
    }
    if (!RunAndWait("store the tournament result of " + std::to_string(match.nUserId),
                    [match](PlayerDatabase& db, std::string& e) { return db.SaveMatch(match, e); }))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(match.nUserId);
    if (it == m_accounts.end()) return true;
    it->second.nSilver += match.nPrizeSilver;
    it->second.nRankPoints += match.nRankPointsGained;
    it->second.nMatches++;
    return true;
}

bool PlayerStore::SetSafeBoxPassword(int32_t nUserId, const std::string& strPassword)
{
    std::vector<uint8_t> salt(SALT_BYTES), hash;
    // A fresh random salt for each password set, so equal passwords give different hashes. The
    // slow hashing is done before m_lock is taken.
    if (RAND_bytes(salt.data(), SALT_BYTES) != 1 || !HashPassword(strPassword, salt, hash)) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_accounts.count(nUserId)) return false;
    }
    if (!RunAndWait("store the safe-box password of " + std::to_string(nUserId),
                    [nUserId, salt, hash](PlayerDatabase& db, std::string& e) {
                        return db.SetSafeBoxPassword(nUserId, salt, hash, e);
                    }))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_accounts.find(nUserId);
    if (it == m_accounts.end()) return false;
    it->second.safeBoxSalt = salt;
    it->second.safeBoxHash = hash;
    return true;
}

bool PlayerStore::CheckSafeBoxPassword(int32_t nUserId, const std::string& strPassword)
{
    // Copied out under the lock so that the many hash rounds run without holding up other users of
    // the store.
    std::vector<uint8_t> salt, hash, given;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_accounts.find(nUserId);
        if (it == m_accounts.end()) return false;
        salt = it->second.safeBoxSalt;
        hash = it->second.safeBoxHash;
    }
    // A player who has set no password has an empty hash, so every attempt is refused here.
    if (hash.size() != HASH_BYTES || !HashPassword(strPassword, salt, given)) return false;
    // Compares in a time that does not depend on where the first difference lies.
    return CRYPTO_memcmp(given.data(), hash.data(), HASH_BYTES) == 0;
}

// Waits until no job or completion is queued or running. Called from a done callback it would wait
// for that same callback to end, so it must not be.
void PlayerStore::Flush()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] {
        return (m_jobs.empty() && !m_bBusy && m_completions.empty() && !m_bCompleting) || !m_pDatabase;
    });
}

// Counts failed jobs; failed probes in between are not added.
uint64_t PlayerStore::GetWriteFailures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFailures;
}

bool PlayerStore::IsWritable() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bWritable;
}

// The handler runs on the writer thread without m_lock, so it may queue work but must not wait for
// it.
void PlayerStore::SetResumeHandler(std::function<void()> resume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_resume = std::move(resume);
}

// The writer thread: the database's only writer, one job at a time in the order queued; while the database cannot
// be written, a small write tried again and again, further apart each time.
void PlayerStore::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    ULONGLONG ullRetryMs = FIRST_RETRY_MS;
    ULONGLONG ullNextTry = 0;
    ULONGLONG ullLastLog = 0;
    // Called with the lock held, and gives it up while the handler runs, so shared state may have
    // changed on return. The handler is copied first because SetResumeHandler may replace it
    // meanwhile. Log lines here are written under m_lock, so the log function must not call the
    // store.
    auto writable = [&](bool bWas, bool bLog) {
        ullRetryMs = FIRST_RETRY_MS;
        if (bWas) return;
        m_bWritable = true;
        std::function<void()> resume = m_resume;
        if (bLog) Log("the players' database can be written again: play goes on");
        guard.unlock();
        if (resume) resume();
        guard.lock();
    };
    for (;;) {
        // Jobs come before the stop flag, which is how the queue is emptied at shutdown. They are
        // also tried at once while the file is unwritable; a failed job is reported, not queued
        // again.
        if (!m_jobs.empty()) {
            Task task = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_bBusy = true;
            guard.unlock();
            std::string strError;
            const bool bStored = task.job(*m_pDatabase, strError);
            guard.lock();
            const bool bWasWritable = m_bWritable;
            if (bStored) {
                writable(bWasWritable, true);
            } else {
                // No game starts from here until a write is seen to work.
                m_bWritable = false;
                m_nFailures++;
                m_strLastError = strError.empty() ? "unknown error" : strError;
                Log("cannot " + task.strWhat + ": " + m_strLastError);
            }
            guard.unlock();
            // Called without the lock, which the callbacks take themselves, and before the probe,
            // so a waiting caller is not held up by it.
            if (task.after) task.after(bStored);
            if (!bStored) {
                // A write that failed for a reason of its own (a player without a record) leaves the file as
                // writable as it was; otherwise the small write fails too.
                std::string strProbe;
                const bool bWorks = m_pDatabase->ProbeWrite(strProbe);
                guard.lock();
                if (bWorks) {
                    // The job failed but the file works. The handler is still called, since
                    // IsWritable was false for a moment; the log line is written only if the file
                    // had been reported unwritable before.
                    writable(false, !bWasWritable);
                } else {
                    const ULONGLONG ullNow = GetTickCount64();
                    if (bWasWritable) {
                        ullLastLog = ullNow;
                        Log("the players' database cannot be written (" + strProbe +
                            "): no new game starts until it can");
                    }
                    ullNextTry = ullNow + ullRetryMs;
                }
                guard.unlock();
            }
            guard.lock();
            // Cleared only after the callback has queued its completion; otherwise Flush could see
            // everything idle in between and return too early.
            m_bBusy = false;
            m_changed.notify_all();
            continue;
        }
        if (m_bStop) break;
        if (m_bWritable) {
            m_changed.wait(guard, [this] { return m_bStop || !m_jobs.empty(); });
            continue;
        }
        const ULONGLONG ullNow = GetTickCount64();
        if (ullNow < ullNextTry) {
            // A new job or the stop flag ends this wait early; the loop then looks at everything
            // again and works out the time left.
            m_changed.wait_for(guard, std::chrono::milliseconds(ullNextTry - ullNow));
            continue;
        }
        guard.unlock();
        std::string strError;
        const bool bWorks = m_pDatabase->ProbeWrite(strError);
        guard.lock();
        if (bWorks) {
            writable(false, true);
            continue;
        }
        m_strLastError = strError;
        // Probes may come every 250 ms, so the reminder is held to one a minute, counted from the
        // first report.
        if (ullNow - ullLastLog >= LOG_EVERY_MS) {
            ullLastLog = ullNow;
            Log("the players' database still cannot be written (" + strError + "): no new game starts");
        }
        ullRetryMs = std::min(ullRetryMs * 2, LAST_RETRY_MS);
        ullNextTry = ullNow + ullRetryMs;
    }
}

// The completion thread: tells the tables their games' outcomes in the order they were stored. It may lock a
// table; the writer never does, so a table that waits for a write under its lock never waits for itself.
void PlayerStore::Complete()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return !m_completions.empty() || m_bWriterDone; });
        // Empty here means the writer has ended too, so nothing can follow; until then the
        // remaining outcomes are still told.
        if (m_completions.empty()) break;
        std::function<void()> done = std::move(m_completions.front());
        m_completions.pop_front();
        // Tells Flush that a callback taken off the queue is still running.
        m_bCompleting = true;
        guard.unlock();
        done();
        guard.lock();
        m_bCompleting = false;
        m_changed.notify_all();
    }
}
