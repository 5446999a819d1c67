#include "peers/server/DatabaseFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool Exec(sqlite3* pDb, const char* pszSql, std::string& strError)
{
    char* pszMessage = nullptr;
    if (sqlite3_exec(pDb, pszSql, nullptr, nullptr, &pszMessage) == SQLITE_OK) return true;
    strError = pszMessage ? pszMessage : sqlite3_errmsg(pDb);
    sqlite3_free(pszMessage);
    return false;
}

// The first row's first column as text; false when the statement fails, with SQLite's message.
bool QueryText(sqlite3* pDb, const char* pszSql, const char* pszBind, std::string& strText, bool& bRow)
{
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(pDb, pszSql, -1, &p, nullptr) != SQLITE_OK) {
        strText = sqlite3_errmsg(pDb);
        sqlite3_finalize(p);
        return false;
    }
    if (pszBind) sqlite3_bind_text(p, 1, pszBind, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(p);
    bRow = rc == SQLITE_ROW;
    if (bRow) {
        const unsigned char* pszColumn = sqlite3_column_text(p, 0);
        strText = pszColumn ? reinterpret_cast<const char*>(pszColumn) : "";
    } else if (rc != SQLITE_DONE) {
        strText = sqlite3_errmsg(pDb);
    }
    sqlite3_finalize(p);
    return bRow || rc == SQLITE_DONE;
}

// The store's version, its tables made for a new file; -1 with the error when the file cannot say.
int ReadVersion(sqlite3* pDb, const DatabaseSchema& schema, std::string& strError)
{
    std::string strText;
    bool bRow = false;
    if (!QueryText(pDb, "SELECT version FROM schema_versions WHERE store = ?", schema.pszStore, strText, bRow)) {
        strError = strText;
        return -1;
    }
    if (bRow) return std::atoi(strText.c_str());
    if (!QueryText(pDb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", schema.pszMarker,
                   strText, bRow)) {
        strError = strText;
        return -1;
    }
    // Files written before versions were kept hold the first layout.
    const int nVersion = bRow ? 1 : schema.nVersion;
    if (!bRow && !Exec(pDb, schema.pszTables, strError)) return -1;
    const std::string strInsert = "INSERT INTO schema_versions (store, version) VALUES ('" +
                                  std::string(schema.pszStore) + "', " + std::to_string(nVersion) + ")";
    if (!Exec(pDb, strInsert.c_str(), strError)) return -1;
    return nVersion;
}

} // namespace

sqlite3* DatabaseFile::Open(const std::string& strPath, const DatabaseSchema& schema, int nBusyMs,
                            std::string& strError)
{
    sqlite3* pDb = nullptr;
    auto fail = [&](const std::string& strWhy) -> sqlite3* {
        strError = "the database " + strPath + " " + strWhy;
        sqlite3_close(pDb);
        return nullptr;
    };
    if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return fail(std::string("cannot be opened: ") + (pDb ? sqlite3_errmsg(pDb) : "out of memory"));
    // SQLite falls back to reading a file it may not write; a server that could not store its games must not run.
    if (sqlite3_db_readonly(pDb, "main") != 0) return fail("can only be read: its mode or its folder forbid writing");
    sqlite3_busy_timeout(pDb, nBusyMs);
    std::string strText;
    bool bRow = false;
    if (!QueryText(pDb, "PRAGMA quick_check(1)", nullptr, strText, bRow) || !bRow || strText != "ok") {
        // The check's own report spans lines; the error is one.
        const std::string strHead = "*** in database main ***\n";
        if (strText.rfind(strHead, 0) == 0) strText.erase(0, strHead.size());
        std::replace(strText.begin(), strText.end(), '\n', ' ');
        return fail("is damaged: " + (strText.empty() ? std::string("no answer to the check") : strText));
    }
    // WAL with NORMAL sync: a committed transaction survives the process being killed; only a crash of the
    // machine itself may lose the last ones, never half of one.
    if (!Exec(pDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", strText))
        return fail("cannot be set up: " + strText);
    if (!Exec(pDb, "CREATE TABLE IF NOT EXISTS schema_versions (store TEXT PRIMARY KEY, version INTEGER NOT NULL);"
                   "BEGIN IMMEDIATE;",
              strText))
        return fail("cannot be written: " + strText);
    const int nVersion = ReadVersion(pDb, schema, strText);
    if (nVersion != schema.nVersion) {
        std::string strIgnored;
        Exec(pDb, "ROLLBACK", strIgnored);
        if (nVersion < 0) return fail("cannot be read: " + strText);
        return fail("holds version " + std::to_string(nVersion) + " of the " + schema.pszStore +
                    " records; this server reads version " + std::to_string(schema.nVersion));
    }
    if (!Exec(pDb, schema.pszTables, strText) || !Exec(pDb, "COMMIT", strText)) {
        std::string strIgnored;
        Exec(pDb, "ROLLBACK", strIgnored);
        return fail("cannot be written: " + strText);
    }
    return pDb;
}
