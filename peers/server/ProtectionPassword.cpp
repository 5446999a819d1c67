/*
 * Checks the password's form, opens the database itself and confirms that the player exists, then
 * lets a short-lived PlayerStore hash and write the password, with the reason for a refusal in
 * strError.
 */
#include "peers/server/ProtectionPassword.h"

#include "peers/server/PlayerDatabase.h"
#include "peers/server/PlayerStore.h"
#include "peers/server/SafeBoxService.h"

bool StoreProtectionPassword(const std::string& strDatabase, int32_t nUserId, const std::string& strPassword,
                             std::string& strError)
{
    if (!SafeBoxService::IsValidPassword(strPassword)) {
        strError = "a protection password is one to eight digits, not beginning with 0";
        return false;
    }
    PlayerDatabase db;
    if (!db.Open(strDatabase, strError)) return false;
    PlayerAccount account;
    if (!db.LoadPlayer(nUserId, account, strError)) {
        if (strError.empty()) strError = "no player " + std::to_string(nUserId) + " has played here yet";
        return false;
    }
    // The store keeps a pointer to db, so db is declared first and outlives it.
    PlayerStore store(&db);
    store.GetOrCreate(nUserId, account.strName, account.nSilver, account.bBot);
    if (!store.SetSafeBoxPassword(nUserId, strPassword)) {
        strError = "the password could not be hashed";
        return false;
    }
    // Only once the queue is empty does the failure count cover this write.
    store.Flush();
    if (store.GetWriteFailures() != 0) {
        strError = "the password could not be stored";
        return false;
    }
    return true;
}
