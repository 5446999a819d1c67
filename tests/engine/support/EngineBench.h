#pragma once
// A headless engine for tests: a GameCore on a manual clock, its logs in a temporary program folder, message
// boxes recorded instead of shown. Load modules, then drive time with TickAt / Step.

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineClock.h"
#include "engine/core/EngineMessageBox.h"
#include "engine/core/EngineModule.h"
#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"

namespace enginebench {

struct RecordedBox {
    uint32_t hOwner;
    std::string text;
    std::string caption;
    uint32_t type;
};

inline std::vector<RecordedBox>& RecordedBoxes()
{
    static std::vector<RecordedBox> boxes;
    return boxes;
}

inline int RecordBox(uint32_t hOwner, const char* text, const char* caption, uint32_t type)
{
    RecordedBoxes().push_back({hOwner, text ? text : "", caption ? caption : "", type});
    return 1;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A temporary folder that is the program folder while it lives.
class TempProgramFolder {
public:
    TempProgramFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-engine-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) m_strPath = std::string(buf.data()) + "/";
        const char* old = std::getenv("VESK_PROGRAM_DIR");
        m_bHadOld = old != nullptr;
        if (old) m_strOld = old;
        setenv("VESK_PROGRAM_DIR", m_strPath.c_str(), 1);
    }
    ~TempProgramFolder()
    {
        if (m_bHadOld)
            setenv("VESK_PROGRAM_DIR", m_strOld.c_str(), 1);
        else
            unsetenv("VESK_PROGRAM_DIR");
        if (!m_strPath.empty()) nftw(m_strPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    // POSIX path with a trailing slash.
    const std::string& Path() const { return m_strPath; }

    // The whole file, or empty when it is missing.
    std::string Read(const std::string& name) const
    {
        std::string out;
        FILE* f = std::fopen((m_strPath + name).c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    }

private:
    std::string m_strPath;
    std::string m_strOld;
    bool m_bHadOld = false;
};

// Log lines carry this time, and the dated error log is "Game20261218.log".
inline LogTime BenchLogTime() { return {2026, 12, 18, 21, 5, 9}; }
constexpr const char* BENCH_ERROR_LOG = "Game20261218.log";

class EngineBench {
public:
    static constexpr int64_t TICK_MS = 5;

    EngineBench() : m_pCore(std::make_unique<GameCore>())
    {
        auto clock = std::make_unique<ManualClock>(0);
        m_pClock = clock.get();
        m_pCore->SetClock(std::move(clock));
        RecordedBoxes().clear();
        SetEngineMessageBox(RecordBox);
        SetLogTimeSource(BenchLogTime);
    }
    ~EngineBench()
    {
        m_pCore.reset();
        SetEngineMessageBox(nullptr);
        SetLogTimeSource(nullptr);
    }
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

    // Initialises the core (default settings, run log) as the host window does before loading modules.
    void Start(uint32_t hMainWnd = 1) { m_pCore->Init(hMainWnd); }

    int32_t Load(EngineModule* module, bool enable = true, bool protect = false)
    {
        return m_pCore->LoadModule(module, enable ? TRUE : FALSE, protect ? TRUE : FALSE);
    }

    // One tick at the given engine time.
    void TickAt(int64_t ms)
    {
        m_pClock->Set(ms);
        m_pCore->Tick();
    }
    // Ticks every TICK_MS until ms more have passed, as the host window's timer does.
    void Step(int64_t ms)
    {
        int64_t end = m_pClock->GetMilliseconds() + ms;
        while (m_pClock->GetMilliseconds() + TICK_MS <= end) TickAt(m_pClock->GetMilliseconds() + TICK_MS);
    }

    GameCore& Core() { return *m_pCore; }
    ManualClock& Clock() { return *m_pClock; }
    uint32_t Now() const { return static_cast<uint32_t>(m_pClock->GetMilliseconds()); }
    const TempProgramFolder& Folder() const { return m_folder; }
    std::vector<RecordedBox>& Boxes() { return RecordedBoxes(); }
    std::string RunLogText() const { return m_folder.Read("GameRun.log"); }
    std::string ErrorLogText() const { return m_folder.Read(BENCH_ERROR_LOG); }

private:
    TempProgramFolder m_folder;  // first in, last out: the core's logs land in it
    std::unique_ptr<GameCore> m_pCore;
    ManualClock* m_pClock;
};

}  // namespace enginebench
