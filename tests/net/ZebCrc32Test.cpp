/*
 * Checks the CRC-32 in its three forms: the table-driven Compute, the faster static Checksum and
 * the worker job that reports by window messages. The table is first rebuilt from the polynomial
 * and then serves as the reference for the fast sum. For the worker, RunWorker creates a bar and
 * its parent, starts the job and pumps messages until the result arrives. RecordProc collects
 * those messages in g_seen, which the tests read afterwards.
 */
#include "net/ZebCrc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

TEST(ZebCrc32, CheckValueAndEmptyInput)
{
    CZebCrc32 crc;
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute("123456789", 0), 0u);
    EXPECT_EQ(crc.Compute(nullptr, 9), 0u);
}

// Each entry is its index put through eight shift steps. For i = 128 the first seven only move the
// bit down to 1, and the eighth turns it into 0xEDB88320.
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

TEST(ZebCrc32, TheFastSumIsTheTablesOnEveryLengthAndOffset)
{
    // The wide paths of the sum take whole words and folds of 16 to 64 bytes: every length up to a few folds,
    // from every offset within a word, and a unit's full length, against the table one byte at a time.
    CZebCrc32 crc;
    std::vector<BYTE> data(4200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 131 + (i >> 7));
    // Starts from all ones and inverts at the end, as the sums under test must do as well.
    auto byTable = [&](const BYTE* p, size_t n) {
        DWORD c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i)
            c = crc.GetTable()[(c ^ p[i]) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    };
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t n = 1; n <= 300; ++n)
            ASSERT_EQ(CZebCrc32::Checksum(data.data() + offset, static_cast<DWORD>(n)), byTable(data.data() + offset, n))
                << "offset " << offset << ", " << n << " bytes";
        ASSERT_EQ(CZebCrc32::Checksum(data.data() + offset, 4064), byTable(data.data() + offset, 4064));
    }
    EXPECT_EQ(CZebCrc32::Checksum("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CZebCrc32::Checksum(nullptr, 9), 0u);
    EXPECT_EQ(CZebCrc32::Checksum(data.data(), 0), 0u);
}

namespace {

struct Seen {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};
// Holds the messages of the latest run in order of arrival; RunWorker clears it before starting a
// job, so a test must read it before the next run.
std::vector<Seen> g_seen;

LRESULT RecordProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == UM_CRC_PROGRESS || uMsg == UM_CRC_RANGE || uMsg == UM_CRC_DONE)
        g_seen.push_back({hWnd, uMsg, wParam, lParam});
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

struct WorkerRun {
    DWORD dwJob = 0;
    HWND hParent = nullptr;
    std::vector<WPARAM> progress;
};

// Runs a worker job over the data with a progress bar whose parent records what arrives (left in g_seen).
WorkerRun RunWorker(std::vector<BYTE>& data)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "ZebCrcTestWindow";
    // The result is not checked: a second run registers the same name with the same procedure, so
    // either registration serves.
    RegisterClass(&wc);
    WorkerRun run;
    run.hParent = CreateWindow("ZebCrcTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND hBar = CreateWindow("ZebCrcTestWindow", "", WS_CHILD, 0, 0, 10, 10, run.hParent, nullptr, nullptr, nullptr);
    EXPECT_TRUE(run.hParent && hBar);

    g_seen.clear();
    run.dwJob = CZebCrc32().Compute(data.data(), static_cast<DWORD>(data.size()), hBar);
    EXPECT_NE(run.dwJob, 0u);
    data.assign(data.size(), 0); // the worker has its own copy

    MSG msg;
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. After 20 seconds the loop
    // gives up, and the caller's checks then fail instead of the test hanging.
    while ((g_seen.empty() || g_seen.back().uMsg != UM_CRC_DONE) && GetTickCount() - start < 20000) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            Sleep(1);
    }
    for (const Seen& s : g_seen)
        if (s.uMsg == UM_CRC_PROGRESS) run.progress.push_back(s.wParam);
    DestroyWindow(hBar);
    DestroyWindow(run.hParent);
    return run;
}

} // namespace

TEST(ZebCrc32, WorkerReportsProgressAndPostsTheResultToTheParent)
{
    std::vector<BYTE> data(250000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    // Must come before RunWorker, which overwrites the data with zeros.
    DWORD expect = CZebCrc32().Compute(data.data(), static_cast<DWORD>(data.size()));
    WorkerRun run = RunWorker(data);

    // One report at the start and one after each of three chunks; another WORKER_CHUNK would
    // change the middle values.
    EXPECT_EQ(run.progress, (std::vector<WPARAM>{0, 40, 81, 100}));
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].uMsg, UM_CRC_RANGE);
    EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(0, 100));
    ASSERT_EQ(g_seen.back().uMsg, UM_CRC_DONE);
    EXPECT_EQ(g_seen.back().hWnd, run.hParent);
    EXPECT_EQ(g_seen.back().wParam, static_cast<WPARAM>(run.dwJob)) << "the result carries the id Compute returned";
    EXPECT_EQ(static_cast<DWORD>(g_seen.back().lParam), expect);
}

TEST(ZebCrc32, ProgressOfALargeJobNeverRunsBackwards)
{
    // Beyond 42,949,672 bytes "bytes done x 100" no longer fits 32 bits.
    std::vector<BYTE> data(45000000, 0x5A);
    WorkerRun run = RunWorker(data);
    ASSERT_EQ(run.progress.size(), 1 + (45000000 + CZebCrc32::WORKER_CHUNK - 1) / CZebCrc32::WORKER_CHUNK);
    // In 32 bits 45,000,000 x 100 wraps to 205,032,704, which would show 4 percent after about 95
    // had been reached.
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(run.progress[run.progress.size() - 2], 99u);
    EXPECT_EQ(run.progress.back(), 100u);
}
