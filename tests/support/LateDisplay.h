#pragma once
// The program's display made on a thread of its own (StartDisplay), as the client's is, whose first answers come
// only when the test lets them (an X server that has just reset answers late): what a start does meanwhile must not
// wait for it. Only while no window exists; at its end the test binary's headless display is back.

#include <memory>

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Sync.h"

namespace testsupport {

class LateDisplay {
public:
    LateDisplay()
    {
        s_hAnswers = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        s_bGaveUp = false;
        m_bInUse = platform::UseDisplayBackend(nullptr);
        platform::SetDisplayBackendFactory(Make);
        platform::StartDisplay();
    }
    ~LateDisplay()
    {
        Answer();
        platform::GetDisplayBackend();
        platform::SetDisplayBackendFactory(platform::CreateDefaultBackend);
        platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        CloseHandle(s_hAnswers);
    }
    LateDisplay(const LateDisplay&) = delete;
    LateDisplay& operator=(const LateDisplay&) = delete;

    // False when a window existed, so that the display could not be replaced.
    bool InUse() const { return m_bInUse; }
    void Answer() { SetEvent(s_hAnswers); }
    // The display was made without its answer, after waiting 10 s for it: something waited for the display.
    static bool GaveUp() { return s_bGaveUp; }

private:
    static std::unique_ptr<platform::DisplayBackend> Make()
    {
        s_bGaveUp = WaitForSingleObject(s_hAnswers, 10000) != WAIT_OBJECT_0;
        return std::make_unique<platform::HeadlessBackend>();
    }

    static inline HANDLE s_hAnswers = nullptr;
    static inline bool s_bGaveUp = false;
    bool m_bInUse = false;
};

} // namespace testsupport
