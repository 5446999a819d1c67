#pragma once
// What tells one state of a file or folder from another without reading it, for the layer's caches of what it
// read (ini profiles, folder listings).
//
// A rewrite in place changes the modification and change times; a file replaced by another (a rename over it) is
// another inode; a folder's times change when an entry is added, removed or renamed. The change time cannot be set
// back by any call, so a file rewritten with its old modification time restored (cp -p, touch -d) still differs.
// But the times come from the kernel's coarse clock (milliseconds here; whole seconds on some file systems, two on
// FAT): a second change within the same tick, at the same size, could leave every field as it was. So a stamp whose
// times are less than STAMP_SETTLE_NS older than the moment it was taken (or later than it: a clock set back, a
// file server ahead of us) is not settled, and what was read with it is not kept as final: it is read again the
// next time. A stamp is taken before the contents are read, so a change between the two looks makes the next stamp
// differ and the contents read again.

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <string>

struct FileStamp {
    static constexpr int64_t STAMP_SETTLE_NS = 2'000'000'000;

    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool settled = false; // taken when both times were STAMP_SETTLE_NS old

    static inline std::atomic<int64_t> s_aheadNs{0};

    // The stamp of what is at path (stat: links followed), taken now; false when nothing is there.
    static bool Take(const std::string& path, FileStamp& out)
    {
        const int64_t now = NowNs();
        struct stat st;
        if (path.empty() || stat(path.c_str(), &st) != 0) return false;
        out.dev = st.st_dev;
        out.ino = st.st_ino;
        out.mode = st.st_mode;
        out.size = st.st_size;
        out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        out.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        out.settled = out.modifiedNs <= now - STAMP_SETTLE_NS && out.changedNs <= now - STAMP_SETTLE_NS;
        return true;
    }
    // The clock the file system stamps files with (as far ahead as the tests set it).
    static int64_t NowNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec + s_aheadNs.load();
    }
    // Tests make the files they just wrote look settled by taking stamps as if later.
    static void SetClockAheadForTesting(int64_t ns) { s_aheadNs = ns; }
    bool IsRegular() const { return S_ISREG(mode); }
    bool IsFolder() const { return S_ISDIR(mode); }
    // The same state of the same file: what was read with a settled stamp equal to this one is still what is there.
    bool Same(const FileStamp& other) const
    {
        return dev == other.dev && ino == other.ino && mode == other.mode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};
