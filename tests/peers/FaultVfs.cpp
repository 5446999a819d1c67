/*
 * Puts a layer between SQLite and its default VFS that can make a chosen write, sync or lock
 * request fail. Open wraps each real file in a record whose methods hand the calls on; writes,
 * syncs and lock requests first go through Pass, which counts them and returns an error when the
 * count armed by FailAt is reached. While the object lives it is the default VFS and the target of
 * g_pActive, so there must be one at a time, and it must outlive the connections opened through
 * it.
 */
#include "peers/FaultVfs.h"

namespace {

// The file methods receive only the file and find the counters through this pointer; the VFS
// functions use pAppData instead.
FaultVfs* g_pActive = nullptr;

struct FaultFile {
    // Must stay the first member: SQLite holds the record as a sqlite3_file, and the casts between
    // the two rely on the same address.
    sqlite3_file base;
    sqlite3_file* pReal; // the wrapped file, in the same allocation behind this record
};

sqlite3_file* Real(sqlite3_file* p)
{
    return reinterpret_cast<FaultFile*>(p)->pReal;
}

int Close(sqlite3_file* p)
{
    sqlite3_file* r = Real(p);
    // Without methods the real file was never opened, so there is nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int Read(sqlite3_file* p, void* pBuf, int n, sqlite3_int64 off)
{
    return Real(p)->pMethods->xRead(Real(p), pBuf, n, off);
}
int Write(sqlite3_file* p, const void* pBuf, int n, sqlite3_int64 off)
{
    // An injected error returns before the real call, so nothing of this write reaches the file.
    if (const int rc = g_pActive->Pass(FaultVfs::WRITE)) return rc;
    return Real(p)->pMethods->xWrite(Real(p), pBuf, n, off);
}
int Truncate(sqlite3_file* p, sqlite3_int64 size)
{
    return Real(p)->pMethods->xTruncate(Real(p), size);
}
int Sync(sqlite3_file* p, int flags)
{
    if (const int rc = g_pActive->Pass(FaultVfs::SYNC)) return rc;
    return Real(p)->pMethods->xSync(Real(p), flags);
}
int FileSize(sqlite3_file* p, sqlite3_int64* pSize)
{
    return Real(p)->pMethods->xFileSize(Real(p), pSize);
}
int Lock(sqlite3_file* p, int eLock)
{
    if (const int rc = g_pActive->Pass(FaultVfs::LOCK)) return rc;
    return Real(p)->pMethods->xLock(Real(p), eLock);
}
int Unlock(sqlite3_file* p, int eLock)
{
    return Real(p)->pMethods->xUnlock(Real(p), eLock);
}
int CheckReservedLock(sqlite3_file* p, int* pResOut)
{
    return Real(p)->pMethods->xCheckReservedLock(Real(p), pResOut);
}
int FileControl(sqlite3_file* p, int op, void* pArg)
{
    return Real(p)->pMethods->xFileControl(Real(p), op, pArg);
}
int SectorSize(sqlite3_file* p)
{
    return Real(p)->pMethods->xSectorSize(Real(p));
}
int DeviceCharacteristics(sqlite3_file* p)
{
    return Real(p)->pMethods->xDeviceCharacteristics(Real(p));
}
int ShmMap(sqlite3_file* p, int iPg, int pgsz, int b, void volatile** pp)
{
    return Real(p)->pMethods->xShmMap(Real(p), iPg, pgsz, b, pp);
}
// In WAL mode the writer's lock is a lock of the shared memory: it counts as a lock request too.
int ShmLock(sqlite3_file* p, int offset, int n, int flags)
{
    // Releases come through here too and are not counted, just as in Unlock.
    if (flags & SQLITE_SHM_LOCK)
        if (const int rc = g_pActive->Pass(FaultVfs::LOCK)) return rc;
    return Real(p)->pMethods->xShmLock(Real(p), offset, n, flags);
}
void ShmBarrier(sqlite3_file* p)
{
    Real(p)->pMethods->xShmBarrier(Real(p));
}
int ShmUnmap(sqlite3_file* p, int deleteFlag)
{
    return Real(p)->pMethods->xShmUnmap(Real(p), deleteFlag);
}
int Fetch(sqlite3_file* p, sqlite3_int64 off, int n, void** pp)
{
    return Real(p)->pMethods->xFetch(Real(p), off, n, pp);
}
int Unfetch(sqlite3_file* p, sqlite3_int64 off, void* pPage)
{
    return Real(p)->pMethods->xUnfetch(Real(p), off, pPage);
}

// Version 3 promises SQLite the shared memory and fetch methods, so the wrapped file must have
// them as well.
const sqlite3_io_methods METHODS = {3,        Close,      Read,        Write,         Truncate,  Sync,
                                    FileSize, Lock,       Unlock,      CheckReservedLock, FileControl,
                                    SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                    ShmUnmap, Fetch,      Unfetch};

int Open(sqlite3_vfs* pVfs, const char* pszName, sqlite3_file* pFile, int flags, int* pOutFlags)
{
    sqlite3_vfs* pReal = static_cast<FaultVfs*>(pVfs->pAppData)->Real();
    FaultFile* f = reinterpret_cast<FaultFile*>(pFile);
    // The real file begins right behind this record, in the space that szOsFile adds for it.
    f->pReal = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = pReal->xOpen(pReal, pszName, f->pReal, flags, pOutFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so it is set only if
    // the real open set its own.
    f->base.pMethods = f->pReal->pMethods ? &METHODS : nullptr;
    return rc;
}

// The real VFS must get itself as first argument and not the wrapper.
#define FORWARD(name, ...) static_cast<FaultVfs*>(pVfs->pAppData)->Real()->name(static_cast<FaultVfs*>(pVfs->pAppData)->Real(), __VA_ARGS__)

int Delete(sqlite3_vfs* pVfs, const char* z, int syncDir)
{
    return FORWARD(xDelete, z, syncDir);
}
int Access(sqlite3_vfs* pVfs, const char* z, int flags, int* pResOut)
{
    return FORWARD(xAccess, z, flags, pResOut);
}
int FullPathname(sqlite3_vfs* pVfs, const char* z, int n, char* zOut)
{
    return FORWARD(xFullPathname, z, n, zOut);
}
void* DlOpen(sqlite3_vfs* pVfs, const char* z)
{
    return FORWARD(xDlOpen, z);
}
void DlError(sqlite3_vfs* pVfs, int n, char* z)
{
    FORWARD(xDlError, n, z);
}
void (*DlSym(sqlite3_vfs* pVfs, void* p, const char* z))(void)
{
    return FORWARD(xDlSym, p, z);
}
void DlClose(sqlite3_vfs* pVfs, void* p)
{
    FORWARD(xDlClose, p);
}
int Randomness(sqlite3_vfs* pVfs, int n, char* z)
{
    return FORWARD(xRandomness, n, z);
}
int SleepFor(sqlite3_vfs* pVfs, int us)
{
    return FORWARD(xSleep, us);
}
int CurrentTime(sqlite3_vfs* pVfs, double* p)
{
    return FORWARD(xCurrentTime, p);
}
int LastError(sqlite3_vfs* pVfs, int n, char* z)
{
    return FORWARD(xGetLastError, n, z);
}
int CurrentTimeInt64(sqlite3_vfs* pVfs, sqlite3_int64* p)
{
    return FORWARD(xCurrentTimeInt64, p);
}

#undef FORWARD

} // namespace

FaultVfs::FaultVfs()
{
    // Looked up before the registration below, after which the default would be this very object.
    m_pReal = sqlite3_vfs_find(nullptr);
    // Version 2 is the one that adds xCurrentTimeInt64.
    m_vfs.iVersion = 2;
    m_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + m_pReal->szOsFile;
    m_vfs.mxPathname = m_pReal->mxPathname;
    m_vfs.zName = "vesk-fault";
    m_vfs.pAppData = this;
    m_vfs.xOpen = Open;
    m_vfs.xDelete = Delete;
    m_vfs.xAccess = Access;
    m_vfs.xFullPathname = FullPathname;
    m_vfs.xDlOpen = DlOpen;
    m_vfs.xDlError = DlError;
    m_vfs.xDlSym = DlSym;
    m_vfs.xDlClose = DlClose;
    m_vfs.xRandomness = Randomness;
    m_vfs.xSleep = SleepFor;
    m_vfs.xCurrentTime = CurrentTime;
    m_vfs.xGetLastError = LastError;
    m_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    g_pActive = this;
    sqlite3_vfs_register(&m_vfs, 1);
}

FaultVfs::~FaultVfs()
{
    // Registering the real VFS again only makes it the default once more, before this one is taken
    // out.
    sqlite3_vfs_register(m_pReal, 1);
    sqlite3_vfs_unregister(&m_vfs);
    g_pActive = nullptr;
}

// Counts from now on: after 5 writes, nth = 2 strikes the 7th. An nth of 0 or less disarms, since
// a count is at least 1 when compared. The error is stored before the position, so a strike finds
// its code.
void FaultVfs::FailAt(Op op, long long nth, int nError)
{
    m_bStruck = false;
    m_nError[op] = nError;
    m_failAt[op] = nth > 0 ? m_counts[op].load() + nth : 0;
}

// Also disarms every operation, as the armed positions refer to the old counts.
void FaultVfs::ResetCounts()
{
    for (int i = 0; i < OP_COUNT; i++) {
        m_counts[i] = 0;
        m_failAt[i] = 0;
    }
}

int FaultVfs::Pass(Op op)
{
    const long long n = ++m_counts[op];
    // Equal and not greater: the fault strikes once, and a retry goes through.
    if (n != m_failAt[op].load()) return SQLITE_OK;
    m_bStruck = true;
    return m_nError[op].load();
}
