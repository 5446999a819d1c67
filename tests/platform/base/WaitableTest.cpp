#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Waitable.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD LONG_WAIT_MS = 10000;

// A waitable of another kind, shaped like a message queue: each post is one unit a wait can take.
class PostBox final : public platform::WaitableObject {
public:
    void Post()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        ++m_nPending;
        WakeWaitersLocked();
    }
    int Pending()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        return m_nPending;
    }

    bool IsSignalledLocked() const override { return m_nPending > 0; }
    void AcquireLocked() override { --m_nPending; }

private:
    int m_nPending = 0;
};

struct Poster {
    PostBox* pBox;
    HANDLE hGo;
};

} // namespace

TEST(Waitable, AnotherKindJoinsAWaitAfterTheHandles)
{
    HANDLE hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::shared_ptr<platform::WaitableObject> pEvent = platform::LookupHandle(hEvent);
    ASSERT_NE(pEvent, nullptr);
    PostBox box;
    platform::WaitableObject* objects[2] = {pEvent.get(), &box};

    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, 0), WAIT_TIMEOUT);

    // A post from another thread wakes a blocked wait at the index after the handles.
    Poster poster{&box, CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* pPoster = static_cast<Poster*>(p);
            WaitForSingleObject(pPoster->hGo, LONG_WAIT_MS);
            pPoster->pBox->Post();
            return 0;
        },
        &poster, 0, nullptr);
    SetEvent(poster.hGo);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, LONG_WAIT_MS), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(box.Pending(), 0);

    // Both ready: the handle comes first; each wait takes one unit.
    box.Post();
    box.Post();
    SetEvent(hEvent);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, FALSE, 0), WAIT_TIMEOUT);

    // Wait-all takes one unit of each at once.
    box.Post();
    EXPECT_EQ(platform::WaitForObjects(objects, 2, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(box.Pending(), 1);
    SetEvent(hEvent);
    EXPECT_EQ(platform::WaitForObjects(objects, 2, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(box.Pending(), 0);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT);

    EXPECT_EQ(platform::WaitForObjects(nullptr, 1, FALSE, 0), WAIT_FAILED);
    platform::WaitableObject* withNull[2] = {&box, nullptr};
    EXPECT_EQ(platform::WaitForObjects(withNull, 2, FALSE, 0), WAIT_FAILED);

    ASSERT_EQ(WaitForSingleObject(hThread, LONG_WAIT_MS), WAIT_OBJECT_0);
    CloseHandle(hThread);
    CloseHandle(poster.hGo);
    CloseHandle(hEvent);
}

TEST(Waitable, HandlesAreNeverReused)
{
    HANDLE hFirst = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(hFirst));
    HANDLE hSecond = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(hFirst, hSecond);
    // The stale handle does not reach the new event.
    EXPECT_EQ(platform::LookupHandle(hFirst), nullptr);
    EXPECT_FALSE(ResetEvent(hFirst));
    EXPECT_EQ(WaitForSingleObject(hSecond, 0), WAIT_OBJECT_0);
    CloseHandle(hSecond);
}
