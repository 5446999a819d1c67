#pragma once
// The players the server knows: their accounts in memory, read from the database the first time they are asked
// for, and every change written to it in order by one writer thread (when a database is given). A table hears
// back when its game is stored, so that it starts the next game only after the last one is safe. Safe from any
// thread.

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
    using Done = std::function<void()>;
    using LogFunction = std::function<void(const std::string&)>;

    // Without a database the store only keeps accounts in memory.
    explicit PlayerStore(PlayerDatabase* pDatabase, LogFunction log = nullptr);
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    // The account of a user; a user never seen before gets one with the given name and silver.
    PlayerAccount GetOrCreate(int32_t nUserId, const std::string& strName, int32_t nStartSilver, bool bBot);
    bool Find(int32_t nUserId, PlayerAccount& account);

    // Takes the accounts of a finished game and writes them with the game in one transaction; done runs on the
    // writer thread (at once without a database) once the game is stored, or failed to be.
    void CommitGame(const GameSettlement& game, Done done);
    // Adds silver to an account (a computer player short of the room's minimum, a tournament fee given back).
    void Grant(int32_t nUserId, int32_t nAmount, const char* pszReason);
    // Takes silver from an account (a tournament's fee); false, and nothing taken, when it holds less.
    bool Charge(int32_t nUserId, int32_t nAmount, const char* pszReason);
    // A finished tournament's prize and rank points.
    void CommitMatch(const MatchSettlement& match);

    // Moves silver between the game and the safe box (nToBox > 0: a deposit, < 0: a take) when check, called under
    // the store's lock with the account as it stands, answers 0; the move is written in one transaction. The
    // answer is check's, or 1 when either side would leave 0 .. 2^31 - 1; pAfter gets the account as it is then.
    uint32_t MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox, const std::function<uint32_t(const PlayerAccount&)>& check,
                               PlayerAccount* pAfter);

    // The safe box's protection password, kept only as a salted hash.
    bool SetSafeBoxPassword(int32_t nUserId, const std::string& strPassword);
    bool CheckSafeBoxPassword(int32_t nUserId, const std::string& strPassword);

    // Waits until every queued write is done.
    void Flush();
    uint64_t GetWriteFailures() const;

private:
    using Job = std::function<void(PlayerDatabase&)>;
    void Queue(Job job);
    void Run();
    void Log(const std::string& strLine);

    PlayerDatabase* m_pDatabase;
    LogFunction m_log;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::unordered_map<int32_t, PlayerAccount> m_accounts;
    std::deque<Job> m_jobs;
    bool m_bBusy = false;
    bool m_bStop = false;
    uint64_t m_nFailures = 0;
    std::thread m_writer;
};
