#include "net/ZebCrc32.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Message.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/backend/HeadlessBackend.h"

TEST(ZebCrc32, CheckValueAndEmptyInput)
{
    CZebCrc32 crc;
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute("123456789", 0), 0u);
    EXPECT_EQ(crc.Compute(nullptr, 9), 0u);
}

TEST(ZebCrc32, TableIsTheReflectedIeeeTable)
{
    CZebCrc32 crc;
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        ASSERT_EQ(crc.GetTable()[i], c) << i;
    }
}

namespace {

struct Seen {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT RecordProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == UM_CRC_PROGRESS || uMsg == UM_CRC_RANGE || uMsg == UM_CRC_DONE)
        g_seen.push_back({hWnd, uMsg, wParam, lParam});
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

} // namespace

TEST(ZebCrc32, WorkerReportsProgressAndPostsTheResultToTheParent)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "ZebCrcTestWindow";
    RegisterClass(&wc);
    HWND hParent = CreateWindow("ZebCrcTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND hBar = CreateWindow("ZebCrcTestWindow", "", WS_CHILD, 0, 0, 10, 10, hParent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hParent && hBar);

    std::vector<BYTE> data(250000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    CZebCrc32 crc;
    DWORD expect = crc.Compute(data.data(), static_cast<DWORD>(data.size()));
    g_seen.clear();
    DWORD job = crc.Compute(data.data(), static_cast<DWORD>(data.size()), hBar);
    ASSERT_NE(job, 0u);
    data.assign(data.size(), 0); // the worker has its own copy

    MSG msg;
    DWORD start = GetTickCount();
    while ((g_seen.empty() || g_seen.back().uMsg != UM_CRC_DONE) && GetTickCount() - start < 10000) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            Sleep(1);
    }
    std::vector<WPARAM> progress;
    for (const Seen& s : g_seen)
        if (s.uMsg == UM_CRC_PROGRESS) progress.push_back(s.wParam);
    EXPECT_EQ(progress, (std::vector<WPARAM>{0, 40, 81, 100}));
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].uMsg, UM_CRC_RANGE);
    EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(0, 100));
    ASSERT_EQ(g_seen.back().uMsg, UM_CRC_DONE);
    EXPECT_EQ(g_seen.back().hWnd, hParent);
    EXPECT_EQ(g_seen.back().wParam, static_cast<WPARAM>(job)) << "the result carries the id Compute returned";
    EXPECT_EQ(static_cast<DWORD>(g_seen.back().lParam), expect);
    DestroyWindow(hBar);
    DestroyWindow(hParent);
}
