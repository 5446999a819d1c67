#pragma once
// The players the server knows: their accounts in memory, read from the database the first time they are asked
// for, and every change written to it in order by one writer thread (when a database is given). Memory follows
// the database, never the other way: a change is taken into memory only once its transaction has committed, so
// that what the server tells a player of its silver is always what is stored. A finished game is committed in the
// background and its table hears back (on the store's own completion thread, which may lock a table; the writer
// never does); a grant may be told so too (GrantLater); every other change waits for its commit on the
// caller's thread, which must then hold no lock that the transport's thread takes.
//
// A write that fails marks the database as not writable: no new game should start until it is again. The writer
// then tries a small write with back-off (0.25 s doubling to 30 s), logs why once a minute, and tells the resume
// handler when writes work again. Safe from any thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "peers/server/PlayerAccount.h"

class PlayerDatabase;

class PlayerStore {
public:
    using Done = std::function<void(bool bStored)>;
    using LogFunction = std::function<void(const std::string&)>;

    // Without a database the store only keeps accounts in memory, and every change stands at once.
    explicit PlayerStore(PlayerDatabase* pDatabase, LogFunction log = nullptr);
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    // The account of a user; a user never seen before gets one with the given name and silver, stored first. When
    // it cannot be stored the new account is returned all the same but kept nowhere (Load still says no).
    PlayerAccount GetOrCreate(int32_t nUserId, const std::string& strName, int32_t nStartSilver, bool bBot);
    // The account as stored (read from the database the first time); false for a user without one.
    bool Load(int32_t nUserId, PlayerAccount& account);
    // Stores a new account with its starting silver as the first grant; true when it is stored (or already was).
    bool Create(const PlayerAccount& account);
    bool Find(int32_t nUserId, PlayerAccount& account);

    // Writes the game's accounts with the game in one transaction and takes them into memory once committed
    // (the safe box stays as the store has it); done runs on the completion thread with the outcome (inline
    // without a database). A game that was not stored leaves memory as it was.
    void CommitGame(const GameSettlement& game, Done done);
    // Adds silver to an account (a computer player short of the room's minimum, a tournament fee given back);
    // false, and nothing changed, when the account is unknown, the sum leaves 32 bits or the write fails.
    bool Grant(int32_t nUserId, int32_t nAmount, const char* pszReason);
    // The same without waiting: done runs on the completion thread with the outcome (inline without a database),
    // so a caller that holds a lock others need never waits for a commit under it.
    void GrantLater(int32_t nUserId, int32_t nAmount, const char* pszReason, Done done);
    // Takes silver from an account (a tournament's fee); false, and nothing taken, when it holds less or the
    // write fails.
    bool Charge(int32_t nUserId, int32_t nAmount, const char* pszReason);
    // A finished tournament's prize and rank points; false when they could not be stored.
    bool CommitMatch(const MatchSettlement& match);

    // Moves silver between the game and the safe box (nToBox > 0: a deposit, < 0: a take) when check, called under
    // the store's lock with the account as it stands, answers 0; the move is written in one transaction. The
    // answer is check's, or 1 when either side would leave 0 .. 2^31 - 1 or the write fails; pAfter gets the
    // account as it is then.
    uint32_t MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox, const std::function<uint32_t(const PlayerAccount&)>& check,
                               PlayerAccount* pAfter);

    // The safe box's protection password, kept only as a salted hash.
    bool SetSafeBoxPassword(int32_t nUserId, const std::string& strPassword);
    bool CheckSafeBoxPassword(int32_t nUserId, const std::string& strPassword);

    // Waits until every queued write and its completion are done.
    void Flush();
    uint64_t GetWriteFailures() const;
    // Whether changes go to a database (and a game's outcome comes later, on the completion thread).
    bool IsPersistent() const { return m_pDatabase != nullptr; }
    // False from a failed write until a write works again.
    bool IsWritable() const;
    // Runs on the writer thread when writes work again after a failure.
    void SetResumeHandler(std::function<void()> resume);

private:
    using Job = std::function<bool(PlayerDatabase&, std::string& strError)>;
    struct Task {
        std::string strWhat; // for the log: "store game g1"
        Job job;
        std::function<void(bool)> after; // on the writer thread, under no lock
    };
    // Queues the job and waits for its outcome; true at once without a database.
    bool RunAndWait(const std::string& strWhat, Job job);
    bool CanGrant(int32_t nUserId, int32_t nAmount) const;
    static std::string GrantWhat(int32_t nUserId, int32_t nAmount);
    static Job GrantJob(int32_t nUserId, int32_t nAmount, const char* pszReason);
    void TakeGrant(int32_t nUserId, int32_t nAmount);
    void Queue(Task task);
    void Run();
    void Complete();
    void Log(const std::string& strLine);

    PlayerDatabase* m_pDatabase;
    LogFunction m_log;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::unordered_map<int32_t, PlayerAccount> m_accounts;
    std::deque<Task> m_jobs;
    std::deque<std::function<void()>> m_completions;
    bool m_bBusy = false;
    bool m_bCompleting = false;
    bool m_bStop = false;
    bool m_bWriterDone = false;
    uint64_t m_nFailures = 0;
    bool m_bWritable = true;
    std::string m_strLastError;
    std::function<void()> m_resume;
    std::thread m_writer;
    std::thread m_completer;
};
