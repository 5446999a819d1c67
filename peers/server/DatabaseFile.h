#pragma once
// Opens one store's SQLite file for a server that must be able to keep what it tells its players: the file must
// open read-write (a file the process may only read is refused, not used read-only), pass SQLite's quick check,
// and hold the schema version this server reads. A new file gets the store's tables and version. Several stores
// may share one file: each keeps its own version under its own name. On a refusal the error is one line that
// names the file and what is wrong with it.

#include <string>

struct sqlite3;

struct DatabaseSchema {
    const char* pszStore;   // the store's name among the file's versions, e.g. "players"
    int nVersion;           // the version this server reads
    const char* pszTables;  // CREATE TABLE IF NOT EXISTS statements of a new file
    const char* pszMarker;  // a table of the store: a file that has it and no version is of version 1
};

class DatabaseFile {
public:
    // nBusyMs: how long a write waits for another connection's lock before it fails.
    static sqlite3* Open(const std::string& strPath, const DatabaseSchema& schema, int nBusyMs,
                         std::string& strError);
};
