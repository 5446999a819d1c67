#pragma once
// A headless engine for tests: a GameCore on a manual clock, its logs in a temporary program folder, message
// boxes recorded instead of shown. Load modules, then drive time with TickAt / Step.

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineClock.h"
#include "engine/core/EngineMessageBox.h"
#include "engine/core/EngineModule.h"
#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"
#include "platform/base/Time.h"

namespace enginebench {

struct RecordedBox {
    HWND hOwner;
    std::string text;
    std::string caption;
    uint32_t type;
};

inline std::vector<RecordedBox>& RecordedBoxes()
{
    static std::vector<RecordedBox> boxes;
    return boxes;
}

inline int RecordBox(HWND hOwner, const char* text, const char* caption, uint32_t type)
{
    RecordedBoxes().push_back({hOwner, text ? text : "", caption ? caption : "", type});
    return 1;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A temporary folder that is the program folder while it lives; the system and platform folders and the
// registry store are pointed inside it too, so nothing under test writes elsewhere.
class TempProgramFolder {
public:
    TempProgramFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-engine-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            std::fprintf(stderr, "cannot make a temporary program folder under %s\n", pattern.c_str());
            std::abort();
        }
        m_strPath = std::string(buf.data()) + "/";
        Point("VESK_PROGRAM_DIR", m_strPath);
        Point("VESK_SYSTEM_DIR", m_strPath + "system");
        Point("VESK_PLATFORM_DIR", m_strPath + "platform");
        Point("VESK_REGISTRY_FILE", m_strPath + "registry.dat");
    }
    ~TempProgramFolder()
    {
        for (auto it = m_vecSaved.rbegin(); it != m_vecSaved.rend(); ++it) {
            if (it->bHad)
                setenv(it->strName.c_str(), it->strValue.c_str(), 1);
            else
                unsetenv(it->strName.c_str());
        }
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
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }

private:
    struct SavedVariable {
        std::string strName;
        std::string strValue;
        bool bHad;
    };
    void Point(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_vecSaved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value.c_str(), 1);
    }

    std::string m_strPath;
    std::vector<SavedVariable> m_vecSaved;
};

// Log lines carry this time, and the dated error log is "Game20261218.log".
inline LogTime BenchLogTime()
{
    return {2026, 12, 18, 21, 5, 9};
}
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
        if (m_bPlatformClock) platform::ClearTestClock();
        SetEngineMessageBox(nullptr);
        SetLogTimeSource(nullptr);
    }
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

    // Initialises the core (default settings, run log) as the host window does before loading modules.
    void Start(HWND hMainWnd = BenchMainWnd()) { m_pCore->Init(hMainWnd); }
    // A stand-in handle for the host window; nothing looks behind it.
    static HWND BenchMainWnd() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(1)); }

    int32_t Load(EngineModule* module, bool enable = true, bool protect = false)
    {
        return m_pCore->LoadModule(module, enable ? TRUE : FALSE, protect ? TRUE : FALSE);
    }

    // From now on the platform's clock (GetTickCount, the performance counter) reads the engine time too, for
    // code under test that asks the platform rather than the core.
    void UsePlatformTestClock()
    {
        m_bPlatformClock = true;
        platform::SetTestClock(static_cast<ULONGLONG>(m_pClock->GetMilliseconds()));
    }

    // One tick at the given engine time.
    void TickAt(int64_t ms)
    {
        if (m_bPlatformClock && ms > m_pClock->GetMilliseconds())
            platform::AdvanceTestClock(static_cast<ULONGLONG>(ms - m_pClock->GetMilliseconds()));
        m_pClock->Set(ms);
        m_pCore->Tick();
    }
    // Ticks every TICK_MS until ms more have passed, as the host window's timer does.
    void Step(int64_t ms)
    {
        int64_t end = m_pClock->GetMilliseconds() + ms;
        while (m_pClock->GetMilliseconds() + TICK_MS <= end)
            TickAt(m_pClock->GetMilliseconds() + TICK_MS);
    }

    GameCore& Core() { return *m_pCore; }
    ManualClock& Clock() { return *m_pClock; }
    uint32_t Now() const { return static_cast<uint32_t>(m_pClock->GetMilliseconds()); }
    const TempProgramFolder& Folder() const { return m_folder; }
    std::vector<RecordedBox>& Boxes() { return RecordedBoxes(); }
    std::string RunLogText() const { return m_folder.Read("GameRun.log"); }
    std::string ErrorLogText() const { return m_folder.Read(BENCH_ERROR_LOG); }

private:
    TempProgramFolder m_folder; // first in, last out: the core's logs land in it
    std::unique_ptr<GameCore> m_pCore;
    ManualClock* m_pClock;
    bool m_bPlatformClock = false;
};

} // namespace enginebench
